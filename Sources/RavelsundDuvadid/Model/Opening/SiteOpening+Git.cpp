/*
 * Opens a working copy that has an "origin" as a Git site, and puts the window back when that
 * fails or is cancelled. The opening first settles the commit author and, for http beyond plain
 * http to another computer, the credentials; then it opens the repository, reads its draft status
 * and switches the model over before loading the content. A snapshot taken before the switch lets
 * it be undone, unless the new site is already shown: then the window is left empty. Failures are
 * stored first and sorted by type afterwards, ending as a status line, an error message, a branch
 * choice or a request for access.
 */
#include "Model/Opening/SiteOpening.h"
#include "Model/BusyScope.h"
#include "Model/SiteModel.h"
#include "Model/Document/SiteBackups.h"

#include "Foundation/SettingsChange.h"
#include "Model/Git/GitWorkspace.h"

#include "Git/AsyncKeychain.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/CancellationError.h"
#include "Foundation/GuiQuestion.h"
#include "Foundation/ShellQuote.h"
#include "Git/GitCredentialHelper.h"
#include "Git/GitIdentity.h"
#include "Git/GitRepository.h"
#include "Git/RemoteAddress.h"
#include "Hosting/GitHubBuildStatusClient.h"
#include "Hosting/GiteaAPI.h"
#include "Hosting/GiteaBuildStatusClient.h"
#include "Hosting/HttpExchange.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/StoredAccounts.h"
#include "Hosting/TokenStore.h"
#include "Model/Opening/OpeningCancelled.h"
#include "Tooling/Shell.h"
#include "ProjectModel/RecentSites.h"

#include <QDir>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

// Completes the last-resort commit address.
const QString loopbackHost = QStringLiteral("localhost");

// Makes two spellings of one folder compare equal: "/home/ada/../ada/site/" becomes
// "/home/ada/site". The work is done on the text of the path, so symbolic links are not resolved
// and a link differs from its target.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The user account running the application.
struct UserAccount
{
    QString login;
    // Empty when the account has no GECOS name or no passwd entry; openGit then falls back to the
    // login.
    QString fullName;
};

UserAccount userAccount()
{
    UserAccount account;
    // getpwuid returns null for a user id without an entry, as can happen in a container; both
    // fields then stay empty and the login comes from the environment below. The entry lies in
    // storage the C library reuses, so its strings are copied out at once.
    if (const passwd *entry = getpwuid(getuid())) {
        account.login = QString::fromLocal8Bit(entry->pw_name);
        // The full name is the first comma-separated part of the GECOS field.
        account.fullName = QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0).trimmed();
    }
    if (account.login.isEmpty())
        account.login = qEnvironmentVariable("USER", QStringLiteral("ravelsund"));
    return account;
}

// The last line a command printed: a login profile that talks cannot put
// its words in front of the value.
QString lastLine(const QString &output)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

// The host of an address as it is written in a URL, or the loopback name.
QString hostOf(const QString &origin)
{
    const QUrl url(origin.trimmed());
    const QString host = url.host(QUrl::FullyEncoded);
    return url.isValid() && !host.isEmpty() ? host : loopbackHost;
}

// The GitHub token of a login as Git credentials, asked on the GUI thread
// (the token store renews tokens there) by the repository's thread.
QCoro::Task<std::optional<GitCredentials>> gitHubCredentials(GitHubDeviceFlow flow, QString login)
{
    const std::optional<GitHubDeviceFlow::Token> token =
        co_await TokenStore::validToken(flow, TokenStore::gitHubService(), login);
    // A missing token is thrown as a flow error instead of being returned as empty credentials, so
    // the asking side learns the reason.
    if (!token)
        throw GitHubDeviceFlow::FlowError::refreshNotPossible(QStringLiteral("nicht angemeldet"));
    co_return GitHubDeviceFlow::gitCredentials(*token, login);
}

// The build status of a server other than GitHub is asked only of a Gitea,
// known as one because its API answered so without credentials: a plain Git
// server is never sent anything but Git's own requests.
QCoro::Task<std::shared_ptr<const BuildStatusSource>> giteaBuildClient(QString origin)
{
    const std::optional<GiteaBuildStatusClient> client = GiteaBuildStatusClient::make(origin);
    const std::optional<GiteaAPI::Located> located = GiteaAPI::repositoryFrom(origin, HttpExchange::sharedSession());
    // An address from which no client or no repository can be formed ends here with a null
    // pointer, before the version is asked.
    if (!client || !located)
        co_return std::shared_ptr<const BuildStatusSource>();
    try {
        // The version itself is not used: what counts is whether the request succeeds. Any
        // exception is taken as "not a Gitea" and yields a null source, so it does not make the
        // opening fail.
        QCoro::Task<QString> asking = located->api.version();
        co_await std::move(asking);
    } catch (...) {
        co_return std::shared_ptr<const BuildStatusSource>();
    }
    co_return std::make_shared<const GiteaBuildStatusClient>(*client);
}

} // namespace

// The state an opening replaces, copied so that it can be put back. A default-constructed one
// stands for a window without a site, and putBack uses it that way. The root serves for comparing
// folders in openGit; restore does not write it.
struct SiteOpening::GitSnapshot
{
    std::optional<QString> root;
    SiteMode mode = SiteMode::Folder;
    GitSite git;
    std::optional<QString> workRoot;
    FolderBackups backups;
};

// Must be called before the model is switched to the new site, otherwise restore would bring back
// the new state. The values stand in the order of the struct's fields, which the aggregate
// initialisation depends on.
SiteOpening::GitSnapshot SiteOpening::gitSnapshot() const
{
    return GitSnapshot{m_model.root(), m_model.mode(), m_model.git()->gitSite(), m_model.workRoot(),
                       m_model.backups()->folder()};
}

// Covers the Git state, mode, work root and backups. Root, schemas, entries and selection are left
// alone, so this suffices by itself only while the previous site's content is still the one shown.
void SiteOpening::restore(const GitSnapshot &snapshot)
{
    m_model.git()->replaceSite(snapshot.git);
    m_model.setMode(snapshot.mode);
    m_model.setWorkRoot(snapshot.workRoot);
    m_model.backups()->replaceFolder(snapshot.backups);
}

// Undoes a failed opening in one of two ways. Before the new content is shown, the snapshot is
// enough. Afterwards the previous site's entries are gone from the model, so restoring its
// repository alone would pair it with foreign content; everything is emptied instead.
void SiteOpening::putBack(const GitSnapshot &before, bool newSiteShown)
{
    if (!newSiteShown) {
        restore(before);
        // The previous site's build line, when the attempt ended its watch.
        if (!m_model.git()->buildTask() && m_model.mode() == SiteMode::Git)
            m_model.git()->watchBuild(false);
        return;
    }
    restore(GitSnapshot{});
    m_model.setRoot(std::nullopt);
    m_model.setSchemas({});
    m_model.setEntries({});
    m_model.setSidebarSelection(std::nullopt);
    m_model.setSelectedEntry(std::nullopt);
}

// Runs in two halves. Up to the busy scope it gathers author and credentials and can leave without
// undoing anything, since the open site has not been touched. After that each failure has to pass
// through putBack. newOrigin says that origin differs from what the working copy holds and is to
// be written there once the repository has opened.
QCoro::Task<> SiteOpening::openGit(QString folder, QString origin, bool newOrigin)
{
    // Without the script nothing of the site can be read.
    if (!m_model.sharedEngine() || !m_model.engineFailure().isEmpty())
        co_return;

    const bool isGitHub = GitHubBuildStatusClient::make(origin, HostingSettings::gitHubAPIBase()).has_value();
    const bool isHTTP = RemoteAddress::transport(origin) == RemoteAddress::Transport::http;
    // Credentials never travel over plain http to another computer.
    const bool plainHTTP = RemoteAddress::isPlainHttpToOtherComputer(origin);
    // The form without a password goes into the site's state, the access sheet and the build
    // status query; the full address is kept for finding credentials and for setOrigin.
    const QString shownOrigin = RemoteAddress::withoutPassword(origin);
    const UserAccount user = userAccount();
    QSettings settings;

    // The commit author: the setting, the repository's Git configuration,
    // the account's full name, the login name.
    const QString gitC = QStringLiteral("git -C ") + shellQuoted(folder);
    QString authorName = settings.value(QStringLiteral("git.author")).toString().trimmed();
    {
        const QString command = gitC + QStringLiteral(" config --get user.name");
        const std::pair<int, QString> result = co_await Shell::output(command, QDir::homePath());
        // Git exits with a nonzero code when the key is not set, so the output counts only on 0.
        const QString configured = result.first == 0 ? lastLine(result.second) : QString();
        if (authorName.isEmpty())
            authorName = !configured.isEmpty() ? configured : !user.fullName.isEmpty() ? user.fullName : user.login;
    }
    QString candidate;
    {
        const QString stored = settings.value(QStringLiteral("clone.email")).toString();
        const QString command = gitC + QStringLiteral(" config --get user.email");
        const std::pair<int, QString> result = co_await Shell::output(command, QDir::homePath());
        // A stored address that is not plausible does not block Git's own: the configuration is
        // then consulted. That value is unchecked at this point, which is why the candidate is
        // tested once more below.
        if (GitIdentity::isPlausibleEmail(stored))
            candidate = stored.trimmed();
        else if (result.first == 0)
            candidate = lastLine(result.second);
    }
    const bool plausible = GitIdentity::isPlausibleEmail(candidate);

    // Stays null for transports other than http and for plain http to another computer. The
    // provider then answers without credentials, and there is nothing to reject after a refusal.
    std::shared_ptr<GitCredentialChain> chain;
    std::optional<QString> account;
    std::optional<GitWorkspace::CredentialSource> accountSource;
    QString email;
    if (!isHTTP) {
        email = plausible ? candidate : user.login + u'@' + loopbackHost;
    } else if (plainHTTP) {
        email = plausible ? candidate : user.login + u'@' + hostOf(origin);
    } else {
        // The application's own source after the user's Git helpers.
        GitCredentialChain::Fallback fallback = [] { return std::optional<GitCredentials>(); };
        std::optional<QString> fallbackAccount;
        const std::optional<QString> named = GitCredentialHelper::user(origin);
        if (isGitHub) {
            // The accounts have to be read before the login is looked up and checked against them;
            // a login not among them leaves the empty fallback in place.
            QCoro::Task<> reading = m_model.git()->gitHubAccountsRead();
            co_await std::move(reading);
            const std::optional<QString> login = named ? named : m_model.git()->gitHubLogin();
            if (login && m_model.git()->gitHubAccounts().contains(*login)) {
                GuiQuestion<std::optional<GitCredentials>> ask(
                    this, [flow = m_model.git()->gitHub(), login = *login] { return gitHubCredentials(flow, login); });
                fallback = [ask] { return ask(); };
                fallbackAccount = login;
            }
        } else if (const std::optional<QString> service = GitCredentials::keychainService(origin)) {
            std::optional<QString> stored;
            // The keychain is asked off the GUI thread: a locked keyring
            // may take its time.
            QCoro::Task<> asking = AsyncKeychain::run([&, keychain = *service] {
                if (named)
                    stored = GitCredentials::hasKeychainEntry(keychain, *named) ? named : std::nullopt;
                else
                    stored = StoredAccounts::forServer(keychain, origin);
            });
            co_await std::move(asking);
            if (stored) {
                fallback = [service = *service, stored = *stored] { return std::optional(GitCredentials::fromKeychain(service, stored)); };
                fallbackAccount = stored;
            }
        }
        chain = std::make_shared<GitCredentialChain>(origin, folder, fallback);
        std::optional<GitCredentials> first;
        // A failing credential source is treated like one that has none: the access sheet is asked
        // for instead of reporting an error.
        try {
            first = co_await chain->credentialsAsync();
        } catch (...) {
        }
        if (!first) {
            m_model.git()->setPendingAccess(AccessRequest{QUuid::createUuid(), folder, shownOrigin,
                                                          newOrigin ? std::optional(origin) : std::nullopt});
            co_return;
        }
        // Known only after the chain has been asked. If it names no user, the fallback's account
        // is taken, then the login, so account is set from here on.
        account = chain->lastUsername();
        if (!account || account->isEmpty())
            account = fallbackAccount ? fallbackAccount : std::optional(user.login);
        if (!isGitHub)
            email = plausible ? candidate : *account + u'@' + hostOf(origin);
        else if (chain->lastSource() == GitWorkspace::CredentialSource::app || named)
            email = m_model.git()->gitHubNoreplyEmail(*account);
        else
            email = plausible ? candidate : m_model.git()->gitHubNoreplyEmail(*account);
        accountSource = chain->lastSource();
    }

    const BusyScope busy(m_model);
    setStep(tr("Verbinde mit Git …"));

    // The lambda below holds the chain by shared pointer, so the chain lives as long as the
    // provider does, even after this coroutine has ended.
    SiteRepository::CredentialSource provider = [] { return std::optional<GitCredentials>(); };
    if (chain)
        provider = [chain] { return chain->credentials(); };

    const GitSnapshot before = gitSnapshot();
    // A handler may not contain co_await, so the exception is kept here and sorted out after the
    // try block.
    std::exception_ptr failure;
    try {
        const SiteSync::Author author{authorName, email};
        // The window's stop ends the site's transfers for good, "Abbrechen"
        // the opening's fetch.
        QCoro::Task<SiteRepository::Opened> opening =
            SiteRepository::open(folder, provider, m_model.sharedEngine(), author, m_model.stopToken(),
                                 m_openTask ? m_openTask->get_token() : std::stop_token());
        const SiteRepository::Opened opened = co_await std::move(opening);
        // A stop requested while something was awaited shows up here. The checks in this function
        // all come before the model is switched, where undoing costs least.
        checkCancelled();
        // Opened with the account chosen for it: now the working copy keeps it.
        if (newOrigin)
            co_await opened.repository->setOrigin(origin);
        // Nothing of the previous site runs on.
        m_model.git()->draftSyncTask()->stop();
        const DraftStatus status = co_await opened.repository->draftStatus();
        checkCancelled();
        std::shared_ptr<const BuildStatusSource> buildClient;
        if (isGitHub) {
            if (auto client = GitHubBuildStatusClient::make(origin, HostingSettings::gitHubAPIBase()))
                buildClient = std::make_shared<const GitHubBuildStatusClient>(*client);
        } else if (!opened.offline) {
            // Skipped when the server was not reachable; the build source then stays null.
            QCoro::Task<std::shared_ptr<const BuildStatusSource>> asking = giteaBuildClient(shownOrigin);
            buildClient = co_await std::move(asking);
            checkCancelled();
        }

        GitSite site;
        site.repository = opened.repository;
        site.credentialChain = chain;
        site.origin = shownOrigin;
        site.account = account;
        site.accountSource = accountSource;
        site.authorName = authorName;
        // Files already uncommitted at opening are recorded as foreign; the status line below
        // counts them.
        site.foreignChanges = QSet<QString>(status.uncommitted.begin(), status.uncommitted.end());
        site.buildClient = std::move(buildClient);
        // From here the model describes the new site, while its content is still the previous one
        // until loadSite has run. An exception in between is undone from the snapshot.
        m_model.git()->replaceSite(std::move(site));
        m_model.setMode(SiteMode::Git);
        m_model.setWorkRoot(std::nullopt);
        m_model.backups()->clear();

        co_await m_model.loadSite(folder);
        co_await m_model.git()->refreshGitState();

        // What is online now: its build, without waiting and without alerts.
        m_model.git()->watchBuild(false);

        // Reached after the site has loaded, so a failed opening is not remembered. The recent
        // list is read inside the change, not from the settings object above, so it extends the
        // current value.
        QCoro::Task<> remembering = changeSettings([folder](QSettings &recent) {
            recent.setValue(QStringLiteral("lastSite"), folder);
            recent.setValue(QLatin1String(RecentSites::key),
                            RecentSites::adding(folder, recent.value(QLatin1String(RecentSites::key)).toString(),
                                                RecentSites::limit));
        });
        co_await std::move(remembering);

        const std::optional<GitError> &fetchError = opened.repository->openFetchError();
        // A refused fetch does not fail the opening: the local state is usable. It is tested
        // before offline so that it gets its own wording.
        const bool refused = fetchError && (fetchError->kind() == GitError::Kind::forbidden
                                            || fetchError->kind() == GitError::Kind::notFound);
        QString line;
        if (refused)
            line = tr("Kein Zugriff auf den Server – du arbeitest mit dem Stand auf diesem Computer.");
        else if (opened.offline)
            line = tr("Server nicht erreichbar – du arbeitest mit dem Stand auf diesem Computer. Hochgeladen wird "
                      "später.");
        else {
            const QString live = co_await opened.repository->liveBranch();
            line = tr("Git: Entwurf „%1“, live ist „%2“").arg(GitRepository::draftBranch, live);
        }
        if (m_model.git()->siteAccount())
            line += tr(" · Konto %1").arg(*m_model.git()->siteAccount());
        if (!m_model.git()->foreignChanges().isEmpty())
            line += tr(" · %1 Änderungen außerhalb von Ravelsund bleiben unberührt").arg(m_model.git()->foreignChanges().size());
        // Redacted as the last step, so that the parts appended above pass through it too.
        m_model.setStatus(RemoteAddress::redactedText(line));

        if (!opened.offline)
            m_model.git()->scheduleDraftSync(std::chrono::milliseconds(0));
        if (refused) {
            const std::exception_ptr refusal =
                std::make_exception_ptr(GitError(fetchError->code(), fetchError->message(), fetchError->kind()));
            const QString advice = co_await m_model.git()->explainUpload(refusal);
            m_model.setErrorMessage(RemoteAddress::redactedText(advice));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // A failed or cancelled opening leaves the window as it was: the
    // previous site with its own repository, mode and account. When the new
    // site's project was already read in, nothing of either is left open.
    const bool newSiteShown = m_model.root() && standardized(*m_model.root()) == standardized(folder)
                              && !(before.root && standardized(*before.root) == standardized(folder));
    // Dropping credentials has to be awaited, which a handler does not allow; the flag carries the
    // decision past the handlers.
    bool refusedCredentials = false;
    // Rethrown to choose by type. std::exception has to stay behind the specific types, since it
    // would take whatever derives from it. Each branch calls putBack before it reports anything.
    try {
        std::rethrow_exception(failure);
    } catch (const OpeningCancelled &) {
        putBack(before, newSiteShown);
        m_model.setStatus(tr("Öffnen abgebrochen."));
    } catch (const CancellationError &) {
        putBack(before, newSiteShown);
        m_model.setStatus(tr("Öffnen abgebrochen."));
    } catch (const GitError &error) {
        putBack(before, newSiteShown);
        if (error.kind() == GitError::Kind::unmergedBranch) {
            m_model.git()->setPendingBranchChoice(BranchChoice{QUuid::createUuid(), folder, RemoteAddress::redactedText(error.message())});
        } else if (error.kind() == GitError::Kind::authentication && plainHTTP) {
            // No access sheet in this case: new credentials would not be sent over this connection
            // either.
            m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: Der Server verlangt eine Anmeldung über "
                               "unverschlüsseltes http. Zugangsdaten schickt Ravelsund nur über https oder an diesen "
                               "Computer."));
        } else if (error.kind() == GitError::Kind::authentication) {
            refusedCredentials = true;
        } else {
            m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: ") + RemoteAddress::redactedText(m_model.git()->explain(error)));
        }
    } catch (const std::exception &error) {
        putBack(before, newSiteShown);
        m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: ") + RemoteAddress::redactedText(m_model.git()->explain(error)));
    } catch (...) {
        putBack(before, newSiteShown);
        m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: ") + m_model.git()->explain(failure));
    }
    if (refusedCredentials) {
        // The server refused the credentials: they are dropped, and the
        // access sheet asks for new ones.
        if (chain)
            co_await chain->rejectedAsync();
        // The last field carries the address only when it was a new one; otherwise it stays empty
        // and the working copy's own origin applies.
        m_model.git()->setPendingAccess(AccessRequest{QUuid::createUuid(), folder, shownOrigin,
                                                      newOrigin ? std::optional(origin) : std::nullopt});
    }
}

} // namespace Ravelsund
