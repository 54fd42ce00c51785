#pragma once

#include "Model/WebsiteAction.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QFileDialog;
class QSplitter;
class QStackedLayout;

namespace Ravelsund {

struct AlertRequest;
struct BranchChoice;
class ClaudePanel;
class BuildSheet;
class ComponentTransferSheet;
class ConflictsSheet;
class IntegrationSheet;
class HealthButton;
class SiteCheckPopover;
class SiteDuvadidPane;
class GitAccessSheet;
class SiteAccountSheet;
class CloneSheet;
class SetupWizard;
class PublishSheets;
class EditorColumn;
class NewCollectionSheet;
class NewEntrySheet;
class NewFileSheet;
class NewSiteSheet;
class FirstCommitSheet;
class RenameSheet;
class FieldForm;
class NodeForm;
class EntryLoadingIndicator;
class OpeningOverlay;
class SiteModel;
class WindowViewState;

// The content of one main window: the empty state while no site is open,
// else the columns of the site (sidebar, list, editor); over everything the
// opening overlay; and the window's own dialogs: the folder chooser and the
// alert "Hinweis". Keeps only view state; the site lives in the model.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    explicit ContentView(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);
    ~ContentView() override;

    SiteModel &model() const { return *m_model; }

    // Carries out a Website command in this window.
    void perform(const WebsiteAction &action);
    // Whether this build carries out a Website command; the menus offer only
    // these.
    static bool canPerform(WebsiteAction::Kind kind);

    // The folder chooser of "Ordner öffnen …" is shown.
    bool showImporter() const { return m_showImporter; }
    void setShowImporter(bool show);

    // The three columns of an open site.
    QWidget *sidebarColumn() const { return m_sidebarColumn; }
    QWidget *contentColumn() const { return m_contentColumn; }
    QWidget *detailColumn() const { return m_detailColumn; }
    // The editor column inside the detail column.
    EditorColumn *editorColumn() const { return m_editorColumn; }
    // The inspector: the field form of the selected entry, shown while the
    // user wants it and the selection has fields of its own there.
    QWidget *inspectorColumn() const { return m_inspectorColumn; }
    bool inspectorApplies() const;
    // The inspector is shown: the assistant panel is requested, or the user
    // wants the inspector and it applies. Writing it follows the user's
    // closing or opening of the inspector: closing also ends the request
    // for the assistant panel.
    bool inspectorPresented() const;
    void setInspectorPresented(bool shown);
    // The assistant panel, once it was requested.
    ClaudePanel *claudePanel() const { return m_claudePanel; }
    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);
    // The help text of the toolbar button "Felder".
    QString inspectorHelp() const;
    QSplitter *splitView() const { return m_split; }
    // Publishing: the sheets of a publication.
    PublishSheets *publishSheets() const { return m_publishSheets; }
    // What rows, buttons and context menus ask the window to present.
    WindowViewState *viewState() const { return m_viewState; }
    OpeningOverlay *openingOverlay() const { return m_overlay; }
    EntryLoadingIndicator *entryLoadingIndicator() const { return m_loadingIndicator; }
    QFileDialog *folderChooser() const { return m_importer; }
    // The new-collection sheet while it is shown.
    NewCollectionSheet *newCollectionSheet() const { return m_newCollection; }
    // ---- Project files and new entries: their sheets while shown ----
    NewFileSheet *newFileSheet() const { return m_newFile; }
    RenameSheet *renameSheet() const { return m_rename; }
    NewEntrySheet *newEntrySheet() const { return m_newEntry; }

    // The project item whose deletion is being confirmed; a value presents
    // the confirmation, which clears it when it closes.
    const std::optional<QString> &deletePath() const { return m_deletePath; }
    void setDeletePath(std::optional<QString> path);
    QString deleteTitle() const;
    QString deleteMessage(const QString &path) const;

    // The confirmations of the trash buttons: deleting the selected trash
    // entry for good, and emptying the trash.
    void confirmPurge();
    void confirmEmptyTrash();
    QString purgeMessage() const;
    QString emptyTrashMessage() const;

    // The width the editor column never goes below, and the width the side
    // columns give way to (down to their own minimums) before the editor
    // column gets narrower.
    static constexpr int editorMinimumWidth = 320;
    static constexpr int editorComfortableWidth = 480;
    static constexpr int sidebarIdealWidth = 220;
    static constexpr int listIdealWidth = 280;
    static constexpr int inspectorIdealWidth = 320;

    // ---- Live preview and environment check ----
    // The preview fills the window in place of the columns (toolbar
    // "Vorschau"); the pane is made when it turns on and goes when it turns
    // off.
    bool showSiteDuvadid() const { return m_showSiteDuvadid; }
    void setShowSiteDuvadid(bool show);
    SiteDuvadidPane *duvadidPane() const { return m_duvadidPane; }
    // The site check's popover at the sidebar's health button.
    bool showHealth() const { return m_showHealth; }
    void setShowHealth(bool show);
    HealthButton *healthButton() const { return m_healthButton; }
    SiteCheckPopover *siteCheckPopover() const { return m_siteCheckPopover; }

    // -- Server access and the site's account --
    // The sheet that chooses the open site's account is shown.
    bool showSiteAccount() const { return m_showSiteAccount; }
    void setShowSiteAccount(bool show);
    SiteAccountSheet *siteAccountSheet() const { return m_siteAccountSheet; }

    // ---- Components: "Komponenten hinzufügen …" ----
    // Opens the transfer sheet from the library into this window's site
    // (raised when it is open already).
    void showComponentTransfer();
    ComponentTransferSheet *componentTransferSheet() const { return m_componentTransfer; }
    // The setup wizard, while it is shown.
    void showSetupWizard();
    SetupWizard *setupWizard() const;
    // The sheet shown while the model waits for access to the site's server.
    GitAccessSheet *gitAccessSheet() const { return m_gitAccessSheet; }
    // -- New sites --
    // The new-site sheet while it is shown.
    NewSiteSheet *newSiteSheet() const { return m_newSite; }
    // The sheet for the set-up commit a new site lacks, while it is shown.
    FirstCommitSheet *setupCommitSheet() const;

    // -- Cloning a site --
    // The clone sheet is shown (a new one each time).
    bool showCloneSheet() const { return m_showCloneSheet; }
    void setShowCloneSheet(bool show);
    CloneSheet *cloneSheet() const { return m_cloneSheet; }

    // -- The site's tool commands: building and adding integrations --
    // The sheets while they are shown; presenting raises a shown one.
    void presentBuildSheet();
    // Opens the integration sheet with names in its field (none from the
    // Website menu).
    void presentIntegrationSheet(const QStringList &names = {});
    BuildSheet *buildSheet() const { return m_buildSheet; }
    IntegrationSheet *integrationSheet() const { return m_integrationSheet; }

signals:
    void showSiteDuvadidChanged();
    void showHealthChanged();
    void showSiteAccountChanged();
    void showCloneSheetChanged();
    void showImporterChanged();
    void inspectorChanged();
    void deletePathChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The columns' starting widths, once the split view has its real
    // width: the side columns at their ideal widths, the editor the rest.
    void applyStartingWidths();
    // Narrows the side columns, the inspector first, while the editor
    // column is narrower than comfortable.
    void giveWayToEditor();
    void showRootState();
    void showInspectorState();
    void takeRequestedAction();
    void presentErrorMessage();
    // Runs work for this window; its failure becomes the model's message.
    void launch(QCoro::Task<> task);
    // Opens another site once the open entry's edits are saved; nothing
    // when they cannot be.
    QCoro::Task<> openRecent(QString path);
    void presentWorkCopyQuestion();
    static QCoro::Task<> alertErrorMessage(QPointer<ContentView> view, std::shared_ptr<SiteModel> model,
                                           QString message);
    static QCoro::Task<> askAboutWorkCopy(QPointer<ContentView> view, std::shared_ptr<SiteModel> model);
    static QCoro::Task<> confirmDelete(QPointer<ContentView> view, std::shared_ptr<SiteModel> model,
                                       AlertRequest alert, QString path);
    // Git mode: the conflicts sheet while the model waits for decisions,
    // and the question when the site stands on another branch.
    void presentConflicts();
    void presentBranchChoice();
    static QCoro::Task<> askAboutBranch(QPointer<ContentView> view, std::shared_ptr<SiteModel> model,
                                        BranchChoice choice);
    void presentDeleteConfirmation();
    void presentNewCollection();
    // ---- Project files and new entries ----
    void presentNewFile();
    void presentRename();
    void presentNewEntry();
    // A collection's overview asks the middle column for more room.
    void fitContentColumn();

    std::shared_ptr<SiteModel> m_model;
    WindowViewState *m_viewState;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QSplitter *m_split;
    bool m_startingWidthsApplied = false;
    QWidget *m_sidebarColumn;
    QWidget *m_contentColumn;
    QWidget *m_detailColumn;
    EditorColumn *m_editorColumn;
    QWidget *m_inspectorColumn;
    FieldForm *m_fieldForm;
    NodeForm *m_nodeForm;
    ClaudePanel *m_claudePanel = nullptr;
    bool m_showInspector = true;
    OpeningOverlay *m_overlay;
    EntryLoadingIndicator *m_loadingIndicator;
    QFileDialog *m_importer = nullptr;
    bool m_showImporter = false;
    bool m_alertShown = false;
    bool m_workCopyShown = false;
    ConflictsSheet *m_conflictsSheet = nullptr;
    // Publishing
    PublishSheets *m_publishSheets = nullptr;
    bool m_branchChoiceShown = false;
    std::optional<QString> m_deletePath;
    NewCollectionSheet *m_newCollection = nullptr;

    // ---- Live preview and environment check ----
    void setUpDuvadid();
    void takeEnvironmentRequest();
    QCoro::Task<bool> askInstallConsent(QString command);
    bool m_showSiteDuvadid = false;
    SiteDuvadidPane *m_duvadidPane = nullptr;
    bool m_showHealth = false;
    HealthButton *m_healthButton = nullptr;
    SiteCheckPopover *m_siteCheckPopover = nullptr;
    // ---- Project files and new entries ----
    NewFileSheet *m_newFile = nullptr;
    RenameSheet *m_rename = nullptr;
    NewEntrySheet *m_newEntry = nullptr;
    // -- Server access and the site's account --
    void presentGitAccess();
    bool m_showSiteAccount = false;
    SiteAccountSheet *m_siteAccountSheet = nullptr;
    ComponentTransferSheet *m_componentTransfer = nullptr;
    QPointer<SetupWizard> m_setupWizard;
    GitAccessSheet *m_gitAccessSheet = nullptr;
    // -- The site's tool commands --
    BuildSheet *m_buildSheet = nullptr;
    IntegrationSheet *m_integrationSheet = nullptr;
    // -- New sites --
    void presentNewSite();
    void presentSetupCommit();
    QPointer<FirstCommitSheet> m_setupCommit;
    NewSiteSheet *m_newSite = nullptr;
    // -- Cloning a site --
    void setUpCloning();
    bool m_showCloneSheet = false;
    CloneSheet *m_cloneSheet = nullptr;
};

} // namespace Ravelsund
