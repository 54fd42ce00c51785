/*
 * Presents what the model knows about one collection on a page of cards: notes, storage, addresses
 * and the page files that load it. A stack switches between that page and a placeholder for when
 * no overview exists. Model and project signals queue a rebuild through scheduleRefresh(), and
 * refresh() builds a complete new page before swapping it for the old one. The sheet for creating
 * pages lives outside this page, so a rebuild does not close it.
 */
#include "Collections/CollectionInfoView.h"

#include "Platform/SymbolIcon.h"
#include "Collections/CollectionWidgets.h"
#include "Collections/NewRouteSheet.h"
#include "Model/SiteModel.h"
#include "Model/Lists/CollectionOverviews.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

using namespace CollectionWidgets;

// A row of a card: the label at the left, the value at the right.
void valueRow(QBoxLayout *card, const QString &name, const QString &label, const QString &value, bool selectable)
{
    // The card's layout must already belong to a widget, which becomes the row's parent.
    auto *row = new QWidget(card->parentWidget());
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Both labels align to the top, so the name stays level with the first line of a wrapped
    // value.
    line->addWidget(new QLabel(label, row), 0, Qt::AlignTop);
    auto *shown = new QLabel(value, row);
    shown->setObjectName(QStringLiteral("value"));
    // Values such as glob patterns or paths are shown literally, not read as markup.
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    colour(shown, SemanticColor::secondaryText);
    if (selectable)
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(shown, 1);
    card->addWidget(row);
}

// For sentences inside a card; unlike valueRow() it has no name at the left and takes the full
// width.
QLabel *secondary(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    colour(label, SemanticColor::secondaryText);
    return label;
}

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Inside a dialog a push button would otherwise become a candidate for the Enter key.
    button->setAutoDefault(false);
    colour(button, SemanticColor::tint);
    QPalette palette = button->palette();
    // Buttons draw their text with the ButtonText role, so the tint is set for that role
    // explicitly.
    palette.setColor(QPalette::ButtonText, SemanticColors::color(SemanticColor::tint, parent->palette()));
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; }"));
    return button;
}

} // namespace

// The placeholder is built once and kept, while the content of the scroll area is replaced by each
// successful refresh(). The first refresh() comes last because it needs both pages of the stack.
CollectionInfoView::CollectionInfoView(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("collectionInfo"));
    m_stack = new QStackedLayout(this);

    m_missing = new QWidget(this);
    m_missing->setObjectName(QStringLiteral("collectionMissing"));
    auto *missingColumn = new QVBoxLayout(m_missing);
    missingColumn->addStretch(1);
    auto *icon = new QLabel(m_missing);
    icon->setPixmap(SymbolIcon::icon(QStringLiteral("rectangle.stack"),
                                     SemanticColors::color(SemanticColor::secondaryText, palette()))
                        .pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    missingColumn->addWidget(icon);
    auto *missingTitle = new QLabel(tr("Collection nicht gefunden"), m_missing);
    QFont font = missingTitle->font();
    font.setPixelSize(17);
    font.setBold(true);
    missingTitle->setFont(font);
    missingTitle->setAlignment(Qt::AlignCenter);
    missingColumn->addWidget(missingTitle);
    missingColumn->addStretch(1);
    m_stack->addWidget(m_missing);

    m_scroll = pageScroll(this);
    m_stack->addWidget(m_scroll);

    // The page draws on many parts of the model: schema and sources, entry counts, routes, guessed
    // addresses and the project configuration. A value added to the page from elsewhere needs its
    // signal here too.
    for (auto signal : {&SiteModel::rootChanged, &SiteModel::schemasChanged, &SiteModel::sourcesChanged,
                        &SiteModel::entriesChanged, &SiteModel::routesChanged, &SiteModel::collectionRouteFilesChanged,
                        &SiteModel::guessedURLCollectionsChanged, &SiteModel::projectConfigChanged})
        connect(m_model, signal, this, &CollectionInfoView::scheduleRefresh);
    // Connected apart from the list above because the signal belongs to another class, and
    // pointers to members of different classes cannot share one list.
    connect(m_model->project(), &SiteProjectFiles::projectTreeChanged, this, &CollectionInfoView::scheduleRefresh);
    refresh();
}

// A sheet that is open was created for the former collection, so it is closed before the new one
// is shown.
void CollectionInfoView::setCollection(const QString &name)
{
    if (name == m_collection)
        return;
    m_collection = name;
    setShowNewRoute(false);
    refresh();
}

NewRouteSheet *CollectionInfoView::newRouteSheet() const
{
    return m_routeSheet;
}

// The pointer itself is the state; there is no separate flag that could disagree with it.
bool CollectionInfoView::showNewRoute() const
{
    return !m_routeSheet.isNull();
}

// Asking for the state that already holds does nothing, so at most one sheet is open through this
// view.
void CollectionInfoView::setShowNewRoute(bool show)
{
    if (show == showNewRoute())
        return;
    if (!show) {
        if (m_routeSheet) {
            m_routeSheet->close();
            m_routeSheet->deleteLater();
        }
        m_routeSheet = nullptr;
        return;
    }
    m_routeSheet = new NewRouteSheet(m_model, m_collection, this);
    // The sheet deletes itself when closed, so the finished handler clears the pointer and
    // showNewRoute() turns false.
    m_routeSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_routeSheet, &QDialog::finished, this, [this] { m_routeSheet = nullptr; });
    // open() returns at once and the result is not awaited here. Changes the sheet makes to the
    // project reach this view through the signals connected in the constructor.
    m_routeSheet->open();
}

// Used for signals, which may come in groups; setCollection() calls refresh() directly so the new
// name shows without delay.
void CollectionInfoView::scheduleRefresh()
{
    scheduleOnce(this, m_refreshQueued, [this] { refresh(); });
}

void CollectionInfoView::refresh()
{
    // Reset first, so that a signal arriving after this point can queue the next run.
    m_refreshQueued = false;
    const std::optional<CollectionOverview> overview =
        m_collection.isEmpty() ? std::nullopt : m_model->overviews()->overview(m_collection, true);
    // Covers both an empty name and a name the model has no overview for. The former page stays in
    // the scroll area behind the placeholder until the next successful refresh.
    if (!overview) {
        m_stack->setCurrentWidget(m_missing);
        return;
    }
    // Taken while the old page still sets the scroll range.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The page has no parent while it is being built; setWidget() at the end gives it to the
    // scroll area.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("collectionInfoPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    // Hinweise
    if (!overview->notes.empty()) {
        QBoxLayout *notes = section(tr("Hinweise"), column, page);
        for (const CollectionOverview::Note &note : overview->notes) {
            // Plain information is the default. A warning changes both symbol and colour, a locked
            // note only the symbol.
            QString symbol = QStringLiteral("info.circle");
            SemanticColor color = SemanticColor::secondaryText;
            if (note.severity == CollectionOverview::Severity::Warning) {
                symbol = QStringLiteral("exclamationmark.triangle.fill");
                color = SemanticColor::orange;
            } else if (note.severity == CollectionOverview::Severity::Locked) {
                symbol = QStringLiteral("lock.fill");
            }
            QWidget *row = symbolLabel(symbol, note.text, color, notes->parentWidget());
            row->setObjectName(QStringLiteral("note"));
            // The text itself stays in the primary colour; the symbol carries the weight.
            if (auto *text = row->findChild<QLabel *>(QStringLiteral("text")))
                text->setPalette(notes->parentWidget()->palette());
            notes->addWidget(row);
        }
    }

    // Ablage
    const CollectionSource &src = overview->source;
    // A section below another one stands apart from the card above it.
    if (!overview->notes.empty())
        column->addSpacing(10);
    QBoxLayout *storage = section(tr("Ablage"), column, page);
    // Starts with the text for a glob loader. A file loader shows its argument, so the text
    // data.json gives file("data.json"); any other loader shows its own text.
    QString loader = QStringLiteral("glob()");
    if (src.loader.kind == CollectionSource::Loader::Kind::File)
        loader = QStringLiteral("file(\"") + src.loader.text + QStringLiteral("\")");
    else if (src.loader.kind == CollectionSource::Loader::Kind::Other)
        loader = src.loader.text;
    valueRow(storage, QStringLiteral("loader"), tr("Loader"), loader, false);
    // Folder and patterns are shown for glob loaders alone; the other kinds go straight on to the
    // entry count.
    if (src.loader.kind == CollectionSource::Loader::Kind::Glob) {
        storage->addWidget(rowSeparator(storage->parentWidget()));
        valueRow(storage, QStringLiteral("folder"), tr("Ordner"), src.base, true);
        storage->addWidget(rowSeparator(storage->parentWidget()));
        // No pattern list means the patterns could not be read, which is worded differently from
        // an empty list, shown as an empty value.
        valueRow(storage, QStringLiteral("patterns"), tr("Muster"),
                 src.patterns ? src.patterns->join(QStringLiteral(", ")) : tr("nicht lesbar"), true);
    }
    storage->addWidget(rowSeparator(storage->parentWidget()));
    valueRow(storage, QStringLiteral("entryCount"), tr("Einträge"), QString::number(overview->entryCount), false);
    storage->addWidget(rowSeparator(storage->parentWidget()));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    auto *showEntries = new QPushButton(tr("Einträge zeigen"), storage->parentWidget());
    showEntries->setObjectName(QStringLiteral("showEntries"));
    // Model and name are captured by value, so the button acts on the collection its page was
    // built for. The selection is set inside the function given to changeSelection(), which leaves
    // it to the model to run the switch.
    connect(showEntries, &QPushButton::clicked, this, [model = m_model, name = m_collection] {
        model->changeSelection([model, name] { model->setSidebarSelection(SidebarItem::collection(name)); });
    });
    buttonRow->addWidget(showEntries);
    // Without a known configuration file there is nothing to open, so the button is left out.
    if (overview->configFile) {
        auto *definition = new QPushButton(tr("Definition öffnen"), storage->parentWidget());
        definition->setObjectName(QStringLiteral("openDefinition"));
        definition->setToolTip(tr("%1 unter „Projekt“ öffnen").arg(*overview->configFile));
        connect(definition, &QPushButton::clicked, this,
                [model = m_model, file = *overview->configFile] { model->showProjectFile(file); });
        buttonRow->addWidget(definition);
    }
    buttonRow->addStretch(1);
    storage->addLayout(buttonRow);

    // Adressen
    column->addSpacing(10);
    QBoxLayout *addresses = section(tr("Adressen"), column, page);
    valueRow(addresses, QStringLiteral("url"), tr("URL-Muster"), overview->url.value_or(tr("keines")), true);
    // The origin explains an existing pattern, so without a URL the row would have no subject.
    if (overview->url) {
        addresses->addWidget(rowSeparator(addresses->parentWidget()));
        valueRow(addresses, QStringLiteral("origin"), tr("Herkunft"),
                 overview->urlGuessed ? tr("abgeleitet aus src/pages") : tr(".ravelsund.json"), false);
    }

    // Seiten aus src/pages
    column->addSpacing(10);
    QBoxLayout *pages = section(tr("Seiten aus src/pages"), column, page);
    // Adds one file with its explanation and an open button. Used for both kinds of files below,
    // so they share one look and one rule for separators.
    auto fileRow = [&](const QString &path, const QString &detail) {
        auto *row = new QWidget(pages->parentWidget());
        row->setObjectName(QStringLiteral("file:") + path);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *pathLabel = new QLabel(path, row);
        pathLabel->setObjectName(QStringLiteral("path"));
        pathLabel->setTextFormat(Qt::PlainText);
        pathLabel->setWordWrap(true);
        pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(pathLabel);
        QLabel *detailLabel = caption(detail, row, SemanticColor::secondaryText);
        detailLabel->setObjectName(QStringLiteral("detail"));
        texts->addWidget(detailLabel);
        line->addLayout(texts, 1);
        QPushButton *open = linkButton(tr("Öffnen"), row);
        open->setObjectName(QStringLiteral("open"));
        // The path is copied into the handler, because the reference passed to this helper does
        // not last until a click.
        connect(open, &QPushButton::clicked, this, [model = m_model, path] { model->showProjectFile(path); });
        line->addWidget(open, 0, Qt::AlignTop);
        // Looks at what the card already holds, so the first row gets no line above it, whichever
        // loop adds it. After the sentence for no routes, a folder page does get one.
        if (pages->count() > 0)
            pages->addWidget(rowSeparator(pages->parentWidget()));
        pages->addWidget(row);
    };
    // Depends on the files that load the collection directly. Pages found only by their address
    // may still follow below this sentence.
    if (overview->routeFiles.isEmpty()) {
        QLabel *none = secondary(tr("Keine Datei in src/pages lädt diese Collection direkt."), pages->parentWidget());
        none->setObjectName(QStringLiteral("noRoutes"));
        pages->addWidget(none);
        // The button appears only when the scaffolding names no obstacle to a route for this
        // collection.
        if (!m_model->scaffolding()->routeBlocker(m_collection)) {
            auto *create = new QPushButton(tr("Seiten anlegen …"), pages->parentWidget());
            create->setObjectName(QStringLiteral("newRoute"));
            create->setToolTip(tr("Route src/pages/%1/[...slug].astro mit einem vorhandenen Layout anlegen")
                                   .arg(m_collection));
            // Goes through setShowNewRoute(), so a second request while the sheet is open has no
            // effect.
            connect(create, &QPushButton::clicked, this, [this] { setShowNewRoute(true); });
            auto *createRow = new QHBoxLayout;
            createRow->addWidget(create);
            createRow->addStretch(1);
            pages->addLayout(createRow);
        }
    }
    // A bracket in the path marks a dynamic route: src/pages/blog/[...slug].astro reads "eine
    // Seite je Eintrag", src/pages/index.astro reads "lädt die Einträge".
    for (const QString &file : overview->routeFiles)
        fileRow(file, file.contains(u'[') ? tr("eine Seite je Eintrag") : tr("lädt die Einträge"));
    for (const CollectionOverview::FolderPage &folderPage : overview->folderPages) {
        // A file that loads the collection was listed above with the firmer statement, so it is
        // not repeated here as a presumed page.
        if (!overview->routeFiles.contains(folderPage.file))
            fileRow(folderPage.file, tr("Seite %1, gehört vermutlich dazu").arg(folderPage.url));
    }
    column->addWidget(pageFooter(tr("Gefunden über getCollection()/getEntry() mit dem Namen der Collection und über "
                                    "gleiche Adressen. Lädt eine Seite die Einträge über eine eigene Hilfsfunktion, "
                                    "fehlt sie hier."),
                                 page));
    // Takes up the spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);

    // The page shown before may be running one of its buttons' signals.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // The old page has been taken out by now; setWidget() would otherwise delete it immediately,
    // even in the middle of a click on one of its buttons.
    m_scroll->setWidget(page);
    m_stack->setCurrentWidget(m_scroll);
    // Set last, since the offset applies to the page now shown; the scroll bar limits it to its
    // current range.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace Ravelsund
