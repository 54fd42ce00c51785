/*
 * Signs GitHub accounts in and out, hands out their tokens and changes the account a site uses.
 * The accounts are stored outside the model and mirrored in m_gitHubLogin, the current one, and
 * m_gitHubAccounts, the full list. Work on the stored accounts and tokens mostly runs through
 * AsyncKeychain, and the members are updated after it returns. readGitHubAccounts fills them at
 * first, and gitHubToken waits for that read, so an early request does not mistake an unread list
 * for an empty one.
 */
#include "Model/Git/GitWorkspace.h"

#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"

#include "Git/AsyncKeychain.h"
#include "Platform/Workspace.h"
#include "Foundation/CancellationError.h"
#include "Foundation/PoolRun.h"
#include "Git/GitCredentialHelper.h"
#include "Git/GitRepository.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/StoredAccounts.h"
#include "Hosting/TokenStore.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QVariantMap>

namespace Ravelsund {

namespace {

// runSignIn spells out the same two names, so a change here must be made there as well.
const QString loginKey = QStringLiteral("github.login");
const QString idKey = QStringLiteral("github.id");

// The GitHub web address, scheme and host, without a final slash.
QString gitHubWeb()
{
    QString web = HostingSettings::gitHubWebBase().toString();
    while (web.endsWith(u'/'))
        web.chop(1);
    return web;
}

// Drops the user's Git helper entry for GitHub when it holds this very token.
QCoro::Task<> forgetInGitHelper(QString login, QString accessToken)
{
    const QString web = gitHubWeb() + u'/';
    // The question names the login, so a helper that holds several accounts can answer for this
    // one. The plain address is used when no address with a user can be formed.
    const QString asked = GitCredentialHelper::withUser(web, login).value_or(web);
    const std::optional<GitCredentials> held = co_await GitCredentialHelper::fill(asked);
    // A different token under the same login came from elsewhere, for example another Git tool,
    // and must survive the sign-out.
    if (held && held->token == accessToken) {
        const GitCredentials signedOut{login, accessToken};
        co_await GitCredentialHelper::reject(signedOut, web);
    }
}

} // namespace

void GitWorkspace::rememberGitHubAccount(const QString &login, qint64 id)
{
    StoredAccounts::rememberGitHub(login, id);
}

void GitWorkspace::readGitHubAccounts()
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The future is stored before the task is launched, so whoever asks after this call finds the
    // read under way and waits for it.
    m_gitHubAccountsRead = done->future();
    launch(applyStoredGitHubAccounts(std::move(done)));
}

QCoro::Task<> GitWorkspace::applyStoredGitHubAccounts(std::shared_ptr<QPromise<void>> done)
{
    // The guard finishes the promise on each way out, an exception included; otherwise
    // gitHubAccountsRead would wait for ever.
    const auto finish = qScopeGuard([done] { done->finish(); });
    // A list written meanwhile (a sign-in that ended first) is newer than
    // the one read here.
    const std::optional<QString> loginBefore = m_gitHubLogin;
    const QStringList accountsBefore = m_gitHubAccounts;
    std::optional<QString> login;
    QStringList accounts;
    QCoro::Task<> reading = AsyncKeychain::run([&] {
        login = StoredAccounts::migratedGitHubLogin();
        accounts = StoredAccounts::gitHubLogins();
    });
    co_await std::move(reading);
    // With no account before and one signed in during the read, the lists differ and the older
    // result is dropped.
    if (m_gitHubLogin != loginBefore || m_gitHubAccounts != accountsBefore)
        co_return;
    setGitHubLogin(login);
    setGitHubAccounts(accounts);
}

QCoro::Task<> GitWorkspace::gitHubAccountsRead()
{
    // A copy is awaited because a new read can replace the member meanwhile.
    QFuture<void> reading = m_gitHubAccountsRead;
    if (!reading.isFinished())
        co_await reading;
}

QString GitWorkspace::gitHubNoreplyEmail(const QString &login)
{
    // Zero stands for no stored id, and the address is then built from the login alone.
    const qint64 id = StoredAccounts::gitHubID(login);
    if (id != 0)
        return GitHubDeviceFlow::User::noreplyEmail(id, login);
    return login + u'@' + HostingSettings::gitHubNoreplyDomain();
}

namespace {

// The sign-in's steps, kept apart from the model so the task only touches
// the model through a guarded pointer.
QCoro::Task<> runSignIn(QPointer<SiteModel> model, GitHubDeviceFlow flow, GitHubDeviceFlow::Sleeper sleeper,
                        std::stop_token stop, GitWorkspace::SignedIn then)
{
    QString login;
    try {
        // Several waits follow here, some as long as the user needs in the browser, so the model
        // is checked after them before it is used.
        const GitHubDeviceFlow::Code code = co_await flow.requestCode(stop);
        if (!model)
            co_return;
        model->git()->setGitHubCode(code);
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(code.userCode);
        }
        Workspace::shared().openURL(code.verificationURI);
        const GitHubDeviceFlow::Token token = co_await flow.waitForToken(code, {}, stop, sleeper);
        const GitHubDeviceFlow::User user = co_await flow.user(token, HostingSettings::gitHubAPIBase(), stop);
        // The last point at which a stop leaves nothing behind; from here on the token is stored.
        if (stop.stop_requested())
            throw CancellationError();
        QStringList accounts;
        // Saving comes before the check for the model, so a sign-in that was completed in the
        // browser is kept even when the window has closed.
        QCoro::Task<> saving = AsyncKeychain::run([&] {
            TokenStore::save(token, TokenStore::gitHubService(), user.login);
            StoredAccounts::rememberGitHub(user.login, user.id);
            accounts = StoredAccounts::gitHubLogins();
        });
        co_await std::move(saving);
        login = user.login;
        if (!model)
            co_return;
        model->git()->setGitHubAccounts(accounts);
        // Only the first account becomes the current one. Signing in to a further account adds it
        // to the list and leaves the current login alone.
        if (!model->git()->gitHubLogin()) {
            QSettings settings;
            // Another login's id must not stay beside this one.
            if (settings.value(QStringLiteral("github.login")).toString() != login)
                settings.remove(QStringLiteral("github.id"));
            settings.setValue(QStringLiteral("github.login"), login);
            model->git()->setGitHubLogin(login);
        }
        const GitCredentials credentials = GitHubDeviceFlow::gitCredentials(token, login);
        const QString web = gitHubWeb();
        // The result affects only the status text: the sign-in is already stored and works here
        // even when the Git helper keeps another account.
        const bool shared = co_await GitCredentialHelper::share(credentials, web);
        if (!model)
            co_return;
        QString status = SiteModel::tr("Bei GitHub angemeldet als %1").arg(login);
        if (!shared)
            status += SiteModel::tr(" · nur in Ravelsund, Git auf diesem Computer nutzt ein anderes Konto");
        model->setStatus(status);
    } catch (const CancellationError &) {
        if (model) {
            model->setStatus(SiteModel::tr("GitHub-Anmeldung abgebrochen"));
            model->git()->setGitHubCode(std::nullopt);
        }
        co_return;
    } catch (const std::exception &error) {
        if (model) {
            model->setErrorMessage(GitWorkspace::explain(error));
            model->git()->setGitHubCode(std::nullopt);
        }
        co_return;
    }
    // The follow-up runs while the code is still set, and the code is cleared only after it. The
    // two handlers above clear it themselves because they return early.
    if (then && model)
        co_await then(login);
    if (model)
        model->git()->setGitHubCode(std::nullopt);
}

} // namespace

void GitWorkspace::signInToGitHub(SignedIn then)
{
    // One sign-in runs at a time: the earlier one is told to stop, and the new one gets a fresh
    // stop source, since a used one cannot be reset.
    if (m_signInTask)
        m_signInTask->request_stop();
    m_signInTask.emplace();
    launch(runSignIn(QPointer<SiteModel>(&m_model), *m_gitHub, m_deviceFlowSleeper, m_signInTask->get_token(),
           std::move(then)));
}

QCoro::Task<> GitWorkspace::signOutOfGitHub(std::optional<QString> which)
{
    // No name given means the current login.
    const std::optional<QString> login = which ? which : m_gitHubLogin;
    if (!login)
        co_return;
    std::optional<GitHubDeviceFlow::Token> token;
    QStringList accounts;
    QCoro::Task<> removing = AsyncKeychain::run([&, signedOut = *login] {
        // The token is read before it is removed because forgetInGitHelper needs it to recognise
        // its own entry. If reading fails, the account is still removed and the helper is left
        // alone.
        try {
            token = TokenStore::load(TokenStore::gitHubService(), signedOut);
        } catch (...) {
        }
        TokenStore::remove(TokenStore::gitHubService(), signedOut);
        StoredAccounts::forgetGitHub(signedOut);
        accounts = StoredAccounts::gitHubLogins();
    });
    co_await std::move(removing);
    // Launched and not awaited, so the sign-out does not wait for the Git helper.
    if (token)
        launch(forgetInGitHelper(*login, token->accessToken));
    setGitHubAccounts(accounts);
    // Signing out a further account leaves the current login as it is. With accounts a and b and a
    // as the current one, signing out a makes b current.
    if (m_gitHubLogin == login) {
        QSettings settings;
        if (!m_gitHubAccounts.isEmpty()) {
            setGitHubLogin(m_gitHubAccounts.first());
            // The old login's id goes with it: no login gets another's
            // no-reply address.
            settings.remove(idKey);
            settings.setValue(loginKey, m_gitHubAccounts.first());
        } else {
            setGitHubLogin(std::nullopt);
            settings.remove(loginKey);
            settings.remove(idKey);
        }
    }
}

QCoro::Task<std::optional<GitHubDeviceFlow::Token>> GitWorkspace::gitHubToken(std::optional<QString> which)
{
    QCoro::Task<> reading = gitHubAccountsRead();
    co_await std::move(reading);
    const std::optional<QString> login = which ? which : m_gitHubLogin;
    // A login outside the list gives no token, without asking the store.
    if (!login || !m_gitHubAccounts.contains(*login))
        co_return std::nullopt;
    co_return co_await TokenStore::validToken(*m_gitHub, TokenStore::gitHubService(), *login);
}

QCoro::Task<> GitWorkspace::setSiteAccount(std::optional<QString> account)
{
    // The repository is held in a local pointer because another site may replace m_open during the
    // awaits.
    const std::shared_ptr<SiteRepository> site = m_open.repository;
    if (m_model.mode() != SiteMode::Git || !site || !m_model.root())
        co_return;
    const QString folder = *m_model.root();
    std::optional<QString> origin;
    try {
        origin = co_await site->origin();
    } catch (...) {
    }
    if (!origin)
        co_return;
    // An absent and an empty account mean the same here: the address is formed without a chosen
    // user.
    const std::optional<QString> address =
        GitCredentialHelper::withUser(*origin, account && !account->isEmpty() ? account : std::nullopt);
    // An unchanged address needs no reopening, which spares the site a needless reload.
    if (!address || *address == *origin)
        co_return;
    // Reopening replaces the current session, so edits are saved first. If some remain, because
    // the save failed or the user typed on, the change of account is given up.
    if (m_model.hasChanges()) {
        co_await m_model.save();
        if (m_model.hasChanges())
            co_return;
    }
    // The site opens again with the new account; its address is written
    // only once it opened with it. Asked for access first, the access sheet
    // writes it when the access is given, and "Abbrechen" leaves the site
    // on the account it had.
    auto opening = m_model.siteOpening()->open(folder, *address);
    co_await opening;
}

} // namespace Ravelsund
