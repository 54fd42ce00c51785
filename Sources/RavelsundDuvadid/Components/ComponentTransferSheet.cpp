/*
 * Lets the user tick components, shows what copying them would do, and copies them with their
 * dependencies from a site into the library or the other way round. Ticks go through setChosen to
 * recompute, which derives a plan from the folders, rebuilds the plan view and ends in render,
 * where the state fields are written to the widgets. startCopy runs the copy as a coroutine that
 * works out the plan once more, applies it, and for a site may install packages. The sheet can be
 * deleted during its waits, so the coroutine holds it through a QPointer and checks it after each
 * one.
 */
#include "Components/ComponentTransferSheet.h"

#include "Components/ComponentLibrary+Listing.h"

#include "Collections/CollectionWidgets.h"
#include "Components/ComponentParser.h"
#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Foundation/ShellQuote.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Model/SiteModel.h"
#include "Model/Document/SiteBackups.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Platform/BusyIndicator.h"
#include "Platform/ContentUnavailableView.h"
#include "Platform/Launch.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "ProjectModel/PathText.h"
#include "Settings/AppSettings.h"
#include "Tooling/AstroIntegrations.h"
#include "Tooling/ComponentLibrary.h"
#include "Tooling/PackageManager.h"
#include "Tooling/Shell.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <set>

namespace Ravelsund {

namespace {

// The log itself is kept whole; this limits only what the label shows.
constexpr int shownLogLines = 40;

QString errorDescription(const std::exception &error)
{
    // The program's own errors carry a description meant for the user; other exceptions only have
    // what(), read here as UTF-8.
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

// An npm package name without a version, the only kind npm is given.
bool isBarePackageName(const QString &name)
{
    // The search starts at index 1 because a scope begins with "@": "@astrojs/react" passes this
    // test, while "react@18" and "@astrojs/react@4" hold a later "@" and are refused.
    return name.indexOf(u'@', 1) < 0 && AstroIntegrations::isPackageName(name);
}

QFont sized(QFont font, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A one-line label that cuts its text at the start, so the end of a path
// stays visible.
class StartElidedLabel : public QLabel
{
public:
    // The label has no text until its first resize, and afterwards only the cut one, so fullText()
    // and the tooltip are where the whole text can be read.
    StartElidedLabel(QString text, QWidget *parent) : QLabel(parent), m_full(std::move(text))
    {
        setToolTip(m_full);
        setMinimumWidth(40);
        // Ignored keeps the text's own width out of the layout. With a preferred width a long path
        // would widen the sheet, and each newly cut text would change the hint again.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideLeft, width()));
    }

private:
    QString m_full;
};

// One component of the picker: a check box with the component's name, and
// under it the summary (or the path) in the caption font, at most two lines.
class PickerRow : public QWidget
{
public:
    PickerRow(const ComponentInfo &info, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("componentRow"));
        setProperty("path", info.path);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 4, 8, 4);
        column->setSpacing(2);
        box = new QCheckBox(info.name, this);
        box->setObjectName(QStringLiteral("component"));
        // The path is set on both the row and the box, so either can be matched to its component
        // when names repeat in different folders.
        box->setProperty("path", info.path);
        box->setFont(sized(box->font(), 13, QFont::Medium));
        column->addWidget(box);
        auto *detail = CollectionWidgets::caption(info.summary.value_or(info.path), this, SemanticColor::secondaryText);
        detail->setObjectName(QStringLiteral("detail"));
        // The caption is held to two line heights here; longer text is cut off by the label's edge
        // without an ellipsis.
        detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2);
        detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Indents the caption so that it starts under the name and not under the box.
        detail->setContentsMargins(22, 0, 0, 0);
        detail->installEventFilter(this);
        column->addWidget(detail);
    }

    QCheckBox *box;

protected:
    // Only the caption label has this filter installed. Going through click() makes the box emit
    // toggled as a direct click would, so setChosen runs; returning true ends the event there. A
    // box that is locked during or after a copy ignores the click.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The caption belongs to the box: a click on it ticks too.
        if (event->type() == QEvent::MouseButtonRelease && box->isEnabled()
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            box->click();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
};

QLabel *callout(const QString &text, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sized(label->font(), 12));
    return label;
}

// Without a symbol the box gets no icon and no "symbol" property; without a colour the icon falls
// back to the secondary text colour and the text keeps the normal one.
QCheckBox *symbolBox(const QString &symbol, const QString &text, std::optional<SemanticColor> color, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setFont(sized(box->font(), 12));
    if (!symbol.isEmpty()) {
        box->setIcon(SymbolIcon::icon(symbol, SemanticColors::color(color.value_or(SemanticColor::secondaryText),
                                                                     parent->palette())));
        box->setProperty("symbol", symbol);
    }
    if (color)
        CollectionWidgets::colour(box, *color);
    // Copied after colour() has run, so that what it changed is kept and ButtonText is added to
    // it. Taking the copy earlier would undo it.
    QPalette palette = box->palette();
    if (color)
        palette.setColor(QPalette::ButtonText, SemanticColors::color(*color, parent->palette()));
    box->setPalette(palette);
    return box;
}

} // namespace

// Builds the widgets once; later changes go through recompute and render. The components are not
// read here but when the sheet is first shown.
ComponentTransferSheet::ComponentTransferSheet(Direction direction, std::function<void()> onDone, QWidget *parent)
    : QDialog(parent), m_direction(std::move(direction)), m_onDone(std::move(onDone))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("componentTransferSheet"));
    setWindowTitle(title());
    setWindowModality(Qt::WindowModal);
    setMinimumSize(680, 460);
    resize(780, 540);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *heading = new QLabel(title(), this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setFont(sized(heading->font(), 15, QFont::Bold));
    heading->setContentsMargins(16, 16, 16, 2);
    outer->addWidget(heading);
    auto *subtitle = new StartElidedLabel(this->subtitle(), this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setFont(sized(subtitle->font(), 11));
    colour(subtitle, SemanticColor::secondaryText);
    subtitle->setContentsMargins(16, 0, 16, 0);
    outer->addWidget(subtitle);
    outer->addSpacing(8);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("split"));
    split->setChildrenCollapsible(false);
    // A hairline between the panes rather than a grip.
    split->setHandleWidth(1);
    outer->addWidget(split, 1);

    // The picker.
    m_picker = new QStackedWidget(split);
    m_picker->setObjectName(QStringLiteral("picker"));
    m_picker->setMinimumWidth(220);
    m_picker->setMaximumWidth(340);
    // The picker reads as a list: the content background, one shade off
    // the sheet's.
    m_picker->setAutoFillBackground(true);
    // The fill covers the whole stack, so the empty page and the list have the same background.
    m_picker->setBackgroundRole(QPalette::Base);
    m_empty = new ContentUnavailableView(m_picker);
    m_empty->setObjectName(QStringLiteral("empty"));
    if (m_direction.kind == Direction::Kind::intoLibrary)
        m_empty->setContent(QStringLiteral("square.stack.3d.up"), tr("Keine Komponenten"),
                            tr("Unter src/components gibt es keine .astro-Dateien."));
    else
        m_empty->setContent(QStringLiteral("square.stack.3d.up"), tr("Bibliothek leer"),
                            tr("Komponenten nimmst du im Fenster „Komponenten-Bibliothek“ auf."));
    // fillPicker picks the page by number: 0 is this empty view, 1 the list added below.
    m_picker->addWidget(m_empty);
    auto *pickerScroll = new QScrollArea(m_picker);
    pickerScroll->setWidgetResizable(true);
    pickerScroll->setFrameShape(QFrame::NoFrame);
    pickerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pickerScroll->viewport()->setBackgroundRole(QPalette::Base);
    m_pickerList = new QWidget(pickerScroll);
    m_pickerList->setBackgroundRole(QPalette::Base);
    m_pickerList->setObjectName(QStringLiteral("pickerList"));
    m_pickerRows = new QVBoxLayout(m_pickerList);
    m_pickerRows->setContentsMargins(4, 4, 4, 4);
    m_pickerRows->setSpacing(0);
    // Rows are inserted before this stretch, which keeps a short list at the top instead of
    // spreading it over the height.
    m_pickerRows->addStretch(1);
    pickerScroll->setWidget(m_pickerList);
    m_picker->addWidget(pickerScroll);
    split->addWidget(m_picker);

    // The plan and the output.
    auto *detailScroll = new QScrollArea(split);
    detailScroll->setObjectName(QStringLiteral("detailScroll"));
    detailScroll->setWidgetResizable(true);
    detailScroll->setFrameShape(QFrame::NoFrame);
    detailScroll->setMinimumWidth(380);
    detailScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *details = new QWidget(detailScroll);
    details->setObjectName(QStringLiteral("details"));
    m_details = new QVBoxLayout(details);
    m_details->setContentsMargins(12, 12, 12, 12);
    m_details->setSpacing(12);
    m_hint = new QLabel(tr("Komponenten links anhaken."), details);
    m_hint->setObjectName(QStringLiteral("hint"));
    colour(m_hint, SemanticColor::secondaryText);
    // The hint has to stay the first item: rebuildPlan inserts the plan at index 1, between the
    // hint and the log.
    m_details->addWidget(m_hint);
    m_logLabel = new QLabel(details);
    m_logLabel->setObjectName(QStringLiteral("log"));
    m_logLabel->setTextFormat(Qt::PlainText);
    m_logLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_logLabel->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_logLabel->setFont(mono);
    colour(m_logLabel, SemanticColor::secondaryText);
    m_details->addWidget(m_logLabel);
    m_details->addStretch(1);
    detailScroll->setWidget(details);
    split->addWidget(detailScroll);
    // When the sheet is widened the details take the extra room and the picker keeps its width,
    // which is bounded by 220 and 340.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 520});

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    outer->addWidget(divider);

    // The bottom bar.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 12);
    bar->setSpacing(8);
    m_errorRow = symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), SemanticColor::orange, this, 12);
    m_errorRow->setObjectName(QStringLiteral("error"));
    // Caps the error text at two lines, so that a long message cannot push the bottom bar up over
    // the panes.
    if (auto *text = m_errorRow->findChild<QLabel *>(QStringLiteral("text")))
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2);
    m_errorRow->hide();
    bar->addWidget(m_errorRow, 1);
    m_busy = new BusyIndicator(16, this);
    m_busy->setObjectName(QStringLiteral("busy"));
    m_busy->hide();
    bar->addWidget(m_busy);
    bar->addStretch(0);
    m_close = new QPushButton(tr("Abbrechen"), this);
    m_close->setObjectName(QStringLiteral("close"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then cancel
    // when this one has the focus. Enter belongs to the copy button until render hands it over at
    // the end.
    m_close->setAutoDefault(false);
    bar->addWidget(m_close);
    m_copy = new QPushButton(copyTitle(), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setDefault(true);
    bar->addWidget(m_copy);
    outer->addLayout(bar);

    connect(m_close, &QPushButton::clicked, this, &ComponentTransferSheet::reject);
    connect(m_copy, &QPushButton::clicked, this, &ComponentTransferSheet::startCopy);
    if (SiteModel *model = m_direction.model.get()) {
        // The target and the site's packages and collections follow the
        // window's site.
        connect(model, &SiteModel::rootChanged, this, [this] { recompute(); });
        connect(model, &SiteModel::schemasChanged, this, [this] { recompute(); });
    }
    // With nothing ticked yet this gives no plan, but it sets m_derived.source, which load() needs
    // to find the components.
    recompute();
}

ComponentTransferSheet::~ComponentTransferSheet() = default;

QString ComponentTransferSheet::title() const
{
    return m_direction.kind == Direction::Kind::intoLibrary ? tr("In die Bibliothek aufnehmen")
                                                            : tr("Komponenten hinzufügen");
}

QString ComponentTransferSheet::subtitle() const
{
    if (m_direction.kind == Direction::Kind::intoLibrary)
        return tr("Aus %1 in die Bibliothek").arg(m_direction.siteRoot);
    return tr("Aus %1 nach src/ der Website").arg(AppSettings::componentLibraryFolder());
}

QString ComponentTransferSheet::copyTitle() const
{
    return m_direction.kind == Direction::Kind::intoLibrary ? tr("Aufnehmen") : tr("Hinzufügen");
}

QString ComponentTransferSheet::overwriteHelp() const
{
    return m_direction.kind == Direction::Kind::intoLibrary
               ? tr("Angehakt: Fassung in der Bibliothek ersetzen.")
               : tr("Angehakt: überschreiben (die alte Fassung kommt im Ordner-Modus in die Sicherung).");
}

// Works out everything the sheet shows from the direction, the listed components and the ticks,
// touching no widget or member. The plan stays empty when nothing is ticked or a site has no open
// folder, and that empty plan is what brings up the hint and disables copying.
ComponentTransferSheet::Derived ComponentTransferSheet::derive(const Direction &direction,
                                                               const std::vector<ComponentInfo> &components,
                                                               const QSet<QString> &chosen)
{
    Derived derived;
    const bool intoSite = direction.kind == Direction::Kind::intoSite;
    std::optional<QString> siteRoot;
    if (intoSite) {
        derived.source = AppSettings::componentLibraryFolder();
        // A model without an open site leaves the target unset, so no plan is made.
        if (direction.model && direction.model->root()) {
            siteRoot = *direction.model->root();
            derived.target = QDir(*siteRoot).filePath(QStringLiteral("src"));
        }
    } else {
        // Both directions work relative to src: a component of a site is named
        // "components/Card.astro", not "src/components/Card.astro".
        derived.source = QDir(direction.siteRoot).filePath(QStringLiteral("src"));
        derived.target = AppSettings::componentLibraryFolder();
    }
    // Going through the components and not the set gives the list's order whatever the order of
    // ticking, and drops a ticked path that is no longer listed.
    for (const ComponentInfo &info : components)
        if (chosen.contains(info.path))
            derived.picked << info.path;
    if (derived.source && !derived.picked.isEmpty())
        derived.dependencies = ComponentDependencies::combined(derived.picked, *derived.source);

    // Stays empty for the library, which has no installed packages to compare with.
    std::optional<QSet<QString>> installed;
    if (siteRoot)
        installed = ComponentLibrary::packages(*siteRoot);
    if (derived.source && derived.target && !derived.picked.isEmpty()) {
        if (intoSite) {
            QSet<QString> collections;
            // The model can be used without a check: in this direction the target is only set when
            // there is one.
            for (const CollectionSchema &schema : direction.model->schemas())
                collections.insert(schema.name);
            derived.plan = ComponentCopyPlan::make(derived.dependencies, *derived.source, *derived.target, installed,
                                                   collections);
        } else {
            // The library has neither packages nor collections of its own, so the plan is made
            // without both comparisons.
            derived.plan = ComponentCopyPlan::make(derived.dependencies, *derived.source, *derived.target, std::nullopt,
                                                   std::nullopt);
        }
    }
    if (siteRoot) {
        // The integrations come first because the package step takes them as an argument.
        derived.missingIntegrations = derived.dependencies.missingIntegrations(*siteRoot);
        derived.missingPackages = derived.dependencies.missingPackages(*installed, derived.missingIntegrations);
    }
    return derived;
}

// Names the files that need a framework renderer: from "components/Counter.tsx" and
// "components/Card.astro" it returns "Counter.tsx". The ending is compared in lower case, so
// "Counter.TSX" counts too.
QString ComponentTransferSheet::frameworkFiles(const QStringList &paths)
{
    static const QSet<QString> endings{"jsx", "tsx", "svelte", "vue"};
    QStringList names;
    for (const QString &path : paths)
        if (endings.contains(PathText::pathExtension(path).toLower()))
            names << PathText::lastComponent(path);
    return names.join(QStringLiteral(", "));
}

QString ComponentTransferSheet::componentName(const QString &path)
{
    // Turns "components/Card.astro" into "Card".
    return PathText::deletingPathExtension(PathText::lastComponent(path));
}

// Relies on an earlier recompute for the source folder. The second recompute is needed because
// only now are there components for the ticks to match.
void ComponentTransferSheet::load()
{
    m_loaded = true;
    const std::optional<QString> from = m_derived.source;
    m_components = from ? ComponentLibrary::components(*from) : std::vector<ComponentInfo>();
    fillPicker();
    recompute();
}

void ComponentTransferSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A sheet that is hidden and shown again keeps its list and ticks.
    if (!m_loaded)
        load();
}

void ComponentTransferSheet::fillPicker()
{
    // The row is the box's parent and owns it, so deleting the row takes box and caption along.
    // deleteLater leaves the widgets alive until control returns to the event loop.
    for (auto &[path, box] : m_componentBoxes)
        box->parentWidget()->deleteLater();
    m_componentBoxes.clear();
    int at = 0;
    for (const ComponentInfo &info : m_components) {
        auto *row = new PickerRow(info, m_pickerList);
        m_pickerRows->insertWidget(at++, row);
        m_componentBoxes[info.path] = row->box;
        // The path is copied for the lambda, which outlives the loop and must not refer to an
        // element of m_components.
        const QString path = info.path;
        connect(row->box, &QCheckBox::toggled, this, [this, path](bool on) { setChosen(path, on); });
    }
    m_picker->setCurrentIndex(m_components.empty() ? 0 : 1);
}

void ComponentTransferSheet::setChosen(const QString &path, bool on)
{
    // Returning on an unchanged tick spares reading the folders again.
    if (on == m_chosen.contains(path))
        return;
    if (on)
        m_chosen.insert(path);
    else
        m_chosen.remove(path);
    // Overwrite ticks never carry over to another plan.
    m_overwrite.clear();
    recompute();
}

void ComponentTransferSheet::setOverwrite(const QString &path, bool on)
{
    if (on == m_overwrite.contains(path))
        return;
    if (on)
        m_overwrite.insert(path);
    else
        m_overwrite.remove(path);
    // Overwrite ticks are not part of the plan, so drawing is enough. A recompute would throw away
    // the very box whose signal is being handled.
    render();
}

void ComponentTransferSheet::setInstallPackages(bool on)
{
    if (on == m_installPackages)
        return;
    m_installPackages = on;
    render();
}

// There has to be at least one file to write: a new one, or a different one whose overwrite box is
// ticked. A plan of identical and blocked files alone keeps the button disabled.
bool ComponentTransferSheet::canCopy() const
{
    if (m_running || !m_derived.plan)
        return false;
    return std::any_of(m_derived.plan->items.begin(), m_derived.plan->items.end(), [&](const auto &item) {
        return item.status == ComponentCopyPlan::Status::New
               || (item.status == ComponentCopyPlan::Status::Different && m_overwrite.contains(item.path));
    });
}

QString ComponentTransferSheet::shownLog() const
{
    // Of 100 lines the last 40 are joined, from index 60 on; with 30 lines the start is held at 0
    // and all of them are shown.
    return m_log.mid(std::max<qsizetype>(0, m_log.size() - shownLogLines)).join(u'\n');
}

// The order matters: the plan view is built from m_derived, and render then sets the ticks and
// locks on the boxes just built.
void ComponentTransferSheet::recompute()
{
    m_derived = derive(m_direction, m_components, m_chosen);
    rebuildPlan();
    render();
}

void ComponentTransferSheet::rebuildPlan()
{
    // These point into the old plan view and have to be emptied before it goes, or render would
    // reach deleted widgets when no new plan follows.
    m_overwriteBoxes.clear();
    m_packagesBox = nullptr;
    m_integrationButton = nullptr;
    if (m_plan) {
        // Hidden at once because deleteLater lets it live on until the event loop runs, and both
        // views would show together until then.
        m_plan->hide();
        m_plan->deleteLater();
        m_plan = nullptr;
    }
    m_hint->setVisible(!m_derived.plan);
    if (!m_derived.plan)
        return;
    m_plan = planView(*m_derived.plan);
    m_details->insertWidget(1, m_plan);
    m_plan->show();
}

// Builds the view from the plan and m_derived. The boxes start without a tick; render fills in
// their state afterwards with signals blocked.
QWidget *ComponentTransferSheet::planView(const ComponentCopyPlan &plan)
{
    using namespace CollectionWidgets;
    using Status = ComponentCopyPlan::Status;
    const bool intoSite = m_direction.kind == Direction::Kind::intoSite;
    // The hint's parent is the page inside the scroll area, where the plan belongs too.
    auto *view = new QWidget(m_hint->parentWidget());
    view->setObjectName(QStringLiteral("plan"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *files = new QLabel(tr("Dateien"), view);
    files->setObjectName(QStringLiteral("filesHeader"));
    files->setFont(sized(files->font(), 12, QFont::Bold));
    column->addWidget(files);

    for (const ComponentCopyPlan::Item &item : plan.items) {
        QWidget *row = nullptr;
        switch (item.status) {
        case Status::New:
            row = symbolLabel(QStringLiteral("plus.circle"), item.path, SemanticColor::green, view, 12);
            break;
        case Status::Identical:
            row = symbolLabel(QStringLiteral("equal.circle"), item.path + tr(" (gleich)"), SemanticColor::secondaryText,
                              view, 12);
            break;
        case Status::Different: {
            auto *box = symbolBox(QStringLiteral("exclamationmark.circle"), item.path + tr(" – gibt es schon, anders"),
                                  SemanticColor::orange, view);
            box->setToolTip(overwriteHelp());
            const QString path = item.path;
            connect(box, &QCheckBox::toggled, this, [this, path](bool on) { setOverwrite(path, on); });
            // Only boxes for differing files are kept here. Those of blocked files stay out, so
            // render, which enables all boxes it knows when the sheet is unlocked, leaves them
            // disabled.
            m_overwriteBoxes[item.path] = box;
            row = box;
            break;
        }
        case Status::BlockedByFolder:
        case Status::BlockedByFile: {
            // Never overwritten: a folder is not replaced by a file, nor a
            // file by a folder.
            auto *box = symbolBox(QStringLiteral("exclamationmark.circle"),
                                  item.path
                                      + (item.status == Status::BlockedByFolder
                                             ? tr(" – im Ziel liegt dort ein Ordner, bleibt, wie es ist")
                                             : tr(" – im Ziel liegt dort eine Datei statt eines Ordners, bleibt, wie es ist")),
                                  SemanticColor::secondaryText, view);
            box->setEnabled(false);
            row = box;
            break;
        }
        }
        row->setProperty("path", item.path);
        row->setProperty("status", int(item.status));
        row->setObjectName(QStringLiteral("item"));
        column->addWidget(row);
    }

    const ComponentDependencies &dependencies = m_derived.dependencies;
    if (!dependencies.collections.isEmpty())
        column->addWidget(callout(tr("Collections: ") + dependencies.collections.join(QStringLiteral(", ")), view,
                                  QStringLiteral("collections")));

    for (const QString &warning : plan.warnings) {
        // Missing packages have their own line below.
        if (warning.startsWith(QLatin1String("npm-Pakete fehlen")))
            continue;
        QWidget *row = symbolLabel(QStringLiteral("exclamationmark.triangle"), warning, SemanticColor::orange, view, 11);
        row->setObjectName(QStringLiteral("warning"));
        column->addWidget(row);
    }

    // For a site the lack of an integration is a warning with a button; for the library the needed
    // ones are only named, since there is no site yet to check.
    if (intoSite && !m_derived.missingIntegrations.isEmpty()) {
        auto *box = new QWidget(view);
        box->setObjectName(QStringLiteral("integrations"));
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(symbolLabel(
            QStringLiteral("exclamationmark.triangle"),
            tr("Ohne die Astro-Integration %1 bricht der Build ab („No valid renderer“): Die Komponenten nutzen %2.")
                .arg(m_derived.missingIntegrations.join(QStringLiteral(", ")), frameworkFiles(dependencies.files)),
            SemanticColor::orange, box, 11));
        m_integrationButton = new QPushButton(tr("Integration hinzufügen …"), box);
        m_integrationButton->setObjectName(QStringLiteral("addIntegration"));
        m_integrationButton->setAutoDefault(false);
        connect(m_integrationButton, &QPushButton::clicked, this, &ComponentTransferSheet::requestIntegrations);
        stack->addWidget(m_integrationButton, 0, Qt::AlignLeft);
        column->addWidget(box);
    } else if (!intoSite && !dependencies.integrations.isEmpty()) {
        column->addWidget(callout(tr("Braucht in der Website die Integration %1")
                                      .arg(dependencies.integrations.join(QStringLiteral(", "))),
                                  view, QStringLiteral("integrationsNeeded")));
    }

    // derive fills this list only for an open site, so the box does not appear when taking
    // components into the library.
    if (!m_derived.missingPackages.isEmpty()) {
        m_packagesBox = new QCheckBox(
            tr("Fehlende npm-Pakete installieren: %1")
                .arg(ComponentLibrary::installSpecs(m_derived.missingPackages, AppSettings::componentLibraryFolder())
                         .join(u' ')),
            view);
        m_packagesBox->setObjectName(QStringLiteral("installPackages"));
        m_packagesBox->setFont(sized(m_packagesBox->font(), 12));
        connect(m_packagesBox, &QCheckBox::toggled, this, &ComponentTransferSheet::setInstallPackages);
        column->addWidget(m_packagesBox);
    } else if (!intoSite && !dependencies.packages.isEmpty()) {
        column->addWidget(callout(tr("npm: %1 (Versionen werden in der Bibliothek vermerkt)")
                                      .arg(dependencies.packages.join(QStringLiteral(", "))),
                                  view, QStringLiteral("packagesNoted")));
    }
    return view;
}

// Writes the state fields to the widgets and reads none back. Each change of state has to end
// here, or the sheet goes on showing the old one.
void ComponentTransferSheet::render()
{
    const bool locked = m_running || m_finished;
    for (auto &[path, box] : m_componentBoxes) {
        // Without the blocker setChecked would emit toggled and lead back into setChosen or
        // setOverwrite while the state is being drawn.
        const QSignalBlocker quiet(box);
        box->setChecked(m_chosen.contains(path));
        box->setEnabled(!locked);
    }
    for (auto &[path, box] : m_overwriteBoxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(m_overwrite.contains(path));
        box->setEnabled(!locked);
    }
    if (m_packagesBox) {
        const QSignalBlocker quiet(m_packagesBox);
        m_packagesBox->setChecked(m_installPackages);
        m_packagesBox->setEnabled(!locked);
    }
    // Left usable after the copy has finished, unlike the boxes: an integration may still be
    // wanted for the components just added.
    if (m_integrationButton)
        m_integrationButton->setEnabled(!m_running);

    m_logLabel->setText(shownLog());
    m_logLabel->setVisible(!m_log.isEmpty());
    CollectionWidgets::setNote(m_errorRow, m_error);
    m_busy->setVisible(m_running);
    m_close->setText(m_finished ? tr("Fertig") : tr("Abbrechen"));
    // Goes with reject(), which refuses while the copy runs.
    m_close->setEnabled(!m_running);
    m_copy->setVisible(!m_finished);
    m_copy->setEnabled(canCopy());
    if (m_finished)
        m_close->setDefault(true);
    emit stateChanged();
}

void ComponentTransferSheet::setRunning(bool running)
{
    m_running = running;
    render();
}

// Updates only the log label, as npm can print many lines and a full render for each would be
// wasted work. An earlier line that drops out of the label stays in m_log.
void ComponentTransferSheet::appendLog(const QString &line)
{
    m_log << line;
    m_logLabel->setText(shownLog());
    m_logLabel->setVisible(true);
    emit stateChanged();
}

// Records the request and then calls the hook if one is set; without it the request can still be
// read after stateChanged.
void ComponentTransferSheet::requestIntegrations()
{
    if (m_running || !m_direction.model || m_derived.missingIntegrations.isEmpty())
        return;
    m_integrationSheet = IntegrationRequest{m_direction.model.get(), m_derived.missingIntegrations};
    if (m_openIntegrationSheet)
        m_openIntegrationSheet(m_integrationSheet->names);
    emit stateChanged();
}

void ComponentTransferSheet::integrationSheetClosed()
{
    m_integrationSheet.reset();
    // Checks the site again, so an integration added in the meantime drops out of the warning.
    recompute();
}

// Escape, the cancel button and closing the window all end up here, since QDialog turns a close
// event into reject() and ignores it if the dialog is still visible afterwards.
void ComponentTransferSheet::reject()
{
    // Nothing closes the sheet while the copy runs.
    if (m_running)
        return;
    QDialog::reject();
}

void ComponentTransferSheet::startCopy()
{
    if (!canCopy())
        return;
    // Without a model only the library direction gets this far, because a site without one has no
    // target and canCopy() is false.
    if (SiteModel *model = m_direction.model.get()) {
        model->launch(this, copy());
        return;
    }
    QPointer<ComponentTransferSheet> self(this);
    launch(this, copy(), [self](const QString &error) {
        if (!self)
            return;
        // The error is set first because setRunning renders and so shows it. Unlocking here covers
        // an exception that run does not catch itself; otherwise the sheet could no longer be
        // closed.
        self->m_error = error;
        self->setRunning(false);
    });
}

// Does nothing after the wait, so it touches no member of a sheet that was deleted meanwhile.
QCoro::Task<> ComponentTransferSheet::copy()
{
    QCoro::Task<> running = run(this);
    co_await std::move(running);
}

// Copies first, then installs packages if wanted, then reports. A failed copy ends the run with
// the sheet unlocked for another try; a failed install does not, since the files are in place by
// then.
QCoro::Task<> ComponentTransferSheet::run(QPointer<ComponentTransferSheet> sheet)
{
    // The plan as the folders are now.
    sheet->recompute();
    // A copy, because a change of site or schemas during the waits below calls recompute and
    // replaces m_derived.
    const Derived derived = sheet->m_derived;
    if (!derived.plan || !derived.source || !derived.target)
        co_return;
    const Direction direction = sheet->m_direction;
    const bool intoSite = direction.kind == Direction::Kind::intoSite;
    const QString library = AppSettings::componentLibraryFolder();
    sheet->m_error.reset();
    sheet->setRunning(true);

    try {
        // The target may not exist yet, for instance a library that has taken in nothing so far.
        // mkpath also succeeds when the folder is already there.
        if (!QDir().mkpath(*derived.target))
            throw FileError(tr("Der Ordner %1 ließ sich nicht anlegen.").arg(*derived.target));
        std::function<void(const QString &)> backup;
        if (intoSite)
            backup = [model = direction.model](const QString &path) {
                // Plan paths start below src and backups are named from the site root:
                // "components/Card.astro" becomes "src/components/Card.astro". For the library the
                // function stays empty.
                model->backups()->backupBeforeOverwrite(QStringLiteral("src/") + path);
            };
        const QStringList copied = derived.plan->apply(*derived.source, *derived.target, sheet->m_overwrite, backup);
        sheet->appendLog(copied.isEmpty() ? tr("Nichts kopiert") : tr("Kopiert: ") + copied.join(QStringLiteral(", ")));
        if (!intoSite) {
            // Done after apply, so a copy that threw leaves no packages noted for components that
            // are not there.
            const ComponentDependencies again = ComponentDependencies::combined(derived.picked, *derived.source);
            if (!again.packages.isEmpty())
                ComponentLibrary::record(again.packages, direction.siteRoot, library);
        }
    } catch (const std::exception &error) {
        // Set before setRunning(false), whose render shows it together with the unlocked buttons.
        // Files copied before the exception are not taken back here.
        sheet->m_error = tr("Kopieren fehlgeschlagen: ") + errorDescription(error);
        sheet->setRunning(false);
        co_return;
    }

    // Holds the model for the whole coroutine, so it outlives the waits even if the sheet and its
    // direction are gone.
    const std::shared_ptr<SiteModel> model = direction.model;
    if (intoSite && model && model->root()) {
        // Copied before the first wait: the command has to run in the folder that received the
        // components, whatever the model opens later.
        const QString root = *model->root();
        // The packages and the status are for the site the components went
        // into, while it is open.
        const quint64 site = model->siteIdentity();
        if (sheet->m_installPackages) {
            // npm is only ever given registry package names: imports that
            // look like packages but name none are said and left out.
            QStringList names;
            // These were sorted out when the dependencies were read; the loop below does the same
            // for names that fail the stricter test here.
            for (const QString &name : derived.dependencies.notPackages)
                sheet->appendLog(tr("Nicht installiert (kein npm-Paketname): %1").arg(name));
            for (const QString &name : derived.missingPackages) {
                if (isBarePackageName(name))
                    names << name;
                else
                    sheet->appendLog(tr("Nicht installiert (kein npm-Paketname): %1").arg(name));
            }
            if (!names.isEmpty()) {
                // The site's own package manager adds them: another one
                // would write a second lockfile beside the site's.
                const PackageManager manager = PackageManager::of(root);
                QCoro::Task<std::optional<QString>> locating = manager.program(root, model->stopToken());
                const std::optional<QString> program = co_await std::move(locating);
                if (!sheet)
                    co_return;
                // Made of the manager's name and the first word of its arguments, so arguments
                // starting with "install" give "npm install". It serves as the running command's
                // label and in the error texts.
                const QString marker = manager.name() + u' ' + manager.addArguments().section(u' ', 0, 0);
                if (!model->isOpenSite(site)) {
                    // Another site opened meanwhile: nothing is installed.
                } else if (!program) {
                    sheet->m_error = manager.unavailableText();
                } else if (const std::optional<QString> busy = model->commandRunningForSite()) {
                    sheet->m_error = tr("%1 ist nicht gelaufen: Es läuft schon „%2“ in dieser Website.").arg(marker, *busy);
                } else {
                    // Both files are about to be rewritten by the package manager. When it names
                    // no lockfile, npm's is assumed.
                    model->backups()->backupBeforeOverwrite(QStringLiteral("package.json"));
                    model->backups()->backupBeforeOverwrite(manager.lockfile.value_or(QStringLiteral("package-lock.json")));
                    // Has to be read before the command runs; afterwards a lockfile the command
                    // created could not be told from one that was there before.
                    const QStringList lockfilesBefore = PackageManager::lockfilesIn(root);
                    const QString command = *program + u' ' + manager.addArguments() + u' '
                                            + shellQuoted(ComponentLibrary::installSpecs(names, library));
                    model->setSiteCommand(marker);
                    // Stays at -1 when the start throws, so the check below reports that as a
                    // failure too.
                    int status = -1;
                    try {
                        QCoro::Task<int> installing = Shell::run(
                            command, root,
                            [sheet](const QString &line) {
                                // Lines can still arrive after the sheet is gone, so each one
                                // checks.
                                if (sheet)
                                    sheet->appendLog(line);
                            },
                            model->stopToken());
                        status = co_await std::move(installing);
                    } catch (const std::exception &error) {
                        if (sheet)
                            sheet->appendLog(tr("Start fehlgeschlagen: ") + errorDescription(error));
                    }
                    // This and clearing the command come before the check for the sheet, because
                    // the site needs both even when nobody is left to read the result.
                    manager.removeStrayLockfiles(root, lockfilesBefore);
                    // Cleared only while it is still this run's marker, so that another command's
                    // entry is not wiped.
                    if (model->siteCommand() == marker)
                        model->setSiteCommand(std::nullopt);
                    if (!sheet)
                        co_return;
                    if (status != 0) {
                        // 127 is the shell's exit status for a command it could not find.
                        if (status == 127)
                            sheet->appendLog(
                                tr("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`."));
                        sheet->m_error = tr("%1 ist fehlgeschlagen (Exit %2).").arg(marker).arg(status);
                    }
                }
            }
        }
        // Asked again because the install can take long: if another site has been opened since,
        // its tree and status line are left alone.
        if (model->isOpenSite(site)) {
            model->project()->refreshProjectTree();
            QStringList names;
            for (const QString &path : derived.picked)
                names << componentName(path);
            model->setStatus(tr("Hinzugefügt: ") + names.join(QStringLiteral(", ")));
        }
    }

    // Also reached after a failed or refused install. The error set above stays and is shown next
    // to "Fertig".
    sheet->m_finished = true;
    // The callback may close and delete the sheet, hence the check that follows. m_running is
    // still set during the call, so reject() refuses until it returns.
    if (sheet->m_onDone)
        sheet->m_onDone();
    if (!sheet)
        co_return;
    // Set directly instead of through setRunning, as recompute renders anyway. It also reads the
    // folders again, so the files just copied now show as identical.
    sheet->m_running = false;
    sheet->recompute();
}

} // namespace Ravelsund
