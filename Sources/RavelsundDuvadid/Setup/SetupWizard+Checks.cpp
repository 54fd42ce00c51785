/*
 * Finds out whether the repository entered in the wizard can take the upload: it must exist, be
 * empty and accept writes from this account. Three coroutines ask by different routes, the Gitea
 * API, plain Git and the GitHub API, and a fourth fetches the GitHub token for the last of them. A
 * check drops the earlier result from m_state before it asks and stores a new one on full success,
 * so a failed check leaves the result unset. Failures reach the user through setProblem. The
 * dialog can be closed while a request runs, so each coroutine holds a QPointer to it that turns
 * null then.
 */
#include "Setup/SetupWizard.h"

#include "Foundation/PoolRun.h"
#include "Git/GitAccessCheck.h"
#include "Git/GitError.h"
#include "Hosting/GitHubDeviceFlow.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"

#include <QCoroFuture>

namespace Ravelsund {

QCoro::Task<> SetupWizard::checkRepository()
{
    // The wizard may be destroyed while this coroutine waits; after that "this" dangles, while the
    // QPointer reads as null.
    QPointer<SetupWizard> self(this);
    if (!m_state.api || m_state.repoOwner.isEmpty())
        co_return;
    m_state.repository.reset();
    // Server, owner and name are copied before the first wait, so typing meanwhile cannot make the
    // message name another repository than the one asked for.
    const GiteaAPI api = *m_state.api;
    const QString owner = m_state.repoOwner;
    const QString name = m_state.repoPathName;
    std::optional<GiteaAPI::Repository> found;
    try {
        QCoro::Task<QString> reading = currentToken(m_state);
        const QString token = co_await std::move(reading);
        if (!self)
            co_return;
        auto asking = api.repository(owner, name, token);
        found = co_await asking;
    } catch (const std::exception &error) {
        // An exception can also arrive after the dialog has gone, so this path needs its own test.
        if (self)
            setProblem(GitWorkspace::explain(error));
        co_return;
    }
    if (!self)
        co_return;
    // The first obstacle found is the one reported: a repository that is both filled and read-only
    // is called not empty.
    if (!found) {
        setProblem(owner + u'/' + name
                   + tr(" gibt es nicht, oder du hast noch keinen Zugriff. Adresse prüfen oder den Admin bitten, "
                        "dich als Mitarbeiter einzutragen."));
    } else if (!found->isEmpty) {
        setProblem(found->fullName
                   + tr(" ist nicht leer. Liegt die Website schon dort, „Aus Git holen“ nehmen; sonst den Admin um "
                        "ein leeres Repository bitten."));
    } else if (!found->canPush) {
        setProblem(tr("In ") + found->fullName
                   + tr(" darfst du nur lesen. Den Admin bitten, dir unter Einstellungen → Mitarbeiter das Recht "
                        "„Schreiben“ zu geben."));
    } else {
        m_state.repository = found;
        refresh();
    }
}

QCoro::Task<> SetupWizard::checkPlainGitAccess()
{
    QPointer<SetupWizard> self(this);
    if (!m_state.api || m_state.repoOwner.isEmpty())
        co_return;
    m_state.repository.reset();
    const QString fullName = m_state.repoOwner + u'/' + m_state.repoPathName;
    // The address the upload will use.
    QUrl address = m_state.api->server();
    // The slash keeps a server that lives under a sub-path intact: path "/git" with
    // "verein/website" gives "/git/verein/website.git", and an empty path gives
    // "/verein/website.git".
    QString path = address.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    address.setPath(path + fullName + QStringLiteral(".git"));
    const QString remote = address.toString(QUrl::FullyEncoded);
    std::optional<QStringList> references;
    // The handlers only note the message; it is shown after the try block, where a single test of
    // self covers success and failure alike.
    std::optional<QString> problem;
    try {
        QCoro::Task<QString> reading = currentToken(m_state);
        const QString token = co_await reading;
        const GitCredentials credentials{m_state.account, token};
        // The Git query runs in the pool with its own copies of address and credentials, so it
        // needs nothing from the wizard.
        QFuture<QStringList> asking =
            runInPool([remote, credentials] { return GitAccessCheck::pushableReferences(remote, credentials); });
        references = co_await asking;
    } catch (const GitError &error) {
        switch (error.kind()) {
        case GitError::Kind::authentication:
            problem = tr("Der Server lehnt Konto oder Passwort ab. Bitte beides prüfen.");
            break;
        // Both kinds get one text, which names a missing repository and missing access as possible
        // causes.
        case GitError::Kind::notFound:
        case GitError::Kind::forbidden:
            problem = fullName
                      + tr(" gibt es nicht, oder du hast noch keinen Zugriff. Adresse prüfen oder den Admin bitten, "
                           "dich als Mitarbeiter einzutragen.");
            break;
        default:
            problem = GitWorkspace::explain(error);
        }
    } catch (const std::exception &error) {
        problem = GitWorkspace::explain(error);
    }
    if (!self)
        co_return;
    if (problem) {
        setProblem(problem);
        co_return;
    }
    // Without a problem the references were assigned, so the optional holds a value here. A single
    // reference is enough to count as not empty.
    if (!references->isEmpty()) {
        setProblem(fullName
                   + tr(" ist nicht leer. Liegt die Website schon dort, „Aus Git holen“ nehmen; sonst den Admin um "
                        "ein leeres Repository bitten."));
        co_return;
    }
    // What the upload needs to know of the repository, as Gitea would say it.
    GiteaAPI::Repository repository;
    repository.fullName = fullName;
    repository.cloneURL = remote;
    repository.isEmpty = true;
    repository.canPush = true;
    m_state.repository = repository;
    refresh();
}

// Yields nullopt when the wizard is gone, the lookup failed or no token is stored. In the last two
// cases the problem is already set, so the caller just stops.
QCoro::Task<std::optional<QString>> SetupWizard::gitHubAccessToken(QString missing)
{
    QPointer<SetupWizard> self(this);
    const std::shared_ptr<SiteModel> model = m_model;
    std::optional<GitHubDeviceFlow::Token> token;
    std::exception_ptr failure;
    try {
        auto asking = model->git()->gitHubToken();
        token = co_await asking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        setProblem(GitWorkspace::explain(failure));
        co_return std::nullopt;
    }
    if (!token) {
        setProblem(missing);
        co_return std::nullopt;
    }
    co_return token->accessToken;
}

QCoro::Task<> SetupWizard::checkGitHubRepository()
{
    QPointer<SetupWizard> self(this);
    const std::shared_ptr<SiteModel> model = m_model;
    // If make yields no check, the method ends before it clears an earlier result.
    const std::optional<GitHubRepoCheck> check =
        GitHubRepoCheck::make(m_state.gitHubAddress, HostingSettings::gitHubAPIBase(), HttpExchange::sharedSession());
    if (!check)
        co_return;
    m_state.gitHubRepo.reset();
    m_state.gitHubAuthorization.reset();
    // Takes the old confirmation and the approval button off the page while the new check runs.
    refresh();

    auto asking = gitHubAccessToken(tr("Nicht mehr bei GitHub angemeldet. Bitte einen Schritt zurück und neu anmelden."));
    const std::optional<QString> token = co_await asking;
    if (!self || !token)
        co_return;
    const QString fullName = check->owner() + u'/' + check->name();
    GitHubRepoCheck::Result result = GitHubRepoCheck::Result::notVisible;
    try {
        // The stop token comes from the model, which the local shared pointer keeps alive even if
        // the wizard closes.
        auto running = check->run(*token, model->stopToken());
        result = co_await running;
    } catch (const std::exception &error) {
        if (self)
            setProblem(GitWorkspace::explain(error));
        co_return;
    }
    if (!self)
        co_return;
    switch (result) {
    case GitHubRepoCheck::Result::ready:
        // The check itself is stored, because targetName and the confirmation note read owner and
        // name from it.
        m_state.gitHubRepo = check;
        refresh();
        break;
    case GitHubRepoCheck::Result::notEmpty:
        setProblem(fullName
                   + tr(" ist nicht leer. Liegt die Website schon dort, „Aus Git holen“ nehmen; sonst den Admin um "
                        "ein leeres Repository bitten."));
        break;
    case GitHubRepoCheck::Result::readOnly:
        setProblem(tr("In ") + fullName
                   + tr(" darfst du nur lesen. Den Admin bitten, dir unter Settings → Collaborators die Rolle „Write“ "
                        "zu geben."));
        break;
    case GitHubRepoCheck::Result::notVisible:
        setProblem(fullName
                   + tr(" gibt es nicht, oder dein Konto hat keinen Zugriff. Adresse prüfen oder den Admin bitten, "
                        "dich hinzuzufügen."));
        break;
    case GitHubRepoCheck::Result::orgRestricted:
        // Setting this address makes refreshPages show the button that asks for approval; the
        // other outcomes leave it unset.
        m_state.gitHubAuthorization = GitHubDeviceFlow(GitHubDeviceFlow::defaultClientID(),
                                                       HttpExchange::sharedSession(), HostingSettings::gitHubWebBase())
                                          .authorizationSettings();
        setProblem(tr("Die Organisation ") + check->owner()
                   + tr(" lässt Ravelsund noch nicht zu. Freigabe anfragen; ein Owner der Organisation gibt Ravelsund "
                        "dann einmal frei."));
        break;
    }
}

} // namespace Ravelsund
