/*
 * Builds the content of a site window and opens the sheets and alerts that belong to it. A stack
 * shows the empty view, the four-column splitter or the preview pane, depending on whether the
 * model has a root and whether the preview was asked for. Requests arrive as state on the model,
 * its parts or the view state; a change signal calls a present or take method, which opens a
 * dialog and resets that state when it ends. Questions run as coroutines that share ownership of
 * the model and hold the window through a QPointer, so an answer can still be handled after the
 * window is gone. Actions that would hit the wrong site check the site's identity again after the
 * answer.
 */
#include "Window/ContentView.h"
#include "Model/Document/EntryLoading.h"

#include "Platform/DialogPresenter.h"
#include "Platform/SemanticColor.h"
#include "AssistantPanel/ClaudePanel.h"
#include "Collections/NewCollectionSheet.h"
#include "Editors/FieldForm.h"
#include "Editors/NodeForm.h"
#include "EntryDocuments/TreeShape.h"
#include "Foundation/Error.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Git/SiteCloning.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Document/SiteBackups.h"
#include "Model/Lists/SiteTrash.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Setup/FirstCommitSheet.h"
#include "Setup/NewSiteSheet.h"
#include "Setup/SiteCreator.h"
#include "Window/ConflictsSheet.h"
#include "Window/GitAccessSheet.h"
#include "Window/SiteAccountSheet.h"
#include "Components/ComponentTransferSheet.h"
#if __has_include("Tooling/IntegrationSheet.h")
#include "Tooling/IntegrationSheet.h"
#define RAVELSUND_HAS_INTEGRATION_SHEET 1
#endif
#include "Setup/SetupWizard.h"
#include "Setup/SiteCreatorCreation.h"
#include "Window/PublishSheets.h"
#include "Window/EditorColumn.h"
#include "Window/EmptyStateView.h"
#include "Window/EntryLoadingIndicator.h"
#include "Window/ListColumn.h"
#include "Window/NewEntrySheet.h"
#include "Window/NewFileSheet.h"
#include "Window/RenameSheet.h"
#include "Window/OpeningOverlay.h"
#include "Window/SidebarView.h"
#include "Window/WindowViewState.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Preview/EnvironmentRow.h"
#include "Preview/HealthButton.h"
#include "Preview/SiteCheckPopover.h"
#include "Preview/SiteDuvadidPane.h"
#include "Setup/CloneSheet.h"
#include "Tooling/BuildSheet.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QPointer>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// Makes an empty column with a vertical layout without margins or spacing; callers fill it through
// layout(). The background is resolved once, from the parent's palette at the moment of the call,
// and without one the parent shows through.
QWidget *column(const QString &name, QWidget *parent, std::optional<SemanticColor> background = std::nullopt)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (background) {
        // A plain child widget does not paint its own Window colour; without this flag the palette
        // set below would have no visible effect.
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, SemanticColors::color(*background, parent->palette()));
        widget->setPalette(palette);
    }
    return widget;
}

} // namespace

// Builds the widgets first, then the connections, then applies the current state by hand, because
// the signals report changes only. A new connection that touches a column or form has to come
// after the line that creates it.
ContentView::ContentView(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_viewState(new WindowViewState(this))
{
    setObjectName(QStringLiteral("contentView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto *empty = new EmptyStateView(this);
    connect(empty, &EmptyStateView::openFolderRequested, this, [this] { setShowImporter(true); });
    m_empty = empty;
    // A clone and its install run before any site is open: their status
    // shows in the empty window, not only as the toolbar's spinner.
    const auto showProgress = [empty, model = m_model.get()] {
        // The status text is handed over only while work runs without an open site. When the model
        // is idle or a root is set, the view gets an empty text instead.
        empty->setProgress(model->isBusy() && !model->root() ? model->status() : QString());
    };
    // The text depends on three model properties, so a change of any of them computes it again.
    // The empty view is the context object, which ends the connections together with it; the raw
    // model pointer is used only while the model, as the sender, exists.
    for (auto signal : {&SiteModel::isBusyChanged, &SiteModel::statusChanged, &SiteModel::rootChanged})
        connect(m_model.get(), signal, empty, showProgress);
    showProgress();

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("splitView"));
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_sidebarColumn = column(QStringLiteral("sidebarColumn"), m_split, SemanticColor::sidebarBackground);
    m_sidebarColumn->setMinimumWidth(180);
    m_contentColumn = column(QStringLiteral("contentColumn"), m_split, SemanticColor::contentBackground);
    m_contentColumn->setMinimumWidth(220);
    m_detailColumn = column(QStringLiteral("detailColumn"), m_split, SemanticColor::contentBackground);
    m_detailColumn->setMinimumWidth(editorMinimumWidth);
    m_editorColumn = new EditorColumn(m_model.get(), m_detailColumn);
    m_detailColumn->layout()->addWidget(m_editorColumn);
    m_split->addWidget(m_sidebarColumn);
    m_split->addWidget(m_contentColumn);
    m_sidebarColumn->layout()->addWidget(new SidebarView(m_model.get(), m_viewState, m_sidebarColumn));
    m_contentColumn->layout()->addWidget(new ListColumn(m_model.get(), m_viewState, m_contentColumn));
    // Rows and menus ask through the view state; the window asks to delete.
    m_viewState->setCanPresent(WindowViewState::Sheet::Delete, true);
    // This and the next connection mirror the path in both directions. The circle ends in
    // setDeletePath, which returns without a signal when the path it gets is the one it already
    // holds.
    connect(m_viewState, &WindowViewState::deletePathChanged, this,
            [this] { setDeletePath(m_viewState->deletePath()); });
    connect(this, &ContentView::deletePathChanged, m_viewState,
            [this] { m_viewState->setDeletePath(m_deletePath); });
    connect(m_viewState, &WindowViewState::showNewCollectionChanged, this, &ContentView::presentNewCollection);
    // ---- Project files and new entries ----
    m_viewState->setCanPresent(WindowViewState::Sheet::NewFile, true);
    m_viewState->setCanPresent(WindowViewState::Sheet::Rename, true);
    m_viewState->setCanPresent(WindowViewState::Sheet::NewEntry, true);
    connect(m_viewState, &WindowViewState::newFileFolderChanged, this, &ContentView::presentNewFile);
    connect(m_viewState, &WindowViewState::renamePathChanged, this, &ContentView::presentRename);
    connect(m_viewState, &WindowViewState::showNewEntryChanged, this, &ContentView::presentNewEntry);
    m_inspectorColumn = column(QStringLiteral("inspectorColumn"), m_split, SemanticColor::sidebarBackground);
    m_inspectorColumn->setMinimumWidth(260);
    m_inspectorColumn->setMaximumWidth(440);
    m_fieldForm = new FieldForm(m_model.get(), m_inspectorColumn);
    m_inspectorColumn->layout()->addWidget(m_fieldForm);
    m_nodeForm = new NodeForm(m_model.get(), m_inspectorColumn);
    m_inspectorColumn->layout()->addWidget(m_nodeForm);
    // The splitter takes in a child as soon as it is created with it as parent, and addWidget
    // moves a child it already has to the end. The addWidget calls therefore fix the final order:
    // sidebar 0, content 1, detail 2, inspector 3. The stretch factors below and fitContentColumn
    // rely on these indexes.
    m_split->addWidget(m_detailColumn);
    m_split->addWidget(m_inspectorColumn);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 0);
    // Only the editor stretches, so width gained by enlarging the window goes to it while the side
    // columns keep theirs.
    m_split->setStretchFactor(2, 1);
    m_split->setStretchFactor(3, 0);
    // Provisional sizes: applyStartingWidths replaces them once the splitter is visible and its
    // real width is known.
    m_split->setSizes({sidebarIdealWidth, listIdealWidth, 780, inspectorIdealWidth});
    m_split->installEventFilter(this);

    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_split);

    m_loadingIndicator = new EntryLoadingIndicator(m_detailColumn);
    connect(m_model->entryLoading(), &EntryLoading::visibleChanged, this,
            [this] { m_loadingIndicator->setShown(m_model->entryLoading()->visible()); });

    m_overlay = new OpeningOverlay(this, [this] { m_model->siteOpening()->cancelOpening(); });

    connect(m_model.get(), &SiteModel::rootChanged, this, &ContentView::showRootState);
    connect(m_model->siteOpening(), &SiteOpening::infoChanged, this, [this] { m_overlay->setInfo(m_model->siteOpening()->info()); });
    connect(m_model.get(), &SiteModel::requestedActionChanged, this, &ContentView::takeRequestedAction);
    // Queued, so an operation that reports its failure in a question of its
    // own can take the message before it is shown here.
    connect(m_model.get(), &SiteModel::errorMessageChanged, this, &ContentView::presentErrorMessage,
            Qt::QueuedConnection);
    connect(m_model->backups(), &SiteBackups::pendingWorkCopyChanged, this, &ContentView::presentWorkCopyQuestion,
            Qt::QueuedConnection);
    connect(m_model.get(), &SiteModel::sidebarSelectionChanged, this, &ContentView::fitContentColumn);
    connect(m_model->git(), &GitWorkspace::pendingConflictsChanged, this, &ContentView::presentConflicts);
    // -- Server access and the site's account --
    connect(m_model->git(), &GitWorkspace::pendingAccessChanged, this, &ContentView::presentGitAccess);
    // Publishing: the problems and warnings sheets.
    m_publishSheets = new PublishSheets(m_model, this);
    // Queued, so the alert opens from the event loop and not inside the call that set the pending
    // choice.
    connect(m_model->git(), &GitWorkspace::pendingBranchChoiceChanged, this, &ContentView::presentBranchChoice,
            Qt::QueuedConnection);
    for (auto signal : {&SiteModel::selectedEntryChanged, &SiteModel::sidebarSelectionChanged,
                        &SiteModel::schemasChanged})
        connect(m_model.get(), signal, this, &ContentView::showInspectorState);
    // Needs the finished sidebar column, because it inserts the health button above the sidebar
    // view that is already in that layout.
    setUpDuvadid();
    setUpCloning();
    connect(m_viewState, &WindowViewState::showClaudeChanged, this, &ContentView::showInspectorState);
    showRootState();
    showInspectorState();
    m_overlay->setInfo(m_model->siteOpening()->info());
    // A message from the model's start (a script that does not load) is
    // shown once the window is up.
    QMetaObject::invokeMethod(this, &ContentView::presentErrorMessage, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &ContentView::presentWorkCopyQuestion, Qt::QueuedConnection);
}

ContentView::~ContentView() = default;

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // (the split view has taken its new width already)
    giveWayToEditor();
}

// Only watches: every event is passed on to the base class, so the splitter still handles its own
// show and resize. The flag set by applyStartingWidths makes the sizing happen once, and later
// events leave the widths the user has dragged alone.
bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    // When the split view is first seen with its real width (the stack may
    // have laid it out while hidden): scaled from the starting sizes, the
    // side columns would all open at their minimums.
    if (watched == m_split && !m_startingWidthsApplied &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize) && m_split->isVisible() &&
        m_split->width() > 0)
        applyStartingWidths();
    return QWidget::eventFilter(watched, event);
}

// Gives each side column its ideal width and the editor what is left. For example, with 1300
// pixels, a sidebar of 220, a list of 280 and the inspector hidden, the editor gets 1300 - 221 -
// 281 = 798, each visible side column costing one more pixel for its handle.
void ContentView::applyStartingWidths()
{
    m_startingWidthsApplied = true;
    const int editor = m_split->indexOf(m_detailColumn);
    QList<int> sizes(m_split->count(), 0);
    int rest = m_split->contentsRect().width();
    for (int index = 0; index < m_split->count(); ++index) {
        QWidget *column = m_split->widget(index);
        if (index == editor)
            continue;
        // The list may already have a raised minimum of 300 from fitContentColumn before the
        // window is first seen, so its ideal width must not fall below it.
        sizes[index] = column == m_sidebarColumn   ? sidebarIdealWidth
                       : column == m_contentColumn ? std::max(listIdealWidth, column->minimumWidth())
                                                   : inspectorIdealWidth;
        // A hidden column still gets a size in the list but takes nothing from the editor.
        // isHidden asks about the column itself, where isVisible would also depend on its
        // ancestors being shown.
        if (!column->isHidden())
            rest -= sizes[index] + m_split->handleWidth();
    }
    // In a narrow window the rest can be smaller than the editor's minimum or even negative. The
    // sum then exceeds the width, and setSizes shares out the shortfall.
    sizes[editor] = std::max(rest, m_detailColumn->minimumWidth());
    m_split->setSizes(sizes);
    giveWayToEditor();
}

// Widens the editor to its comfortable width at the cost of the side columns, without changing the
// total. Each one gives down to its minimum before the next is asked. If 100 pixels are missing,
// an inspector of 300 gives 40 (minimum 260), a list of 280 gives 60 (minimum 220), and the
// sidebar keeps its width. When all are at their minimum, the editor stays narrower than wished.
void ContentView::giveWayToEditor()
{
    QList<int> sizes = m_split->sizes();
    if (sizes.size() != 4)
        return;
    const int editor = m_split->indexOf(m_detailColumn);
    int missing = editorComfortableWidth - sizes[editor];
    if (missing <= 0)
        return;
    // The order is the priority: the inspector gives first, the sidebar last.
    for (QWidget *side : {m_inspectorColumn, m_contentColumn, m_sidebarColumn}) {
        const int index = m_split->indexOf(side);
        // A column without width has nothing to give, and one that is hidden must not be counted
        // as room.
        if (side->isHidden() || sizes[index] == 0)
            continue;
        const int spare = std::max(0, sizes[index] - side->minimumWidth());
        const int taken = std::min(spare, missing);
        sizes[index] -= taken;
        sizes[editor] += taken;
        missing -= taken;
        if (missing == 0)
            break;
    }
    m_split->setSizes(sizes);
}

// Runs on both changes of the flag. Turning it off, or asking again while a sheet is up, ends at
// the first check, so at most one sheet exists.
void ContentView::presentNewCollection()
{
    if (!m_viewState->showNewCollection() || m_newCollection)
        return;
    // Every presentation starts with an empty form.
    m_newCollection = new NewCollectionSheet(m_model.get(), this);
    m_newCollection->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_newCollection, &QDialog::finished, this, [this] {
        // The pointer goes before the flag: once the flag is reset, a new request can come in, and
        // it would be dropped if the old sheet still seemed to be up.
        m_newCollection = nullptr;
        m_viewState->setShowNewCollection(false);
    });
    m_newCollection->open();
}

// -- New sites --

void ContentView::presentNewSite()
{
    // No flag in the view state stands behind this sheet, so the pointer alone tells whether one
    // is up; a second request brings it to the front with its entries kept.
    if (m_newSite) {
        m_newSite->raise();
        return;
    }
    // Every showing starts with a new creator and an empty form.
    m_newSite = new NewSiteSheet(m_model, this);
    m_newSite->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_newSite, &QDialog::finished, this, [this] { m_newSite = nullptr; });
    m_newSite->open();
}

FirstCommitSheet *ContentView::setupCommitSheet() const
{
    return m_setupCommit;
}

void ContentView::presentSetupCommit()
{
    // Both the message and the root are dereferenced below, so a request without a pending set-up
    // commit or without an open site ends here.
    const std::optional<QString> &message = m_model->setupCommit();
    if (!message || !m_model->root())
        return;
    if (m_setupCommit) {
        m_setupCommit->raise();
        return;
    }
    // The sheet sets Git's name and e-mail and makes the commit the set-up
    // still lacks; "Später" leaves it offered in the status line.
    auto creator = std::make_shared<SiteCreator>();
    creator->setStopToken(m_model->stopToken());
    // The fresh creator knows nothing of the set-up that came before. It is given the open folder
    // and the stored commit message and then shared with the sheet.
    creator->adoptPendingCommit(*m_model->root(), *message);
    m_setupCommit = new FirstCommitSheet(m_model, std::move(creator), window());
    // Closed either way, the sheet goes; the next request makes a new one.
    connect(m_setupCommit, &QDialog::finished, m_setupCommit, &QObject::deleteLater);
    m_setupCommit->open();
}

// ---- Project files and new entries ----

void ContentView::presentNewFile()
{
    // The request is copied out of the view state. Only nullopt means that nothing is asked for;
    // an empty folder path would still open the sheet.
    const std::optional<QString> folder = m_viewState->newFileFolder();
    if (!folder || m_newFile)
        return;
    m_newFile = new NewFileSheet(m_model.get(), *folder, this);
    m_newFile->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_newFile, &QDialog::finished, this, [this] {
        m_newFile = nullptr;
        m_viewState->setNewFileFolder(std::nullopt);
    });
    m_newFile->open();
}

void ContentView::presentRename()
{
    // The sheet keeps the path it was opened with: another path set while it is up opens nothing,
    // and finishing clears whatever request is stored then. That clearing calls this method again,
    // which ends at the check below.
    const std::optional<QString> path = m_viewState->renamePath();
    if (!path || m_rename)
        return;
    m_rename = new RenameSheet(m_model.get(), *path, this);
    m_rename->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_rename, &QDialog::finished, this, [this] {
        m_rename = nullptr;
        m_viewState->setRenamePath(std::nullopt);
    });
    m_rename->open();
}

void ContentView::presentNewEntry()
{
    if (!m_viewState->showNewEntry() || m_newEntry)
        return;
    // The collection of the sidebar selection; with none the sheet has
    // nothing to show.
    const std::optional<QString> collection = m_model->selectedCollection();
    if (!collection) {
        // The request is taken back, so the flag does not stay on with no sheet behind it that
        // could reset it.
        m_viewState->setShowNewEntry(false);
        return;
    }
    m_newEntry = new NewEntrySheet(m_model.get(), *collection, m_viewState->newEntryFolder(), this);
    m_newEntry->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_newEntry, &QDialog::finished, this, [this] {
        m_newEntry = nullptr;
        m_viewState->setShowNewEntry(false);
    });
    m_newEntry->open();
}

// Widens the list for the overview and the page tree by moving room over from the editor, so the
// total stays the same. With a list of 280 and an editor of 700 whose content needs 500, 100 are
// wanted and 200 can be spared, which gives 380 and 600. If only 60 can be spared, the list ends
// at 340.
void ContentView::fitContentColumn()
{
    const std::optional<SidebarItem> &item = m_model->sidebarSelection();
    const bool overview = item && (item->kind == SidebarItem::Kind::CollectionInfo || item->kind == SidebarItem::Kind::Pages);
    // The overview and the page tree: at least 300, ideally 380 wide; the
    // room comes from the editor column.
    m_contentColumn->setMinimumWidth(overview ? 300 : 220);
    // Leaving the overview lowers the minimum again but keeps the current width, so the columns do
    // not jump back when another item is selected.
    if (!overview)
        return;
    QList<int> sizes = m_split->sizes();
    if (sizes.size() < 3 || sizes[1] >= 380)
        return;
    const int wanted = 380 - sizes[1];
    const int spare = std::max(0, sizes[2] - m_detailColumn->minimumSizeHint().width());
    const int taken = std::min(wanted, spare);
    sizes[1] += taken;
    sizes[2] -= taken;
    m_split->setSizes(sizes);
}

// Chooses the page of the stack. A missing root wins over everything, even over a preview that is
// still switched on; the preview needs both its flag and its pane, and the split view is what
// remains.
void ContentView::showRootState()
{
    if (!m_model->root())
        m_stack->setCurrentWidget(m_empty);
    else if (m_showSiteDuvadid && m_duvadidPane)
        m_stack->setCurrentWidget(m_duvadidPane);
    else
        m_stack->setCurrentWidget(m_split);
}

// Tells whether the current selection has anything for the inspector, not whether it is shown:
// inspectorPresented combines this with the user's switch. A Markdown document and a menu give
// true; no entry, a project or collection overview and any other data entry give false.
bool ContentView::inspectorApplies() const
{
    const auto &entry = m_model->selectedEntry();
    if (!entry)
        return false;
    const auto &item = m_model->sidebarSelection();
    if (item && (item->kind == SidebarItem::Kind::Project || item->kind == SidebarItem::Kind::CollectionInfo))
        return false;
    // Markdown documents put their fields here; a menu puts the form of its
    // selected node here; other data entries show their form in the editor
    // column.
    if (!m_model->isDataEntry() && !m_model->isDocumentEntry())
        return true;
    return m_model->treeShape().has_value();
}

QString ContentView::inspectorHelp() const
{
    if (!m_model->selectedEntry())
        return tr("Kein Eintrag gewählt");
    if ((!m_model->isDataEntry() && !m_model->isDocumentEntry()) || m_model->treeShape())
        return tr("Felder ein- oder ausblenden");
    return tr("Die Felder stehen in der Mitte");
}

// Stores the user's wish, which survives selections the inspector does not apply to: after passing
// a data entry without a tree, the next Markdown entry shows the column again if it was on before.
void ContentView::setShowInspector(bool show)
{
    if (show == m_showInspector)
        return;
    m_showInspector = show;
    showInspectorState();
}

// The assistant needs no fitting selection, so its request alone shows the column; the fields need
// the user's switch and an entry they apply to.
bool ContentView::inspectorPresented() const
{
    return m_viewState->showClaude() || (m_showInspector && inspectorApplies());
}

void ContentView::setInspectorPresented(bool shown)
{
    // Over the preview that fills the window the fields cannot be seen:
    // asking for them brings the work view back.
    if (shown && m_showSiteDuvadid && (inspectorApplies() || m_viewState->showClaude()))
        setShowSiteDuvadid(false);
    // This has to run before the assistant's flag is cleared below. With the assistant open over
    // an entry that has no inspector, only that flag lets the wish to close be stored; otherwise
    // the switch would stay on and the fields would come up with the next fitting entry.
    if (inspectorApplies() || m_viewState->showClaude())
        setShowInspector(shown);
    if (!shown)
        m_viewState->setShowClaude(false);
}

// Brings the inspector column in line with the selection, the user's switch and the assistant's
// flag. At most one of the assistant, the node form and the field form is visible, and the choice
// among them is made even while the whole column is hidden.
void ContentView::showInspectorState()
{
    // The assistant panel while it is requested; a menu shows the form of
    // its selected node, every other entry its fields.
    const bool claude = m_viewState->showClaude();
    // The assistant panel is built on its first request and only hidden afterwards, so it keeps
    // its state between showings.
    if (claude && !m_claudePanel) {
        m_claudePanel = new ClaudePanel(m_model.get(), m_inspectorColumn);
        m_inspectorColumn->layout()->addWidget(m_claudePanel);
    }
    if (m_claudePanel)
        m_claudePanel->setVisible(claude);
    const bool menu = m_model->treeShape().has_value();
    m_nodeForm->setVisible(!claude && menu);
    m_fieldForm->setVisible(!claude && !menu);
    // Has to be read before setVisible changes the column, since afterwards a column that just
    // appeared looks the same as one that was there already.
    const bool appears = m_inspectorColumn->isHidden() && inspectorPresented();
    m_inspectorColumn->setVisible(inspectorPresented());
    giveWayToEditor();
    // An inspector that appears gets its room at the split view's next
    // layout; the editor's share is looked at again after it.
    if (appears)
        QMetaObject::invokeMethod(this, &ContentView::giveWayToEditor, Qt::QueuedConnection);
    emit inspectorChanged();
}

void ContentView::takeRequestedAction()
{
    const std::optional<WebsiteAction> action = m_model->requestedAction();
    if (!action)
        return;
    // The request is cleared before it is carried out. The change signal this may send finds
    // nothing to do, and a request made while the action runs is not wiped out afterwards. The
    // copy taken above keeps the action usable.
    m_model->setRequestedAction(std::nullopt);
    perform(*action);
}

// Carries out one action by its kind. The cases that need an open site test for it in the methods
// they call, not here. The kinds handled must match those in canPerform.
void ContentView::perform(const WebsiteAction &action)
{
    switch (action.kind) {
    case WebsiteAction::Kind::openRecent:
        m_model->siteOpening()->launch(this, openRecent(action.path));
        break;
    case WebsiteAction::Kind::openFolder:
        setShowImporter(true);
        break;
    case WebsiteAction::Kind::checkEnvironment:
        // Goes through the preview's request flag, so the menu takes the same way as the error
        // alert: takeEnvironmentRequest leaves the preview first and then shows the check.
        m_model->preview()->setShowEnvironmentRequested(true);
        break;
    case WebsiteAction::Kind::showBackups:
        m_model->backups()->showBackupsInFinder();
        break;
    case WebsiteAction::Kind::siteAccount:
        setShowSiteAccount(true);
        break;
    case WebsiteAction::Kind::build:
        presentBuildSheet();
        break;
    case WebsiteAction::Kind::addIntegration:
        presentIntegrationSheet();
        break;
    case WebsiteAction::Kind::addComponents:
        showComponentTransfer();
        break;
    // -- New sites --
    case WebsiteAction::Kind::newSite:
        presentNewSite();
        break;
    case WebsiteAction::Kind::clone:
        setShowCloneSheet(true);
        break;
    case WebsiteAction::Kind::setup:
        showSetupWizard();
        break;
    case WebsiteAction::Kind::commitSetup:
        presentSetupCommit();
        break;
    default:
        // Not carried out by this window (see canPerform): the menus do not
        // offer these.
        break;
    }
}

// Answers for the kind alone, without regard to whether a site is open or a sheet is up. The
// switch has no default, which lets a compiler warn about a kind that is not listed; perform has
// one and gives no such warning.
bool ContentView::canPerform(WebsiteAction::Kind kind)
{
    using Kind = WebsiteAction::Kind;
    switch (kind) {
    // -- carried out by this window --
    case Kind::openRecent:
    case Kind::openFolder:
    case Kind::showBackups:
    case Kind::siteAccount:
    case Kind::checkEnvironment:
    case Kind::addComponents:
    case Kind::newSite:
    case Kind::clone:
    case Kind::setup:
    case Kind::build:
    case Kind::addIntegration:
    case Kind::commitSetup:
        return true;
    }
    return false;
}

// -- The site's tool commands --

void ContentView::presentBuildSheet()
{
    if (!m_model->root())
        return;
    // A sheet that is still up is raised and not replaced, so a second request does not discard
    // what it shows.
    if (m_buildSheet) {
        m_buildSheet->raise();
        return;
    }
    // Every presentation starts afresh.
    m_buildSheet = new BuildSheet(*m_model, this);
    m_buildSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_buildSheet, &QObject::destroyed, this, [this] { m_buildSheet = nullptr; });
    m_buildSheet->open();
}

// The names are handed to a new sheet only. With one already up it is raised as it is and the
// names given here are dropped; perform passes none.
void ContentView::presentIntegrationSheet(const QStringList &names)
{
    if (!m_model->root())
        return;
    if (m_integrationSheet) {
        m_integrationSheet->raise();
        return;
    }
    m_integrationSheet = new IntegrationSheet(*m_model, names, this);
    m_integrationSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_integrationSheet, &QObject::destroyed, this, [this] { m_integrationSheet = nullptr; });
    m_integrationSheet->open();
}

// Saves before switching sites. The save gives no result here, so the changes are asked for again:
// if some remain, the open site stays and the new path is not opened.
QCoro::Task<> ContentView::openRecent(QString path)
{
    // The coroutine may outlast the window. Its own share of the model and the path taken by value
    // live in its frame, and nothing after the first suspension touches this.
    std::shared_ptr<SiteModel> model = m_model;
    if (model->hasChanges()) {
        co_await model->save();
        // The save reported why it failed; the open site stays.
        if (model->hasChanges())
            co_return;
    }
    co_await model->siteOpening()->open(path);
}

// Keeps the flag and the chooser in step in both directions. The finished handler resets the flag
// however the chooser ended; if it stayed true, the next request would count as no change and open
// nothing.
void ContentView::setShowImporter(bool show)
{
    if (m_showImporter == show)
        return;
    m_showImporter = show;
    emit showImporterChanged();
    if (!show) {
        if (m_importer)
            m_importer->close();
        return;
    }
    // A new chooser each time: the name field of the last one would still
    // hold its path, and what the user types would be added to it.
    if (m_importer)
        m_importer->deleteLater();
    m_importer = new QFileDialog(this, tr("Website-Ordner öffnen"));
    m_importer->setObjectName(QStringLiteral("folderChooser"));
    m_importer->setFileMode(QFileDialog::Directory);
    m_importer->setOption(QFileDialog::ShowDirsOnly);
    m_importer->setAcceptMode(QFileDialog::AcceptOpen);
    m_importer->setLabelText(QFileDialog::Accept, tr("Öffnen"));
    m_importer->setWindowModality(Qt::WindowModal);
    // A folder picked here takes the same way as a recent site, so unsaved changes are saved
    // before the open site is left.
    connect(m_importer, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (!folder.isEmpty())
            m_model->siteOpening()->launch(this, openRecent(folder));
    });
    // The handler uses the chooser it was connected for, because m_importer may point to a newer
    // one by the time an old one finishes.
    QFileDialog *chooser = m_importer;
    connect(m_importer, &QDialog::finished, this, [this, chooser] {
        // The completion list of the name field is a window of its own: it
        // would stay on screen and take the next click.
        for (QLineEdit *field : chooser->findChildren<QLineEdit *>()) {
            if (field->completer() && field->completer()->popup())
                field->completer()->popup()->hide();
        }
        m_showImporter = false;
        emit showImporterChanged();
    });
    m_importer->open();
}

// Shows one message at a time. A message arriving while an alert is up is passed over here and
// picked up by alertErrorMessage, which calls this method again at its end.
void ContentView::presentErrorMessage()
{
    if (m_alertShown || !m_model->errorMessage())
        return;
    m_alertShown = true;
    launch(alertErrorMessage(this, m_model, *m_model->errorMessage()));
}

// Shows one message and then hands over to the next. It is given the view as a QPointer and the
// model as a shared pointer, because either the window or the message may have changed by the time
// the user answers.
QCoro::Task<> ContentView::alertErrorMessage(QPointer<ContentView> view, std::shared_ptr<SiteModel> model,
                                             QString message)
{
    AlertRequest alert;
    alert.title = tr("Hinweis");
    alert.message = message;
    alert.buttons = {AlertRequest::Button{tr("OK")}};
    // A site that could not be prepared: the check shows what is missing
    // and offers its fixes.
    const bool offersCheck = model->preview()->unpreparedSite().has_value();
    // A server that refused the site's access: the way to a new one.
    const bool offersAccess = !offersCheck && model->git()->refusedAccount().has_value();
    // The offers are settled before the alert opens, since they decide its buttons. The
    // environment check wins when both would apply, so the first button has one clear meaning.
    if (offersCheck)
        alert.buttons = {AlertRequest::Button{tr("Umgebung prüfen …")},
                         AlertRequest::Button{tr("OK"), AlertRequest::Role::cancel}};
    else if (offersAccess)
        alert.buttons = {AlertRequest::Button{tr("Zugang eingeben …")},
                         AlertRequest::Button{tr("OK"), AlertRequest::Role::cancel}};
    QCoro::Task<int> asking = DialogPresenter::shared().present(view ? view->window() : nullptr, std::move(alert));
    const int answer = co_await std::move(asking);
    // The first button answers 0, and that is also the lone OK of a plain message, so the offer
    // has to be tested with it. The folder is looked up again because it may have been dealt with
    // while the alert was up.
    if (offersCheck && answer == 0 && model->preview()->unpreparedSite())
        model->preview()->setShowEnvironmentRequested(true);
    if (offersAccess && answer == 0)
        model->git()->enterAccess();
    // The alert clears the message it showed; a newer one comes next.
    if (model->errorMessage() == message)
        model->setErrorMessage(std::nullopt);
    if (!view)
        co_return;
    // The flag must fall before the call below, which would otherwise return at once. The chain
    // ends when the model has no message left.
    view->m_alertShown = false;
    view->presentErrorMessage();
}

void ContentView::presentWorkCopyQuestion()
{
    if (m_workCopyShown || !m_model->backups()->pendingWorkCopy())
        return;
    m_workCopyShown = true;
    m_model->backups()->launch(this, askAboutWorkCopy(this, m_model));
}

// Asks what to do with the old work copy and acts on the answer only if the same site is still
// open. The first button takes the copy into the folder, the second puts it in the trash, and any
// other answer only clears the pending flag and leaves the copy where it is.
QCoro::Task<> ContentView::askAboutWorkCopy(QPointer<ContentView> view, std::shared_ptr<SiteModel> model)
{
    AlertRequest alert;
    alert.title = tr("Alte Arbeitskopie gefunden");
    alert.message = model->backups()->workCopyMessage();
    alert.buttons = {AlertRequest::Button{tr("In den Ordner übernehmen")},
                     AlertRequest::Button{tr("In den Papierkorb"), AlertRequest::Role::destructive},
                     AlertRequest::Button{tr("Später"), AlertRequest::Role::cancel}};
    // Read before the first suspension, so it names the site the question is about and not one
    // opened while it waits for an answer.
    const quint64 site = model->siteIdentity();
    QCoro::Task<int> asking = DialogPresenter::shared().present(view ? view->window() : nullptr, std::move(alert));
    const int answer = co_await std::move(asking);
    // Released before the check of the site. If another site is open by now the coroutine ends
    // there, and a flag still set would block its own question.
    if (view)
        view->m_workCopyShown = false;
    // The question was about the work copy of the site open then.
    if (!model->isOpenSite(site))
        co_return;
    // However the question closed, it is answered for now.
    model->backups()->setPendingWorkCopy(false);
    if (answer == 0 || answer == 1)
        co_await model->backups()->resolveWorkCopy(answer == 0);
}

// Follows the pending conflicts: none closes the sheet, a new set replaces it. The sheet gets its
// own copy of the list when it is created.
void ContentView::presentConflicts()
{
    const auto &conflicts = m_model->git()->pendingConflicts();
    if (!conflicts) {
        if (m_conflictsSheet) {
            // Hidden and deleted, not rejected: reject() means declining, an answer the user has
            // not given here. deleteLater is used because this may run while one of the sheet's
            // own handlers is still on the stack.
            m_conflictsSheet->hide();
            m_conflictsSheet->deleteLater();
            m_conflictsSheet = nullptr;
        }
        return;
    }
    // A new question replaces a sheet still up.
    if (m_conflictsSheet) {
        m_conflictsSheet->hide();
        m_conflictsSheet->deleteLater();
    }
    m_conflictsSheet = new ConflictsSheet(m_model, *conflicts, window());
    m_conflictsSheet->open();
}

// The flag leads and the sheet follows. Setting the current value again does nothing, while a
// change is signalled before the sheet opens or closes.
void ContentView::setShowSiteAccount(bool show)
{
    if (m_showSiteAccount == show)
        return;
    m_showSiteAccount = show;
    emit showSiteAccountChanged();
    if (!show) {
        if (m_siteAccountSheet)
            m_siteAccountSheet->close();
        return;
    }
    // A new sheet each time: it starts from the model's state.
    m_siteAccountSheet = new SiteAccountSheet(m_model, window());
    SiteAccountSheet *sheet = m_siteAccountSheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        if (m_siteAccountSheet == sheet)
            m_siteAccountSheet = nullptr;
        // The flag is still true only if the user closed the sheet. After a call with false it has
        // been reset and reported already, and no second signal is sent.
        if (m_showSiteAccount) {
            m_showSiteAccount = false;
            emit showSiteAccountChanged();
        }
    });
    sheet->open();
}

void ContentView::showComponentTransfer()
{
    if (m_componentTransfer) {
        m_componentTransfer->raise();
        m_componentTransfer->activateWindow();
        return;
    }
    auto *sheet = new ComponentTransferSheet(ComponentTransferSheet::Direction::intoSite(m_model), {}, window());
    m_componentTransfer = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The captured pointer is only compared, not followed, since the sheet is already being
    // destroyed. The comparison keeps the handler from clearing a pointer to a newer sheet.
    connect(sheet, &QObject::destroyed, this, [this, sheet] {
        if (m_componentTransfer == sheet)
            m_componentTransfer = nullptr;
    });
#ifdef RAVELSUND_HAS_INTEGRATION_SHEET
    // "Integration hinzufügen …": the integration sheet over the transfer
    // sheet, with the missing names; closing it reads the site again.
    sheet->setOpenIntegrationSheet([this, sheet](QStringList names) {
        // A child of the transfer sheet, so it lies over it and goes with it. It is separate from
        // the one presentIntegrationSheet tracks in m_integrationSheet.
        auto *integration = new IntegrationSheet(*m_model, std::move(names), sheet);
        integration->setAttribute(Qt::WA_DeleteOnClose);
        connect(integration, &QDialog::finished, sheet, &ComponentTransferSheet::integrationSheetClosed);
        integration->open();
    });
#endif
    sheet->open();
}

// ---- Cloning a site ----

void ContentView::setUpCloning()
{
    // A fresh clone installs its dependencies only when the user agrees.
    m_model->cloning()->setCloneInstallConsent([window = QPointer<ContentView>(this)](QString command) -> QCoro::Task<bool> {
        // The model keeps this callback and may outlive the window. With no window left to ask in,
        // the answer is no and nothing is installed.
        if (!window)
            co_return false;
        auto asked = window->askInstallConsent(command);
        const bool agreed = co_await asked;
        co_return agreed;
    });
}

// Works like setShowSiteAccount: the finished handler deletes the sheet, forgets it if it is still
// the current one, and reports the flag only when the user closed it.
void ContentView::setShowCloneSheet(bool show)
{
    if (m_showCloneSheet == show)
        return;
    m_showCloneSheet = show;
    emit showCloneSheetChanged();
    if (!show) {
        if (m_cloneSheet)
            m_cloneSheet->close();
        return;
    }
    // A new sheet each time: the fields it keeps for itself start afresh.
    m_cloneSheet = new CloneSheet(m_model, window());
    CloneSheet *sheet = m_cloneSheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        if (m_cloneSheet == sheet)
            m_cloneSheet = nullptr;
        if (m_showCloneSheet) {
            m_showCloneSheet = false;
            emit showCloneSheetChanged();
        }
    });
    sheet->open();
}

SetupWizard *ContentView::setupWizard() const
{
    return m_setupWizard.data();
}

void ContentView::showSetupWizard()
{
    if (m_setupWizard) {
        m_setupWizard->raise();
        return;
    }
    // Cloning is the clone sheet's: it opens once the wizard has gone.
    QPointer<ContentView> view(this);
    auto onClone = [view] {
        // A timer of zero runs the clone request from the event loop, after the wizard's own
        // handler has returned. The view is checked again inside, because the window can close in
        // between.
        QTimer::singleShot(0, view, [view] {
            if (view)
                view->perform(WebsiteAction::of(WebsiteAction::Kind::clone));
        });
    };
    // New sites come from the site creator; its folder default is the new-site sheet's.
    std::unique_ptr<SiteCreation> creator = std::make_unique<SiteCreatorCreation>(m_model->stopToken());
    const QString defaultParent = NewSiteSheet::defaultParent();
    m_setupWizard = new SetupWizard(m_model, onClone, std::move(creator), defaultParent, window());
    SetupWizard *wizard = m_setupWizard;
    connect(wizard, &QDialog::finished, wizard, &QObject::deleteLater);
    wizard->open();
}

// Keeps one sheet per request, told apart by id. The same request signalled again leaves the sheet
// and what was typed in it alone; a different one replaces the sheet; none removes it.
void ContentView::presentGitAccess()
{
    const std::optional<AccessRequest> &request = m_model->git()->pendingAccess();
    if (m_gitAccessSheet && (!request || request->id != m_gitAccessSheet->request().id)) {
        GitAccessSheet *old = m_gitAccessSheet;
        m_gitAccessSheet = nullptr;
        // Cut off before hiding, so the finished handler below cannot run for a sheet that is
        // being replaced. That handler would also have deleted it, which is why deleteLater is
        // called here.
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    if (!request || m_gitAccessSheet)
        return;
    m_gitAccessSheet = new GitAccessSheet(m_model, *request, window());
    GitAccessSheet *sheet = m_gitAccessSheet;
    const QUuid id = request->id;
    // Closing the sheet, however, clears the request it answered.
    connect(sheet, &QDialog::finished, this, [this, sheet, id] {
        if (m_gitAccessSheet == sheet)
            m_gitAccessSheet = nullptr;
        sheet->deleteLater();
        // Compared by id, so closing the sheet clears the request it was opened for and not a
        // newer one that has taken its place.
        if (m_model->git()->pendingAccess() && m_model->git()->pendingAccess()->id == id)
            m_model->git()->setPendingAccess(std::nullopt);
    });
    sheet->open();
}

void ContentView::presentBranchChoice()
{
    if (m_branchChoiceShown || !m_model->git()->pendingBranchChoice())
        return;
    m_branchChoiceShown = true;
    launch(askAboutBranch(this, m_model, *m_model->git()->pendingBranchChoice()));
}

// Asks whether the folder should be opened without Git's branch in play. Any answer settles the
// question, but only the choice with the same id is cleared, so one that arrived while the alert
// was up survives.
QCoro::Task<> ContentView::askAboutBranch(QPointer<ContentView> view, std::shared_ptr<SiteModel> model,
                                          BranchChoice choice)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = tr("Website steht auf einem anderen Zweig");
    alert.message = choice.message;
    alert.buttons = {AlertRequest::Button{tr("Nur als Ordner öffnen")},
                     AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    QCoro::Task<int> asking = DialogPresenter::shared().present(view ? view->window() : nullptr, std::move(alert));
    const int answer = co_await std::move(asking);
    // However the alert closed, the question is answered.
    if (model->git()->pendingBranchChoice() && model->git()->pendingBranchChoice()->id == choice.id)
        model->git()->setPendingBranchChoice(std::nullopt);
    if (view)
        view->m_branchChoiceShown = false;
    // Started without naming a window, from the model's opening part alone, so the folder still
    // opens if the view has gone. The folder comes from the choice copied into this coroutine.
    if (answer == 0)
        model->siteOpening()->launch(model->siteOpening()->openAsFolder(choice.folder));
    // Picks up a choice that came in while the alert was up and was passed over because of the
    // flag.
    if (view)
        view->presentBranchChoice();
}

void ContentView::setDeletePath(std::optional<QString> path)
{
    if (m_deletePath == path)
        return;
    // Worked out before the path is replaced. Only the step from no path to a path opens a dialog;
    // clearing the path or exchanging it does not.
    const bool present = !m_deletePath && path;
    m_deletePath = std::move(path);
    emit deletePathChanged();
    if (present)
        presentDeleteConfirmation();
}

QString ContentView::deleteTitle() const
{
    if (!m_deletePath)
        return {};
    return tr("„%1“ löschen?").arg(QFileInfo(*m_deletePath).fileName());
}

QString ContentView::deleteMessage(const QString &path) const
{
    const QString what = m_model->project()->isProjectFolder(path)
        ? tr("Der Ordner mit %1 Dateien wandert in den Papierkorb und lässt sich dort wiederherstellen.")
              .arg(m_model->project()->projectFiles(path).size())
        : tr("Die Datei wandert in den Papierkorb und lässt sich dort wiederherstellen.");
    // A plain folder has no publishing and no history: the file manager's
    // trash is all there is.
    if (m_model->mode() != SiteMode::Git)
        return what;
    return what + QLatin1Char(' ') + tr("Für alle wirksam mit „Veröffentlichen“; danach nur noch über die Git-Historie.");
}

// Requires a path to be set, which setDeletePath ensures before it calls this. Title, message and
// deletion are all built from the path as it is now.
void ContentView::presentDeleteConfirmation()
{
    // The dialog works on the path it opened for.
    const QString path = *m_deletePath;
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = deleteTitle();
    alert.message = deleteMessage(path);
    // Escape and a click on "Abbrechen" keep the item; with the one button
    // alone, Escape would delete.
    alert.buttons = {AlertRequest::Button{tr("In den Papierkorb legen"), AlertRequest::Role::destructive},
                     AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    m_model->project()->launch(this, confirmDelete(this, m_model, std::move(alert), path));
}

// Deletes only after the first button and only while the site that was open when the question came
// up is still open. The view is needed just to clear its path, so a confirmed deletion goes ahead
// even if the window has closed.
QCoro::Task<> ContentView::confirmDelete(QPointer<ContentView> view, std::shared_ptr<SiteModel> model,
                                         AlertRequest alert, QString path)
{
    // The path is the site's open now: nothing of another is deleted.
    const quint64 site = model->siteIdentity();
    QCoro::Task<int> asking = DialogPresenter::shared().present(view ? view->window() : nullptr, std::move(alert));
    const int answer = co_await std::move(asking);
    // Cleared only if it is still the path asked about; another one set in the meantime stays.
    if (view && view->m_deletePath == path)
        view->setDeletePath(std::nullopt);
    if (answer == 0 && model->isOpenSite(site))
        co_await model->project()->deleteProjectItem(path);
}

QString ContentView::purgeMessage() const
{
    const QStringList files = m_model->trash()->purgeDuvadid();
    QString text;
    // The files are named from two upwards, as in "Entfernt werden 2 Dateien: a.md, b.png."; one
    // or none leaves just the general warning. The joined list is filled in last, so a percent
    // sign in a file name is not taken for a placeholder.
    if (files.size() >= 2)
        text = tr("Entfernt werden %1 Dateien: %2.").arg(files.size()).arg(files.join(QStringLiteral(", ")))
            + QStringLiteral("\n\n");
    return text + tr("Das lässt sich in der App nicht rückgängig machen. Wirksam für alle mit „Veröffentlichen“.");
}

QString ContentView::emptyTrashMessage() const
{
    const auto listed = m_model->entries().find(SiteModel::trashCollection());
    // A model without a trash collection in its entries is counted as 0 instead of being looked
    // into.
    const qsizetype count = listed == m_model->entries().end() ? 0 : qsizetype(listed->second.size());
    return tr("%1 Einträge samt Bildern werden endgültig gelöscht. Wirksam für alle mit „Veröffentlichen“.").arg(count);
}

namespace {

// Asks one destructive question; the operation runs only when confirmed.
QCoro::Task<> confirmThen(QPointer<QWidget> window, std::shared_ptr<SiteModel> model, QString title,
                          QString message, QString action, QCoro::Task<> (SiteTrash::*operation)())
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = title;
    alert.message = message;
    alert.buttons = {AlertRequest::Button{action, AlertRequest::Role::destructive},
                     AlertRequest::Button{ContentView::tr("Abbrechen"), AlertRequest::Role::cancel}};
    // Confirmed for the site open now; another opened meanwhile is not
    // touched.
    const quint64 site = model->siteIdentity();
    QCoro::Task<int> asking = DialogPresenter::shared().present(window, std::move(alert));
    const int answer = co_await std::move(asking);
    // Any answer but the destructive button, and any change of site since the question was asked,
    // ends here before the operation has started.
    if (answer != 0 || !model->isOpenSite(site))
        co_return;
    // The operation comes as a pointer to a member function because a QCoro task starts running as
    // soon as it is called. A finished task passed in as an argument would have begun before the
    // question was even shown.
    QCoro::Task<> running = (model->trash()->*operation)();
    co_await std::move(running);
}

} // namespace

void ContentView::confirmPurge()
{
    // The message is put together now, before the alert opens, so it names the files as they stand
    // at the time of asking.
    m_model->trash()->launch(this, confirmThen(window(), m_model, tr("Endgültig löschen?"), purgeMessage(),
                                               tr("Endgültig löschen"), &SiteTrash::purgeSelectedEntry));
}

void ContentView::confirmEmptyTrash()
{
    m_model->trash()->launch(this, confirmThen(window(), m_model, tr("Papierkorb leeren?"), emptyTrashMessage(),
                                               tr("Alle endgültig löschen"), &SiteTrash::emptyTrash));
}

// Ties a task to this window through the model; work that belongs to one of the model's parts is
// started through that part's own launch instead.
void ContentView::launch(QCoro::Task<> task)
{
    m_model->launch(this, std::move(task));
}

// ---- Live preview and environment check ----

void ContentView::setUpDuvadid()
{
    // Goes to the top of the column, above the sidebar view added earlier. The cast holds because
    // column() gives each column a QVBoxLayout.
    m_healthButton = new HealthButton(m_model, m_sidebarColumn);
    static_cast<QVBoxLayout *>(m_sidebarColumn->layout())->insertWidget(0, m_healthButton);
    connect(m_healthButton, &QPushButton::clicked, this, [this] {
        // The row stands for the window's own site: a check left on a folder
        // that could not be opened here goes back to it.
        if (!m_showHealth && m_model->preview()->unpreparedSite() && m_model->root() && !m_model->preview()->environment()->fixing()) {
            // Cleared before the check starts. The change signal then finds no folder and starts
            // nothing, so the run on the root is the one that counts. A fix in progress for the
            // other folder is not disturbed, which the condition above sees to.
            m_model->preview()->setUnpreparedSite(std::nullopt);
            m_model->preview()->launch(this, m_model->preview()->environment()->run(*m_model->root()));
        }
        setShowHealth(!m_showHealth);
    });
    connect(m_model->preview(), &SitePreview::showEnvironmentRequestedChanged, this, &ContentView::takeEnvironmentRequest);
    // The window checks its site whenever the folder changes.
    connect(m_model.get(), &SiteModel::rootChanged, this, [this] {
        // Every newly opened root is checked anew. When the site is closed, the preview is
        // switched off, since it cannot be shown without a root.
        if (const std::optional<QString> root = m_model->root())
            m_model->preview()->launch(this, m_model->preview()->environment()->run(*root));
        else
            setShowSiteDuvadid(false);
    });
    // A site may be open already when the window is built; rootChanged will not come for it, so
    // its check is started here.
    if (const std::optional<QString> root = m_model->root())
        m_model->preview()->launch(this, m_model->preview()->environment()->run(*root));
    // A folder that could not be prepared is checked in the site's place.
    connect(m_model->preview(), &SitePreview::unpreparedSiteChanged, this, [this] {
        if (const std::optional<QString> folder = m_model->preview()->unpreparedSite())
            m_model->preview()->launch(this, m_model->preview()->environment()->run(*folder));
    });
    m_model->preview()->duvadid()->setInstallConsent(
        [window = QPointer<ContentView>(this)](QString command) -> QCoro::Task<bool> {
            if (!window)
                co_return false;
            auto asked = window->askInstallConsent(command);
            const bool agreed = co_await asked;
            co_return agreed;
        });
}

// Shows the command and asks before it is run. Only "Installieren" gives true; closing the alert
// in any other way counts as a refusal. The window is looked up before the first suspension and
// this is not used after it, so the view may close while the question is up.
QCoro::Task<bool> ContentView::askInstallConsent(QString command)
{
    AlertRequest request;
    request.style = AlertRequest::Style::warning;
    request.title = tr("Abhängigkeiten installieren?");
    request.message = EnvironmentRow::installWarning(command);
    request.buttons = {{tr("Installieren"), AlertRequest::Role::normal}, {tr("Abbrechen"), AlertRequest::Role::cancel}};
    auto presented = DialogPresenter::shared().present(window(), request);
    const int answer = co_await presented;
    co_return answer == 0;
}

// A request to show the preview without an open site is turned into hiding it. The pane exists
// only while it is shown: it is created each time and removed and deleted afterwards.
void ContentView::setShowSiteDuvadid(bool show)
{
    show = show && m_model->root().has_value();
    if (m_showSiteDuvadid == show)
        return;
    m_showSiteDuvadid = show;
    if (show) {
        m_duvadidPane = new SiteDuvadidPane(m_model, this);
        m_stack->addWidget(m_duvadidPane);
    } else if (m_duvadidPane) {
        m_stack->removeWidget(m_duvadidPane);
        m_duvadidPane->deleteLater();
        m_duvadidPane = nullptr;
    }
    // Has to follow the creation or removal of the pane, because showRootState chooses the page by
    // both the flag and the pane.
    showRootState();
    emit showSiteDuvadidChanged();
}

// Opens or closes the check's popover; without a checked folder a request to open counts as
// closing. The flag is set before the popover is touched, so a closed signal sent while it is
// being hidden calls back into this method and ends at the comparison.
void ContentView::setShowHealth(bool show)
{
    show = show && m_model->preview()->checkedFolder().has_value();
    if (m_showHealth == show)
        return;
    m_showHealth = show;
    // Keeps the button in step when the popover closes by itself or is opened from elsewhere.
    // Setting it in code sends no clicked signal, so the handler that toggles the check does not
    // run.
    m_healthButton->setChecked(show);
    if (show) {
        if (!m_siteCheckPopover) {
            m_siteCheckPopover = new SiteCheckPopover(m_model, this);
            connect(m_siteCheckPopover, &SiteCheckPopover::closed, this, [this] { setShowHealth(false); });
        }
        // Beside the button, towards the content; without an open site
        // (a folder that could not be prepared) over the window's middle.
        // Either way wholly on the window's screen.
        if (m_healthButton->isVisible()) {
            m_siteCheckPopover->placeAt(m_healthButton->mapToGlobal(QPoint(m_healthButton->width() + 4, 0)));
        } else {
            // Centres the panel by its fixed width and an assumed height of 380: with the window's
            // middle at y = 450, its top is placed at 450 - 190 = 260.
            const QRect frame(mapToGlobal(QPoint(0, 0)), size());
            m_siteCheckPopover->placeAt(frame.center() - QPoint(SiteCheckPopover::panelWidth / 2, 380 / 2));
        }
        m_siteCheckPopover->show();
    } else if (m_siteCheckPopover) {
        m_siteCheckPopover->hide();
        // With a site open, the check goes back to it once no fix runs for
        // the folder that could not be prepared.
        if (m_model->preview()->unpreparedSite() && m_model->root() && !m_model->preview()->environment()->fixing()) {
            m_model->preview()->setUnpreparedSite(std::nullopt);
            m_model->preview()->launch(this, m_model->preview()->environment()->run(*m_model->root()));
        }
    }
    emit showHealthChanged();
}

void ContentView::takeEnvironmentRequest()
{
    if (!m_model->preview()->showEnvironmentRequested())
        return;
    // Comes first because setShowHealth places the popover by whether the health button is
    // visible, and the button sits in the split view that the preview covers. The request is then
    // reset before the check is shown, so the same request can be made again later.
    setShowSiteDuvadid(false);
    m_model->preview()->setShowEnvironmentRequested(false);
    setShowHealth(true);
}

} // namespace Ravelsund
