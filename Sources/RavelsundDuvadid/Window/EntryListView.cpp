#include "Window/EntryListView.h"
#include "Model/Scaffolding/SiteScaffolding.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"
#include "Model/Preview/TrialBuild.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Platform/ContentUnavailableView.h"
#include "Window/EntryListModel.h"
#include "Window/EntryRowDelegate.h"
#include "Window/ListHeader.h"
#include "Window/ListSelection.h"
#include "Window/SearchField.h"
#include "Window/WindowViewState.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

EntryListView::EntryListView(SiteModel *model, WindowViewState *state, QWidget *parent)
    : QWidget(parent), m_model(model), m_state(state), m_rows(new EntryListModel(model, this))
{
    setObjectName(QStringLiteral("entryList"));
    setMinimumWidth(220);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new ListHeader(this);
    m_newEntry = m_header->addButton(QStringLiteral("square.and.pencil"), tr("Neuer Eintrag"), QString());
    m_newEntry->setObjectName(QStringLiteral("newEntryButton"));
    m_reveal = m_header->addButton(QStringLiteral("folder"), tr("Im Dateimanager zeigen"),
                                   tr("Gewählten Eintrag im Dateimanager zeigen (ohne Auswahl: den Ordner)"));
    m_reveal->setObjectName(QStringLiteral("revealEntryButton"));
    // ---- The assistant toggle ----
    m_claude = m_header->addButton(QStringLiteral("sparkles"), tr("Mit Claude schreiben"), QString());
    m_claude->setObjectName(QStringLiteral("claudeToggle"));
    m_claude->setCheckable(true);
    connect(m_claude, &QToolButton::toggled, this, [this](bool on) { m_state->setShowClaude(on); });
    connect(m_state, &WindowViewState::showClaudeChanged, this,
            [this] { m_claude->setChecked(m_state->showClaude()); });
    auto *claudeShortcut = new QAction(tr("Mit Claude schreiben"), this);
    claudeShortcut->setObjectName(QStringLiteral("claudeShortcut"));
    claudeShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    claudeShortcut->setShortcutContext(Qt::WindowShortcut);
    addAction(claudeShortcut);
    connect(claudeShortcut, &QAction::triggered, this, [this] { m_state->setShowClaude(!m_state->showClaude()); });
    // ---- end of the assistant toggle ----
    connect(m_newEntry, &QToolButton::clicked, this, &EntryListView::newEntry);
    connect(m_reveal, &QToolButton::clicked, this, [this] { m_model->revealing()->revealSelectionInFinder(std::nullopt); });
    auto *newEntryShortcut = new QAction(tr("Neuer Eintrag"), this);
    newEntryShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    addAction(newEntryShortcut);
    connect(newEntryShortcut, &QAction::triggered, this, [this] {
        if (m_newEntry->isEnabled())
            newEntry();
    });

    m_hints = new QWidget(this);
    m_hints->setObjectName(QStringLiteral("routeHints"));
    m_hintRows = new QVBoxLayout(m_hints);
    m_hintRows->setContentsMargins(0, 0, 0, 0);
    m_hintRows->setSpacing(6);
    m_header->below()->addWidget(m_hints);

    m_search = new SearchField(this);
    m_search->setToolTip(tr("Titel, Kurzname und Pfad durchsuchen, in der ganzen Collection (Strg+Alt+F)"));
    m_header->below()->addWidget(m_search);
    connect(m_search, &SearchField::textChanged, m_rows, &EntryListModel::setSearch);
    auto *focusSearch = new QAction(tr("Einträge filtern"), this);
    focusSearch->setObjectName(QStringLiteral("focusSearchAction"));
    focusSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    addAction(focusSearch);
    connect(focusSearch, &QAction::triggered, this, [this] {
        if (m_search->isEnabled()) {
            m_search->edit()->setFocus(Qt::ShortcutFocusReason);
            m_search->edit()->selectAll();
        }
    });
    layout->addWidget(m_header);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("entryListView"));
    m_list->setAccessibleName(tr("Einträge"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new EntryRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are laid out again when the width changes (titles wrap), in
    // batches so a long list never holds the window up.
    m_list->setWordWrap(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    layout->addWidget(m_list, 1);

    m_empty = new ContentUnavailableView(m_list);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty->setObjectName(QStringLiteral("entryListEmpty"));
    m_empty->setAutoFillBackground(true);

    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QMenu *menu = contextMenu(m_list->indexAt(at))) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });
    m_selection = new ListSelection(
        m_list, {[this] { return m_model->selectedEntry(); },
                 [model = m_model](const std::optional<QString> &id) {
                     model->changeSelection([model, id] { model->setSelectedEntry(id); });
                 },
                 [this](int row) { return m_rows->listed()[size_t(row)].id(); },
                 [this](const QString &id) { return m_rows->rowOf(id); },
                 [model = m_model] { return model->selectionPending(); }});
    connect(m_model, &SiteModel::selectionRequestEnded, m_selection, &ListSelection::showModelSelection);
    connect(m_rows, &EntryListModel::listChanged, this, &EntryListView::showList);
    connect(m_rows, &QAbstractItemModel::modelReset, m_selection, &ListSelection::showModelSelection);
    connect(m_model, &SiteModel::selectedEntryChanged, m_selection, &ListSelection::showModelSelection);
    connect(m_model, &SiteModel::sidebarSelectionChanged, this, &EntryListView::selectionKeyChanged);
    connect(m_model, &SiteModel::rootChanged, this, &EntryListView::showList);
    connect(m_state, &WindowViewState::presentableChanged, this, &EntryListView::showList);
    for (auto signal : {&SiteModel::routesChanged, &SiteModel::collectionRouteFilesChanged,
                        &SiteModel::entriesChanged,
                        &SiteModel::sidebarSelectionChanged})
        connect(m_model, signal, this, &EntryListView::showRouteHints);
    connect(m_model->project(), &SiteProjectFiles::projectTreeChanged, this, &EntryListView::showRouteHints);
    m_key = m_model->selectedCollection();
    showList();
    showRouteHints();
    m_selection->showModelSelection();
}

void EntryListView::selectionKeyChanged()
{
    // Another collection (or the trash) starts with an empty search; its own
    // folders keep it.
    const std::optional<QString> key = m_model->selectedCollection();
    if (key == m_key)
        return;
    m_key = key;
    m_search->setText(QString());
}

void EntryListView::newEntry()
{
    const QString folder = m_model->selectedFolder();
    m_state->setNewEntryFolder(folder);
    m_state->setShowNewEntry(true);
}

void EntryListView::showList()
{
    const std::optional<QString> key = m_model->selectedCollection();
    const bool trash = m_model->isTrash();
    m_header->setTitle(trash ? tr("Papierkorb") : key ? *key : tr("Einträge"));
    const qsizetype visible = m_rows->visibleCount();
    m_header->setCount(visible == 1 ? tr("1 Eintrag") : tr("%1 Einträge").arg(visible));

    const bool canCreate = key && !trash && m_model->scaffolding()->canCreateEntries(*key);
    const bool sheet = m_state->canPresent(WindowViewState::Sheet::NewEntry);
    m_newEntry->setEnabled(canCreate && sheet);
    m_newEntry->setToolTip(sheet ? tr("Neuen Eintrag in „%1“ anlegen (Strg+Alt+N)").arg(key.value_or(QString()))
                                 : WindowViewState::unavailableReason());
    m_reveal->setEnabled(m_model->root().has_value());
    m_claude->setToolTip(tr("Claude schreibt neue Einträge für „%1“ (Strg+Alt+K; Testversion, braucht Claude Code)")
                             .arg(key && !trash ? *key : QString()));

    m_search->setEnabled(key.has_value());
    const qsizetype listed = qsizetype(m_rows->listed().size());
    m_search->setHits(listed);

    // The message over the list; the first that applies.
    const QString search = m_search->text();
    std::optional<QString> reason = key && !trash ? m_model->unsupportedReason(*key) : std::nullopt;
    if (!key) {
        m_empty->showContent(QStringLiteral("sidebar.left"), tr("Keine Collection gewählt"));
    } else if (reason) {
        m_empty->showContent(QStringLiteral("lock.doc"), tr("Noch nicht bearbeitbar"), *reason);
    } else if (listed == 0 && !search.trimmed().isEmpty()) {
        m_empty->showContent(QStringLiteral("magnifyingglass"), tr("Keine Ergebnisse für „%1“").arg(search),
                             tr("Prüfe die Schreibweise oder versuche eine neue Suche."));
    } else if (listed == 0 && !trash) {
        // (a collection's root holds no entries of its own, but a search
        // there lists hits from its folders)
        m_empty->showContent(QStringLiteral("folder"), tr("Hier liegen keine Einträge"),
                             tr("Einträge in Unterordnern stehen links unter dem Ordner."));
    } else {
        m_empty->hide();
    }
    placeEmptyView();
}

void EntryListView::showRouteHints()
{
    while (QLayoutItem *item = m_hintRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor secondary = SemanticColors::color(SemanticColor::secondaryText, palette());
    const auto addHint = [&](const QString &symbol, const QColor &color, const QString &text, int lines,
                             const QString &help, const QString &file) {
        auto *row = new QWidget(m_hints);
        row->setObjectName(QStringLiteral("routeHint"));
        row->setToolTip(help);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *icon = new QLabel(row);
        icon->setPixmap(SymbolIcon::icon(symbol, color).pixmap(13, 13));
        icon->setProperty(SymbolIcon::symbolProperty, symbol);
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto *label = new QLabel(text, row);
        label->setObjectName(QStringLiteral("routeHintText"));
        label->setWordWrap(true);
        QFont caption = label->font();
        caption.setPixelSize(11);
        label->setFont(caption);
        label->setMaximumHeight(QFontMetrics(caption).lineSpacing() * lines);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, secondary);
        label->setPalette(labelPalette);
        layout->addWidget(label, 1);
        auto *open = new QPushButton(tr("Öffnen"), row);
        open->setObjectName(QStringLiteral("routeHintOpen"));
        open->setFlat(true);
        open->setCursor(Qt::PointingHandCursor);
        open->setFont(caption);
        QPalette link = open->palette();
        link.setColor(QPalette::ButtonText, SemanticColors::color(SemanticColor::tint, palette()));
        open->setPalette(link);
        open->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; }"));
        connect(open, &QPushButton::clicked, this, [this, file] { m_model->showProjectFile(file); });
        layout->addWidget(open, 0, Qt::AlignTop);
        m_hintRows->addWidget(row);
    };
    if (const auto page = m_model->trialBuild()->selectedFolderPage()) {
        addHint(QStringLiteral("chevron.left.forwardslash.chevron.right"), secondary,
                tr("Seite %1 ist Code: %2").arg(page->url, page->file), 2,
                tr("Diese Adresse erzeugt eine Datei aus src/pages, nicht ein Eintrag. Bearbeiten unter „Projekt“."),
                page->file);
    }
    for (const auto &shadowed : m_model->trialBuild()->shadowedInSelectedFolder()) {
        addHint(QStringLiteral("exclamationmark.triangle.fill"), SemanticColors::color(SemanticColor::orange, palette()),
                tr("„%1“ erscheint nicht: Die Adresse bedient schon %2.").arg(shadowed.entry.title, shadowed.file), 3,
                tr("Astro baut bei gleicher Adresse die feste Seite aus src/pages und warnt nur im Build-Log."),
                shadowed.file);
    }
    m_hints->setVisible(m_hintRows->count() > 0);
}

void EntryListView::placeEmptyView()
{
    m_empty->setGeometry(m_list->rect());
    m_empty->raise();
}

void EntryListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeEmptyView();
}

QMenu *EntryListView::contextMenu(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    const QString id = m_rows->listed()[size_t(index.row())].id();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("entryListMenu"));
    connect(menu->addAction(tr("Im Dateimanager zeigen")), &QAction::triggered, this,
            [this, id] { m_model->revealing()->revealSelectionInFinder(id); });
    return menu;
}

} // namespace Ravelsund
