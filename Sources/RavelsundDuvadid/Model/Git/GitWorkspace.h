#pragma once

#include "Foundation/WriteEqual.h"
#include "Git/DraftStatus.h"
#include "Git/FileChange.h"
#include "Git/GitCredentialChain.h"
#include "Hosting/BuildStatus.h"
#include "Hosting/GitHubDeviceFlow.h"
#include "Merge/MergeChoice.h"
#include "Model/Git/AccessRequest.h"
#include "Model/Git/BranchChoice.h"
#include "Model/Git/BuildPhase.h"
#include "Model/Git/GitSite.h"
#include "Model/SitePart.h"
#include "Sync/MergeConflict.h"
#include "Sync/PublishProblem.h"
#include "Sync/SiteRepository.h"
#include "Sync/SyncReport.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QTimer;

namespace Ravelsund {

class BuildStatusSource;
class SiteModel;

// The Git side of a window: the open site's repository and its credentials,
// the draft state, the window's own commits as one repository job, the
// background synchronisation and its conflicts, publishing with its problems
// and the build watch, and the GitHub accounts signed in on this computer.
// The window's model owns it and coordinates it with the site, its entries
// and the open document; views of the Git side take it from the model
// (SiteModel::git()).
class GitWorkspace : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit GitWorkspace(SiteModel &model);
    ~GitWorkspace() override;

    using CredentialSource = GitCredentialChain::Source;

    // The open Git site, replaced whole when another site opens (an empty
    // one outside Git mode); every change is announced by the signal of the
    // value that changed.
    const GitSite &gitSite() const { return m_open; }
    void replaceSite(GitSite site);

    // The open Git site's repository; none outside Git mode.
    const std::shared_ptr<SiteRepository> &site() const { return m_open.repository; }
    void setSite(std::shared_ptr<SiteRepository> value) { writeEqual(m_open.repository, std::move(value), &GitWorkspace::siteChanged); }
    const std::shared_ptr<GitCredentialChain> &credentialChain() const { return m_open.credentialChain; }
    void setCredentialChain(std::shared_ptr<GitCredentialChain> value) { writeEqual(m_open.credentialChain, std::move(value), &GitWorkspace::credentialChainChanged); }
    // Paths already changed by someone else when the site opened.
    const QSet<QString> &foreignChanges() const { return m_open.foreignChanges; }
    void setForeignChanges(QSet<QString> value) { writeEqual(m_open.foreignChanges, std::move(value), &GitWorkspace::foreignChangesChanged); }
    const std::optional<DraftStatus> &draftStatus() const { return m_open.draftStatus; }
    void setDraftStatus(std::optional<DraftStatus> value) { writeEqual(m_open.draftStatus, std::move(value), &GitWorkspace::draftStatusChanged); }
    // The draft summary of the status bar.
    const QString &gitInfo() const { return m_open.gitInfo; }
    void setGitInfo(QString value) { writeEqual(m_open.gitInfo, std::move(value), &GitWorkspace::gitInfoChanged); }
    // The scheduled background synchronisation: one single-shot timer.
    QTimer *draftSyncTask() const { return m_draftSyncTask; }
    // Conflicts waiting for the user; the conflicts sheet is up while set.
    const std::optional<std::vector<MergeConflict>> &pendingConflicts() const { return m_pendingConflicts; }
    void setPendingConflicts(std::optional<std::vector<MergeConflict>> value) { writeEqual(m_pendingConflicts, std::move(value), &GitWorkspace::pendingConflictsChanged); }
    // The origin address of the open Git site, without password.
    const std::optional<QString> &siteOrigin() const { return m_open.origin; }
    void setSiteOrigin(std::optional<QString> value) { writeEqual(m_open.origin, std::move(value), &GitWorkspace::siteOriginChanged); }
    const std::optional<QString> &siteAccount() const { return m_open.account; }
    void setSiteAccountName(std::optional<QString> value) { writeEqual(m_open.account, std::move(value), &GitWorkspace::siteAccountChanged); }
    const std::optional<CredentialSource> &siteAccountSource() const { return m_open.accountSource; }
    void setSiteAccountSource(std::optional<CredentialSource> value) { writeEqual(m_open.accountSource, std::move(value), &GitWorkspace::siteAccountSourceChanged); }
    const std::optional<AccessRequest> &pendingAccess() const { return m_pendingAccess; }
    void setPendingAccess(std::optional<AccessRequest> value) { writeEqual(m_pendingAccess, std::move(value), &GitWorkspace::pendingAccessChanged); }
    const std::optional<BranchChoice> &pendingBranchChoice() const { return m_pendingBranchChoice; }
    void setPendingBranchChoice(std::optional<BranchChoice> value) { writeEqual(m_pendingBranchChoice, std::move(value), &GitWorkspace::pendingBranchChoiceChanged); }
    // The hosting service's build status of the open site; none when unknown.
    const std::shared_ptr<const BuildStatusSource> &buildClient() const { return m_open.buildClient; }
    void setBuildClient(std::shared_ptr<const BuildStatusSource> value) { writeEqual(m_open.buildClient, std::move(value), &GitWorkspace::buildClientChanged); }
    // The window's GitHub device flow (plain).
    const GitHubDeviceFlow &gitHub() const { return *m_gitHub; }
    void setGitHub(GitHubDeviceFlow value);
    const std::optional<QString> &gitHubLogin() const { return m_gitHubLogin; }
    void setGitHubLogin(std::optional<QString> value) { writeEqual(m_gitHubLogin, std::move(value), &GitWorkspace::gitHubLoginChanged); }
    const QStringList &gitHubAccounts() const { return m_gitHubAccounts; }
    void setGitHubAccounts(QStringList value) { writeEqual(m_gitHubAccounts, std::move(value), &GitWorkspace::gitHubAccountsChanged); }
    const std::optional<GitHubDeviceFlow::Code> &gitHubCode() const { return m_gitHubCode; }
    void setGitHubCode(std::optional<GitHubDeviceFlow::Code> value) { writeEqual(m_gitHubCode, std::move(value), &GitWorkspace::gitHubCodeChanged); }
    // The running (or last) sign-in; request_stop cancels it (plain).
    std::optional<std::stop_source> &signInTask() { return m_signInTask; }
    // Site files the window wrote, for its own commit.
    const QSet<QString> &ownWrites() const { return m_open.ownWrites; }
    void setOwnWrites(QSet<QString> value) { writeEqual(m_open.ownWrites, std::move(value), &GitWorkspace::ownWritesChanged); }
    // The commit author of the open Git site, shown in the window title.
    const QString &authorName() const { return m_open.authorName; }
    void setAuthorName(QString value) { writeEqual(m_open.authorName, std::move(value), &GitWorkspace::authorNameChanged); }
    // The site files of the draft that are not published.
    const QSet<QString> &unpublished() const { return m_open.unpublished; }
    void setUnpublished(QSet<QString> value) { writeEqual(m_open.unpublished, std::move(value), &GitWorkspace::unpublishedChanged); }
    // The account whose access the server refused; while set, the site's
    // transfers wait for a new access (see GitSite).
    const std::optional<QString> &refusedAccount() const { return m_open.refusedAccount; }
    void setRefusedAccount(std::optional<QString> value) { writeEqual(m_open.refusedAccount, std::move(value), &GitWorkspace::refusedAccountChanged); }
    // "Zugang eingeben …": the access sheet for this site and the refused
    // account, which stores the new access and opens the site again.
    void enterAccess();
    // The status line while the transfers wait for a new access, and the
    // alert's words for it.
    static QString accessHeldStatus();
    static QString accessHeldAdvice(const QString &account);

    // -- Own commits and synchronisation (GitWorkspace+State.cpp) --
    struct MergeFiles
    {
        QSet<QString> data;
        QSet<QString> documents;
    };
    // Commits the window's own writes, reads the draft status, reloads the
    // lists (unless the caller just renewed them) and updates gitInfo.
    QCoro::Task<> refreshGitState(bool reloadLists = true);
    QCoro::Task<bool> commitOwnChanges();
    MergeFiles mergeFiles() const;
    void scheduleDraftSync(std::chrono::milliseconds delay);
    QCoro::Task<> syncDraft(bool quiet);
    // The conflicts sheet's answer: the choices, or none to decline.
    void answer(std::optional<MergeAnswers> choices);
    // The delays of the background synchronisation (tests shorten them).
    struct SyncDelays
    {
        std::chrono::milliseconds afterCommit{2000};
        std::chrono::milliseconds retry{5000};
    };
    void setSyncDelays(SyncDelays delays) { m_syncDelays = delays; }
    // The window goes: an open conflict question ends as cancelled and no
    // synchronisation starts any more.
    void windowClosed();

    // -- Advice on Git failures (GitWorkspace+Advice.cpp) --
    static QString explain(const std::exception &error);
    static QString explain(std::exception_ptr error);
    QCoro::Task<QString> explainUpload(std::exception_ptr error);

    // -- GitHub accounts (GitWorkspace+GitHub.cpp) --
    using SignedIn = std::function<QCoro::Task<>(QString login)>;
    void signInToGitHub(SignedIn then = {});
    // Takes the login's token out of the keychain (and out of the user's Git
    // helper when it holds the same) and the login out of the list.
    QCoro::Task<> signOutOfGitHub(std::optional<QString> login = std::nullopt);
    QCoro::Task<std::optional<GitHubDeviceFlow::Token>> gitHubToken(std::optional<QString> login = std::nullopt);
    QCoro::Task<> setSiteAccount(std::optional<QString> account);
    // The signed-in logins are read from the keychain off the GUI thread
    // when the model is made; this ends once they are known.
    QCoro::Task<> gitHubAccountsRead();
    static void rememberGitHubAccount(const QString &login, qint64 id);
    static QString gitHubNoreplyEmail(const QString &login);
    // How the device flow waits between polls (tests wait less).
    void setDeviceFlowSleeper(GitHubDeviceFlow::Sleeper sleeper) { m_deviceFlowSleeper = std::move(sleeper); }

signals:
    void siteChanged();
    void credentialChainChanged();
    void foreignChangesChanged();
    void draftStatusChanged();
    void gitInfoChanged();
    void pendingConflictsChanged();
    void siteOriginChanged();
    void siteAccountChanged();
    void siteAccountSourceChanged();
    void pendingAccessChanged();
    void pendingBranchChoiceChanged();
    void buildClientChanged();
    void gitHubLoginChanged();
    void gitHubAccountsChanged();
    void gitHubCodeChanged();
    void ownWritesChanged();
    void authorNameChanged();
    void unpublishedChanged();
    void refusedAccountChanged();

private:
    QCoro::Task<std::optional<MergeAnswers>> askAll(std::vector<MergeConflict> conflicts);
    SiteRepository::DecideAll decideAllQuestion();
    // Whether the site's transfers wait for a new access; then the status
    // line says so and, when the person asked for the transfer, the alert
    // offers to enter the access.
    bool holdsForAccess(bool asked);

    GitSite m_open;
    QTimer *m_draftSyncTask = nullptr;
    std::optional<std::vector<MergeConflict>> m_pendingConflicts;
    std::shared_ptr<QPromise<std::optional<MergeAnswers>>> m_conflictAnswer; // plain
    std::optional<AccessRequest> m_pendingAccess;
    std::optional<BranchChoice> m_pendingBranchChoice;
    std::unique_ptr<GitHubDeviceFlow> m_gitHub; // plain
    std::optional<QString> m_gitHubLogin;
    QStringList m_gitHubAccounts;
    std::optional<GitHubDeviceFlow::Code> m_gitHubCode;
    std::optional<std::stop_source> m_signInTask; // plain
    GitHubDeviceFlow::Sleeper m_deviceFlowSleeper; // plain
    SyncDelays m_syncDelays;                        // plain
    QObject *m_questionContext = nullptr;           // plain: goes with the window

    // ==== Publishing: publication, its problems and warnings, the build
    // watch (GitWorkspace+Publishing.cpp, GitWorkspace+Build.cpp) ====
public:
    // The problems that stopped the last publication; the problems sheet is
    // up while set.
    const std::optional<std::vector<PublishProblem>> &publishProblems() const { return m_publishProblems; }
    void setPublishProblems(std::optional<std::vector<PublishProblem>> value) { writeEqual(m_publishProblems, std::move(value), &GitWorkspace::publishProblemsChanged); }
    // The dead menu links found after the last publication; shown by the
    // same sheet, as warnings.
    const std::optional<std::vector<PublishProblem>> &publishWarnings() const { return m_publishWarnings; }
    void setPublishWarnings(std::optional<std::vector<PublishProblem>> value) { writeEqual(m_publishWarnings, std::move(value), &GitWorkspace::publishWarningsChanged); }
    // The running build watch; request_stop ends it (plain).
    const std::optional<std::stop_source> &buildTask() const { return m_buildTask; }
    // The build phase the status bar shows; none: no build line.
    const std::optional<BuildPhase> &buildPhase() const { return m_buildPhase; }
    void setBuildPhase(std::optional<BuildPhase> value) { writeEqual(m_buildPhase, std::move(value), &GitWorkspace::buildPhaseChanged); }
    // The last build status the host reported.
    const std::optional<BuildStatus> &buildStatus() const { return m_buildStatus; }
    void setBuildStatus(std::optional<BuildStatus> value) { writeEqual(m_buildStatus, std::move(value), &GitWorkspace::buildStatusChanged); }

    // Saves, commits, merges with the server, checks what goes live (unless
    // forced) and pushes to the live branch; then follows the build and
    // checks the menus. Outcomes go to status, the sheets and errorMessage.
    QCoro::Task<> publish(bool force);
    // The status line of a publication's report.
    static QString describe(const SyncReport &report);
    // The menu items that lead to no page of the site.
    QCoro::Task<std::vector<PublishProblem>> deadMenuLinks();
    // Opens the entry (or menu item) a problem concerns.
    void reveal(const PublishProblem &problem);

    // Follows the host's build of the published commit (of the live branch,
    // else of HEAD): every 10 s, up to 180 s without a report after a
    // publication, 900 s at most. Returns at once.
    void watchBuild(bool afterPublish);
    // The clock and the sleep of the build watch (tests run them in virtual
    // time). The clock keeps counting while the computer sleeps; the sleep
    // ends early with CancellationError when the token is stopped.
    struct BuildWatchTiming
    {
        std::function<std::chrono::milliseconds()> now;
        std::function<QCoro::Task<>(std::chrono::milliseconds, std::stop_token)> sleep;
        static BuildWatchTiming standard();
    };
    void setBuildWatchTiming(BuildWatchTiming timing) { m_buildWatchTiming = std::move(timing); }

signals:
    void publishProblemsChanged();
    void publishWarningsChanged();
    void buildPhaseChanged();
    void buildStatusChanged();

private:
    void reportBuildFailure(const BuildStatus &status);
    // Ends a running watch and clears its line: it belonged to the site
    // shown before.
    void endBuildWatch();
    static QCoro::Task<> runBuildWatch(QPointer<SiteModel> model, std::shared_ptr<SiteRepository> site,
                                       std::shared_ptr<GitCredentialChain> credentials,
                                       std::shared_ptr<const BuildStatusSource> client, bool afterPublish,
                                       BuildWatchTiming timing, std::stop_token stop);

    std::optional<std::vector<PublishProblem>> m_publishProblems;
    std::optional<std::vector<PublishProblem>> m_publishWarnings;
    std::optional<std::stop_source> m_buildTask; // plain
    std::optional<BuildPhase> m_buildPhase;
    std::optional<BuildStatus> m_buildStatus;
    BuildWatchTiming m_buildWatchTiming = BuildWatchTiming::standard(); // plain

    // ==== The model's calls at the window's start and end ====
public:
    // Reads the signed-in GitHub logins from the keychain's worker.
    void readGitHubAccounts();
    // The window's work is stopped: a running build watch ends.
    void stopBuildWatch()
    {
        if (m_buildTask)
            m_buildTask->request_stop();
    }
    // The window goes: the build watch ends and an open conflict question
    // is let go, its asker ends without an answer.
    void letGo();

private:
    QCoro::Task<> applyStoredGitHubAccounts(std::shared_ptr<QPromise<void>> done);
    QFuture<void> m_gitHubAccountsRead; // plain

    template <class T> void writeEqual(T &slot, T value, void (GitWorkspace::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund
