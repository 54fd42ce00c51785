/*
 * Asks for the name, folder and library components of a new site, has a SiteCreator make it and
 * then opens it in the model. The constructor builds the form, the component list and the hidden
 * progress section once; later the refresh methods only adapt them to the creator's state.
 * create() copies the inputs into the coroutine createSite(), which shares ownership of creator
 * and model and so can go on after the sheet is gone. While a run lasts, the inputs are disabled
 * and reject() does nothing. Separately, the first showing starts a check of the installed Node,
 * whose note is shown only before a run.
 */
#include "Setup/NewSiteSheet.h"

#include "Collections/CollectionWidgets.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Platform/SymbolIcon.h"
#include "ProjectModel/EntryTemplate.h"
#include "Settings/AppSettings.h"
#include "Tooling/Shell.h"
#include "Components/ComponentLibrary+Listing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// A section that can be hidden as a whole: its header and its card.
QWidget *sectionBox(const QString &header, QBoxLayout *into, QWidget *parent, QBoxLayout **card)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    *card = CollectionWidgets::section(header, layout, box);
    into->addWidget(box);
    return box;
}

QLabel *footer(const QString &text, QBoxLayout *into, QWidget *parent)
{
    QLabel *label = CollectionWidgets::caption(text, parent, SemanticColor::secondaryText);
    label->setContentsMargins(8, 0, 8, 0);
    into->addWidget(label);
    return label;
}

} // namespace

// The library is read once, here. Components added to its folder later show up only in a new
// sheet.
NewSiteSheet::NewSiteSheet(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_creator(std::make_shared<SiteCreator>()), m_parent(defaultParent()),
      m_library(ComponentLibrary::components(AppSettings::componentLibraryFolder()))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("newSiteSheet"));
    // The creator gets the model's stop token before any run can start. Without a model no token
    // is set.
    if (m_model)
        m_creator->setStopToken(m_model->stopToken());
    setWindowTitle(tr("Neue Website"));
    setWindowModality(Qt::WindowModal);
    QBoxLayout *outer = sheetColumn(this);
    // 560 wide; as high as what is shown, growing and shrinking with it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(title(tr("Neue Website"), this));

    // Name, folder, template, samples.
    m_form = new QWidget(this);
    // The width is fixed without the column's margins: with 20 on each side the form gets 520, and
    // the sheet comes to 560.
    m_form->setFixedWidth(560 - outer->contentsMargins().left() - outer->contentsMargins().right());
    auto *formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(4);
    QBoxLayout *card = section(QString(), formColumn, m_form);
    // The layout's parent widget is the card itself; the fields are made as its children.
    QWidget *cardWidget = card->parentWidget();
    QFormLayout *fields = formIn(card);
    m_name = new QLineEdit(cardWidget);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(tr("z. B. Mein Verein"));
    fields->addRow(tr("Name"), m_name);
    auto *folderRow = new QWidget(cardWidget);
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(8);
    m_folder = new QLabel(folderRow);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setTextFormat(Qt::PlainText);
    // The Ignored policy keeps a long path from widening the sheet; refreshFolder() shortens the
    // text to the width the label gets.
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    colour(m_folder, SemanticColor::secondaryText);
    m_change = new QPushButton(tr("Ändern …"), folderRow);
    m_change->setObjectName(QStringLiteral("changeFolder"));
    m_change->setAutoDefault(false);
    folderLayout->addWidget(m_folder, 1);
    folderLayout->addWidget(m_change);
    fields->addRow(tr("Ordner"), folderRow);
    m_template = new QComboBox(cardWidget);
    m_template->setObjectName(QStringLiteral("template"));
    m_template->addItem(tr("Blog (Astro-Vorlage)"), QStringLiteral("blog"));
    m_template->setToolTip(tr("Weitere Vorlagen folgen: Ravelsund braucht eine Collection mit Markdown-Einträgen"));
    m_template->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    fields->addRow(tr("Vorlage"), m_template);
    m_keepSamples = new QCheckBox(tr("Beispielbeiträge behalten"), cardWidget);
    m_keepSamples->setObjectName(QStringLiteral("keepSamples"));
    m_keepSamples->setChecked(true);
    fields->addRow(QString(), m_keepSamples);
    // The explanations are collected in m_footers so that refreshProgress() can hide them together
    // when the progress appears.
    m_footers << footer(
        tr("Legt eine Astro-Website mit Blog an (Layouts, RSS, Sitemap), installiert die Abhängigkeiten und "
           "richtet Git und Ravelsund ein. Braucht Node; dauert etwa eine halbe Minute."),
        formColumn, m_form);
    // A Node that cannot make new sites is named before the run.
    m_nodeNote = symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), SemanticColor::orange, m_form);
    m_nodeNote->setObjectName(QStringLiteral("nodeNote"));
    m_nodeNote->setContentsMargins(8, 0, 8, 0);
    m_nodeNote->hide();
    formColumn->addWidget(m_nodeNote);
    outer->addWidget(m_form);

    // Components of the library.
    if (!m_library.empty()) {
        // Built only for a library with components. Without one there is no section and no list,
        // which is why refresh() and fitComponentList() test their pointers first.
        auto *box = new QWidget(this);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(4);
        QBoxLayout *componentCard = nullptr;
        sectionBox(tr("Komponenten aus der Bibliothek"), boxColumn, box, &componentCard);
        // The cast is unchecked: it relies on section() handing out a vertical layout.
        fillComponents(static_cast<QVBoxLayout *>(componentCard));
        m_footers << footer(
            tr("Werden mit allen lokal importierten Dateien nach src/ kopiert, ihre npm-Pakete installiert. "
               "Dateien, die die Vorlage schon hat, bleiben."),
            boxColumn, box);
        box->setObjectName(QStringLiteral("componentSection"));
        m_componentSection = box;
        outer->addWidget(box);
    }

    // Progress: the steps and the newest output lines.
    QBoxLayout *progressCard = nullptr;
    m_progressSection = sectionBox(tr("Fortschritt"), outer, this, &progressCard);
    m_progressSection->setObjectName(QStringLiteral("progress"));
    QWidget *progressWidget = progressCard->parentWidget();
    progressCard->setSpacing(4);
    // The rows follow the order of SiteCreator::steps. Each is stored with its step, so
    // refreshProgress() can go through the pairs without searching for rows.
    for (const SiteCreator::Step step : SiteCreator::steps) {
        auto *row = new QWidget(progressWidget);
        row->setObjectName(QStringLiteral("step%1").arg(int(step)));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto *icon = new QLabel(row);
        // refreshProgress() finds the labels of a row by the names "symbol", "text" and "detail"
        // and uses the result without a null check, so a name changed here has to change there
        // too.
        icon->setObjectName(QStringLiteral("symbol"));
        icon->setFixedSize(16, 16);
        auto *text = new QLabel(SiteCreator::title(step), row);
        text->setObjectName(QStringLiteral("text"));
        // Under a failed step: the line of the tool's output that says why.
        auto *detail = new QLabel(row);
        detail->setObjectName(QStringLiteral("detail"));
        // Tool output may contain angle brackets; as plain text they are shown and not read as
        // markup.
        detail->setTextFormat(Qt::PlainText);
        detail->setWordWrap(true);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont detailFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        detailFont.setPixelSize(11);
        detail->setFont(detailFont);
        colour(detail, SemanticColor::red);
        detail->hide();
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(text);
        texts->addWidget(detail);
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        rowLayout->addLayout(texts, 1);
        progressCard->addWidget(row);
        m_stepRows.emplace_back(step, row);
    }
    m_log = new QPlainTextEdit(progressWidget);
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the scroll bar always there, the width for wrapped lines stays the same when the log
    // grows past its fixed height.
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setFixedHeight(120);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_log->setFont(mono);
    colour(m_log, SemanticColor::secondaryText);
    {
        // QPlainTextEdit draws its text with the palette's Text role, not WindowText as a label
        // does, so that role is set here.
        QPalette palette = m_log->palette();
        palette.setColor(QPalette::Text, SemanticColors::color(SemanticColor::secondaryText, palette));
        m_log->setPalette(palette);
    }
    progressCard->addWidget(m_log);
    m_progressSection->hide();

    // The bottom bar.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_failure = symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), SemanticColor::orange, this);
    m_failure->setObjectName(QStringLiteral("failure"));
    {
        // A long message is capped at three lines so that it cannot push the sheet's height up.
        // With a line spacing of 16 that is 48 pixels.
        auto *text = m_failure->findChild<QLabel *>(QStringLiteral("text"));
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_failure->hide();
    bar->addWidget(m_failure, 1);
    bar->addStretch(0);
    m_cancel = new QPushButton(tr("Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default and would take the Return key while focused.
    // Turning that off leaves Return to the create button.
    m_cancel->setAutoDefault(false);
    m_create = new QPushButton(tr("Anlegen"), this);
    m_create->setObjectName(QStringLiteral("create"));
    // Return in the name field presses this button. While it is disabled, QDialog ignores the key.
    m_create->setDefault(true);
    bar->addWidget(m_cancel, 0, Qt::AlignBottom);
    bar->addWidget(m_create, 0, Qt::AlignBottom);
    outer->addLayout(bar);

    // Each keystroke can change both the folder preview and whether the site can be created, so
    // the whole sheet is refreshed.
    connect(m_name, &QLineEdit::textChanged, this, &NewSiteSheet::refresh);
    connect(m_change, &QPushButton::clicked, this, &NewSiteSheet::chooseParent);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewSiteSheet::create);
    // The creator can outlive the sheet. As the sheet is the receiver here, Qt drops these
    // connections when it is destroyed.
    connect(m_creator.get(), &SiteCreator::stateChanged, this, &NewSiteSheet::refresh);
    connect(m_creator.get(), &SiteCreator::componentsChanged, this, &NewSiteSheet::refreshProgress);
    // Output has its own signal and slot, so a new line rebuilds the log without touching the form
    // or the steps.
    connect(m_creator.get(), &SiteCreator::logChanged, this, &NewSiteSheet::refreshLog);
    // Sets the first state: with an empty name the create button starts disabled.
    refresh();
}

// Takes the first of three that is there: the stored parent folder, the folder around the last
// site, or "Sites" in the home folder. With "/srv/web/blog" as last site and nothing stored, the
// result is "/srv/web". Whether the folder exists is not checked.
QString NewSiteSheet::defaultParent()
{
    QSettings settings;
    const QString stored = settings.value(QStringLiteral("newSite.parent")).toString();
    if (!stored.isEmpty())
        return stored;
    const QString last = settings.value(QStringLiteral("lastSite")).toString();
    if (!last.isEmpty())
        return QFileInfo(last).path();
    return QDir(QDir::homePath()).filePath(QStringLiteral("Sites"));
}

// Builds one check box for each library component, with its summary below, inside a scroll area.
// The boxes start unchecked, and their toggles keep m_chosen up to date.
void NewSiteSheet::fillComponents(QVBoxLayout *into)
{
    QWidget *card = into->parentWidget();
    auto *list = new QWidget(card);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const ComponentInfo &component : m_library) {
        // The box with the name, the summary right under it.
        auto *item = new QWidget(list);
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 0, 0, 0);
        itemColumn->setSpacing(1);
        auto *toggle = new QCheckBox(component.name, item);
        // The path, not the name, identifies a component: two files in different folders may share
        // a name.
        toggle->setObjectName(component.path);
        toggle->setToolTip(component.path);
        // The path is captured by value, so the handler does not depend on the loop's reference.
        connect(toggle, &QCheckBox::toggled, this, [this, path = component.path](bool on) {
            if (on)
                m_chosen.insert(path);
            else
                m_chosen.remove(path);
        });
        itemColumn->addWidget(toggle);
        if (component.summary) {
            // simplified() turns line breaks and runs of spaces into single spaces, so the summary
            // fits on one line. The tool tip below keeps the text as written.
            QLabel *summary =
                CollectionWidgets::caption(component.summary->simplified(), item, SemanticColor::secondaryText);
            summary->setWordWrap(false);
            // With an ignored width a long summary is cut off at the edge and does not widen the
            // list.
            summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // In line with the box's text.
            summary->setContentsMargins(toggle->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                            toggle->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                                        0, 0, 0);
            summary->setToolTip(*component.summary);
            itemColumn->addWidget(summary);
        }
        column->addWidget(item);
    }
    // The stretch takes spare height, so a short list stays at the top and its rows are not spread
    // apart.
    column->addStretch(1);
    // A long library scrolls instead of making the sheet taller than the
    // screen.
    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("componentList"));
    scroll->setWidget(list);
    // The list follows the width of the viewport, which is why no horizontal scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::NoRole);
    // Neither the viewport nor the list paints a background, so the card behind them shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_componentList = scroll;
    // Has to come after setWidget() and the assignment of m_componentList, because the height is
    // taken from the list inside.
    fitComponentList(false);
    into->addWidget(scroll);
}

void NewSiteSheet::fitComponentList(bool withProgress)
{
    if (!m_componentList)
        return;
    // Room for the whole list while nothing runs; with the progress below
    // it, a few rows, so the sheet still fits a small screen.
    const int whole = m_componentList->widget()->sizeHint().height();
    // The limits are upper bounds. A list 400 high gets 210 before a run and 84 during it; one 60
    // high stays at 60 in both cases.
    m_componentList->setFixedHeight(std::min(whole, withProgress ? 84 : 210));
}

void NewSiteSheet::setParentFolder(const QString &folder)
{
    m_parent = folder;
    refreshFolder();
}

// The full path, not shortened. With the parent "/srv" and the slug "mein-verein" it is
// "/srv/mein-verein" on Linux; while the slug is empty, "…" stands in for the last part.
QString NewSiteSheet::folderText() const
{
    const QString slug = EntryTemplate::slug(m_name->text());
    return QDir::toNativeSeparators(QDir(m_parent).filePath(slug.isEmpty() ? QStringLiteral("…") : slug));
}

// Goes through the library and not through m_chosen, because a QSet has no fixed order. The result
// has the order of the list on screen, whatever the order of the clicks.
QStringList NewSiteSheet::chosenComponents() const
{
    QStringList paths;
    for (const ComponentInfo &component : m_library)
        if (m_chosen.contains(component.path))
            paths << component.path;
    return paths;
}

bool NewSiteSheet::running() const
{
    return m_creator->state().kind == SiteCreator::State::Kind::running;
}

// Tests the slug and not the typed text, so a name that leaves nothing for a folder name does not
// count.
bool NewSiteSheet::canCreate() const
{
    return !running() && !EntryTemplate::slug(m_name->text()).isEmpty();
}

// Picks the symbol of one step from the state of the whole run. It depends on the int values of
// the steps rising in the order they run.
QString NewSiteSheet::symbol(const SiteCreator::State &state, SiteCreator::Step step)
{
    using Kind = SiteCreator::State::Kind;
    switch (state.kind) {
    // With the step of value 2 running, 0 and 1 have the tick, 2 has the arrows and 3 is an empty
    // circle.
    case Kind::running:
        if (int(step) < int(state.step))
            return QStringLiteral("checkmark.circle.fill");
        if (step == state.step)
            return QStringLiteral("arrow.triangle.2.circlepath");
        return QStringLiteral("circle");
    case Kind::done:
        return QStringLiteral("checkmark.circle.fill");
    // With a failure at value 2, 0 and 1 keep the tick, 2 gets the cross and 3 stays empty. A
    // failure without a step leaves all circles empty, since nothing says how far the run came.
    case Kind::failed:
        // The steps done before the failed one keep their tick.
        if (!state.failedAt || int(step) > int(*state.failedAt))
            return QStringLiteral("circle");
        return step == *state.failedAt ? QStringLiteral("xmark.circle.fill")
                                       : QStringLiteral("checkmark.circle.fill");
    case Kind::idle:
        return QStringLiteral("circle");
    }
    // Reached only when the kind matches none of the cases above.
    return QStringLiteral("circle");
}

// Brings the sheet in line with the creator's state and the typed name. It can be called at any
// time and as often as wanted, since it sets everything from the current values.
void NewSiteSheet::refresh()
{
    const SiteCreator::State &state = m_creator->state();
    const bool busy = running();
    m_form->setEnabled(!busy);
    if (m_componentSection)
        m_componentSection->setEnabled(!busy);
    const bool failed = state.kind == SiteCreator::State::Kind::failed;
    CollectionWidgets::setNote(m_failure, failed ? std::optional<QString>(state.message) : std::nullopt);
    // Matches reject(), which refuses to close the sheet during a run.
    m_cancel->setEnabled(!busy);
    m_create->setEnabled(canCreate());
    // Once a run has started, the run says what it found.
    m_nodeNote->setVisible(state.kind == SiteCreator::State::Kind::idle && !nodeHint().isEmpty());
    refreshFolder();
    refreshProgress();
}

// Shortens the path on the left, so the end with the new folder's name stays readable. The whole
// path remains in the tool tip and in the property "fullText".
void NewSiteSheet::refreshFolder()
{
    const QString text = folderText();
    m_folder->setToolTip(text);
    // A label of 40 pixels or less has no useful width yet, so 340 is assumed. At 41 and above the
    // real width counts.
    const int width = m_folder->width() > 40 ? m_folder->width() : 340;
    m_folder->setText(m_folder->fontMetrics().elidedText(text, Qt::ElideLeft, width));
    m_folder->setProperty("fullText", text);
}

// Updates the step rows and, when the progress section appears or goes, changes the layout around
// it.
void NewSiteSheet::refreshProgress()
{
    const SiteCreator::State &state = m_creator->state();
    const bool shown = state.kind != SiteCreator::State::Kind::idle;
    // Has to be read before setVisible() below. isHidden() tells the section's own flag, whereas
    // isVisible() would also be false while the sheet itself is not on screen.
    const bool wasShown = !m_progressSection->isHidden();
    m_progressSection->setVisible(shown);
    const bool withComponents = !m_creator->components().isEmpty();
    for (const auto &[step, row] : m_stepRows) {
        // The step for components has a row only if the creator has some to copy.
        row->setVisible(step != SiteCreator::Step::components || withComponents);
        const QString name = symbol(state, step);
        // What is left after the three named symbols is the arrows of the running step, which get
        // the tint.
        const SemanticColor color = name == u"circle"                  ? SemanticColor::secondaryText
                                    : name == u"checkmark.circle.fill" ? SemanticColor::green
                                    : name == u"xmark.circle.fill"     ? SemanticColor::red
                                                                       : SemanticColor::tint;
        auto *icon = row->findChild<QLabel *>(QStringLiteral("symbol"));
        // The name of the drawn symbol is kept on the label, so a pixmap is made only when the
        // symbol changes and not on each signal.
        if (icon->property("symbol").toString() != name) {
            icon->setPixmap(SymbolIcon::icon(name, SemanticColors::color(color, palette())).pixmap(16, 16));
            icon->setProperty("symbol", name);
        }
        row->setProperty("symbol", name);
        auto *text = row->findChild<QLabel *>(QStringLiteral("text"));
        QPalette textPalette = text->palette();
        textPalette.setColor(QPalette::WindowText, name == u"circle"
                                                       ? SemanticColors::color(SemanticColor::secondaryText, palette())
                                                       : palette().color(QPalette::WindowText));
        text->setPalette(textPalette);
        auto *detail = row->findChild<QLabel *>(QStringLiteral("detail"));
        // failedAt is optional; when empty it equals no step, and no row shows a detail.
        const bool failedHere = state.kind == SiteCreator::State::Kind::failed && state.failedAt == step &&
                                !state.detail.isEmpty();
        detail->setText(failedHere ? state.detail : QString());
        detail->setVisible(failedHere);
    }
    // Done only on a change, as hiding the texts and resizing the list alter the height of the
    // whole sheet.
    if (shown != wasShown) {
        // The explanations are for before the start; the steps and the
        // output take their room.
        for (QLabel *label : m_footers)
            label->setVisible(!shown);
        fitComponentList(shown);
    }
}

void NewSiteSheet::refreshLog()
{
    const QStringList &log = m_creator->log();
    // Only the last shownLogLines lines are shown. If that were 200, a log of 250 lines would
    // start at index 50; a shorter log starts at 0 because the negative difference is raised to
    // it.
    const qsizetype from = std::max<qsizetype>(0, log.size() - shownLogLines);
    m_log->setPlainText(log.mid(from).join(u'\n'));
    // Replacing the text moves the view to the top, so it is scrolled back to the newest line.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

// exec() blocks here until the panel closes. Cancelling it or an empty selection leaves the parent
// folder as it was.
void NewSiteSheet::chooseParent()
{
    QFileDialog panel(this, tr("Ordner für die neue Website"));
    panel.setObjectName(QStringLiteral("parentChooser"));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, tr("Hier anlegen"));
    panel.setDirectory(m_parent);
    if (panel.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = panel.selectedFiles();
    if (!chosen.isEmpty() && !chosen.first().isEmpty())
        setParentFolder(chosen.first());
}

void NewSiteSheet::create()
{
    // Checked again here and not only through the disabled button, so a direct call cannot start a
    // second run beside the first.
    if (!canCreate())
        return;
    m_model->launch(this, createSite(this, m_creator, m_model, m_name->text(), m_parent, m_keepSamples->isChecked(),
                                     chosenComponents(), AppSettings::componentLibraryFolder()));
}

// Static, with its parameters by value: they live in the coroutine, which may resume after the
// sheet is destroyed. The sheet comes as a QPointer, which turns null then and has to be tested
// after a co_await before it is used.
QCoro::Task<> NewSiteSheet::createSite(QPointer<NewSiteSheet> sheet, std::shared_ptr<SiteCreator> creator,
                                       std::shared_ptr<SiteModel> model, QString name, QString parent, bool keepSamples,
                                       QStringList components, QString library)
{
    // The creator lives until its run ends, even when the window goes.
    auto creating = creator->create(name, parent, keepSamples, components, library);
    co_await std::move(creating);
    // After a failure the sheet stays open with the failed step and the message. If the sheet is
    // gone, the finished site is not opened.
    if (!sheet || creator->state().kind != SiteCreator::State::Kind::done)
        co_return;
    // Copied, because the state belongs to the creator and the folder is still needed after
    // further waits.
    const QString folder = creator->state().folder;
    // The current site is saved before another one takes its place. Changes that remain afterwards
    // mean the save did not succeed, and opening would then put them at risk.
    if (model->hasChanges()) {
        auto saving = model->save();
        co_await std::move(saving);
        // The save reported why it failed; the new site waits on disk.
        if (model->hasChanges())
            co_return;
    }
    auto opening = model->siteOpening()->open(folder);
    co_await std::move(opening);
    // Tested anew, as the sheet may have gone while saving or opening. The steps below need only
    // creator and model and run either way.
    if (sheet)
        sheet->accept();
    // Git had no name or e-mail for the first commit: the window offers to
    // set them and commits, now and until it is made.
    if (creator->pendingCommit() && model->root() == folder) {
        // The comparison with the root keeps the commit from being offered for another site when
        // the opening did not lead to the new folder. The commit is set before the action is
        // requested, so it is there when the request is handled.
        model->setSetupCommit(creator->pendingCommit());
        model->setRequestedAction(WebsiteAction::of(WebsiteAction::Kind::commitSetup));
    }
}

// The note's label is the only store of the Node problem: an empty text means none is known.
QString NewSiteSheet::nodeHint() const
{
    return m_nodeNote->findChild<QLabel *>(QStringLiteral("text"))->text();
}

// Asks the shell for the Node version without blocking the sheet. Exit code 0 with "v16.0.0" and a
// line break passes "v16.0.0" to nodeProblem(); another exit code gives no note.
QCoro::Task<> NewSiteSheet::checkNode(QPointer<NewSiteSheet> sheet)
{
    auto asking = Shell::output(QStringLiteral("node --version"), QDir::homePath());
    const std::pair<int, QString> answer = co_await std::move(asking);
    if (!sheet)
        co_return;
    // No Node at all is the run's to say, with what to install.
    const std::optional<QString> problem =
        answer.first == 0 ? SiteCreator::nodeProblem(answer.second.trimmed()) : std::nullopt;
    CollectionWidgets::setNote(sheet->m_nodeNote, problem);
    // A run may have started while the answer was pending. refresh() decides by the current state
    // whether the note may be visible.
    sheet->refresh();
}

// The question to put before quitting, or nothing when no run would be interrupted.
std::optional<QString> NewSiteSheet::runningQuestion() const
{
    if (!running())
        return std::nullopt;
    return tr("Die neue Website wird noch angelegt. Abbrechen und beenden?");
}

// Escape and the window's close button end up here as well, so disabling the cancel button alone
// would not keep the sheet open.
void NewSiteSheet::reject()
{
    // A run cannot be cut short: the sheet stays until it ends.
    if (running())
        return;
    QDialog::reject();
}

void NewSiteSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag limits the Node check to the first time.
    if (!m_nodeChecked && m_model) {
        m_nodeChecked = true;
        m_model->launch(this, checkNode(this));
    }
    // The label may have another width now than when the constructor shortened the path, so it is
    // shortened again.
    refreshFolder();
    m_name->setFocus();
}

} // namespace Ravelsund
