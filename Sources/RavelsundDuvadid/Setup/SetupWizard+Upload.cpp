/*
 * Carries out the wizard's last step: it sends the site folder to the chosen Git remote and then
 * opens it for editing. upload() serves a Gitea or plain Git server and hands over to
 * uploadToGitHub() for GitHub; both copy what they need from m_state, get a token, let runUpload()
 * do the Git work on a worker thread and end in finish(). The wizard can be destroyed while a
 * coroutine is suspended, so a QPointer is tested after a wait before members are used again. A
 * failed upload leaves the wizard open with a problem text.
 */
#include "Setup/SetupWizard.h"

#include "Foundation/SettingsChange.h"
#include "Git/AsyncKeychain.h"
#include "Git/GitCredentials.h"
#include "Git/RemoteAddress.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Setup/SiteUpload.h"

#include <QCoroFuture>
#include <QSettings>
#include <QtConcurrent>

#include <exception>

namespace Ravelsund {

namespace {

struct UploadOutcome
{
    QStringList lines;
    std::exception_ptr error;
};

// The upload's Git work, off the GUI thread, on copies of its inputs.
QCoro::Task<UploadOutcome> runUpload(QString folder, QString remote, GitCredentials credentials, QString name,
                                     QString email)
{
    // The lambda captures by value, so the worker never reads the wizard's state. What it throws
    // is caught there and carried back as a value beside the lines; callers check error before
    // they use lines.
    QFuture<UploadOutcome> job = QtConcurrent::run([=]() {
        UploadOutcome outcome;
        try {
            outcome.lines = SiteUpload::run(folder, remote, credentials, name, email);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    UploadOutcome outcome = co_await job;
    co_return outcome;
}

// Writes settings off the GUI thread and waits for them (see changeSettings).
QCoro::Task<> saveSettings(QList<std::pair<QString, QVariant>> values)
{
    QCoro::Task<> saving = changeSettings([values = std::move(values)](QSettings &settings) {
        for (const auto &[key, value] : values)
            settings.setValue(key, value);
    });
    co_await std::move(saving);
}

QString trimmedBlanks(const QString &text)
{
    // Only spaces and tabs go; a line break stays. For a space, a tab, "a b" and a space, start
    // stops at 2 and end at 5, so mid(2, 3) gives "a b"; blanks alone give an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QStringList shown(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines)
        result << RemoteAddress::redactedText(line);
    return result;
}

} // namespace

QString SetupWizard::remoteAddress(const State &state)
{
    if (state.destination == Destination::github) {
        if (!state.gitHubRepo)
            return {};
        // Below the configured GitHub web address, as its clone addresses are.
        const QUrl base = HostingSettings::gitHubWebBase();
        // The repository goes in as a relative reference such as verein/website.git. resolved()
        // replaces whatever follows the last slash of the base path, so a path prefix in the base
        // is kept only if it ends in a slash.
        return RemoteAddress::redacted(
            base.resolved(QUrl(state.gitHubRepo->owner() + u'/' + state.gitHubRepo->name() + QStringLiteral(".git")))
                .toString(QUrl::FullyEncoded));
    }
    if (!state.api || !state.repository)
        return {};
    // The server's address with the repository's path below it (a server
    // under a path prefix keeps it), never with user information.
    QUrl remote = state.api->server();
    QString path = remote.path();
    // With a server path of /git and a fullName of verein/website the result is
    // /git/verein/website.git; an empty path becomes / first.
    if (!path.endsWith(u'/'))
        path += u'/';
    remote.setPath(path + state.repository->fullName + QStringLiteral(".git"));
    return RemoteAddress::redacted(remote.toString(QUrl::FullyEncoded));
}

QCoro::Task<> SetupWizard::upload()
{
    QPointer<SetupWizard> self(this);
    if (m_state.destination == Destination::github) {
        auto uploading = uploadToGitHub();
        co_await uploading;
        co_return;
    }
    const std::optional<QString> service = keychainService(m_state);
    if (!m_state.api || !m_state.repository || !m_state.folder || !service)
        co_return;
    const QString remote = remoteAddress(m_state);
    const QString folder = *m_state.folder;
    const QString account = m_state.account;
    QString token;
    try {
        QCoro::Task<QString> reading = currentToken(m_state);
        token = co_await std::move(reading);
    } catch (const std::exception &error) {
        if (self)
            setProblem(GitWorkspace::explain(error));
        co_return;
    }
    if (!self)
        co_return;
    if (!GitCredentials::maySendToken(remote)) {
        setProblem(InsecureTokenAddressError().message());
        co_return;
    }
    const QString author = m_state.author;
    const QString email = trimmedBlanks(m_state.email);
    // Only a token from the field is written to the keychain after a successful upload; with an
    // empty field currentToken() supplied it and nothing is saved.
    const bool typed = !m_state.token.isEmpty();
    const GitCredentials credentials{account, token};

    auto running = runUpload(folder, remote, credentials, author, email);
    const UploadOutcome outcome = co_await running;
    if (!self)
        co_return;
    if (outcome.error) {
        setProblem(GitWorkspace::explain(outcome.error));
        co_return;
    }
    m_state.uploadLog = shown(outcome.lines);
    refresh();
    if (typed) {
        try {
            QCoro::Task<> saving = AsyncKeychain::run([&] { credentials.saveToKeychain(*service); });
            co_await std::move(saving);
        } catch (const std::exception &error) {
            if (self)
                setProblem(tr("Hochgeladen, aber das Token wurde nicht gespeichert: ") + GitWorkspace::explain(error));
            // The site is already uploaded at this point, but the settings are not written and
            // finish() does not run, so the message stays on screen.
            co_return;
        }
        if (!self)
            co_return;
    }
    QCoro::Task<> remembering = saveSettings(
        {{QStringLiteral("git.account.") + *service, account}, {QStringLiteral("git.author"), author}});
    co_await std::move(remembering);
    if (!self)
        co_return;
    auto finishing = finish(false);
    co_await finishing;
}

QCoro::Task<> SetupWizard::uploadToGitHub()
{
    QPointer<SetupWizard> self(this);
    const std::shared_ptr<SiteModel> model = m_model;
    const std::optional<QString> login = model->git()->gitHubLogin();
    if (!m_state.gitHubRepo || !m_state.folder || !login)
        co_return;
    const QString remote = remoteAddress(m_state);
    const QString folder = *m_state.folder;
    const QString author = m_state.author;
    // The address is derived from the login, which is why canGoOn() asks for no email with GitHub.
    const QString email = GitWorkspace::gitHubNoreplyEmail(*login);

    auto asking = gitHubAccessToken(tr("Nicht mehr bei GitHub angemeldet. Bitte zurück zur Anmeldung."));
    const std::optional<QString> token = co_await asking;
    if (!self || !token)
        co_return;
    if (!GitCredentials::maySendToken(remote)) {
        setProblem(InsecureTokenAddressError().message());
        co_return;
    }
    auto running = runUpload(folder, remote, GitCredentials{*login, *token}, author, email);
    const UploadOutcome outcome = co_await running;
    if (!self)
        co_return;
    if (outcome.error) {
        setProblem(GitWorkspace::explain(outcome.error));
        co_return;
    }
    m_state.uploadLog = shown(outcome.lines);
    refresh();
    auto finishing = finish(true);
    co_await finishing;
}

// Both routes end here. Unsaved edits in the model come first, and the wizard stays open if they
// could not be saved. The folder must be set, which both callers have checked before uploading.
QCoro::Task<bool> SetupWizard::finish(bool gitHub)
{
    QPointer<SetupWizard> self(this);
    const std::shared_ptr<SiteModel> model = m_model;
    const QString folder = *m_state.folder;
    const QString author = m_state.author;
    auto saving = saveEdits();
    const bool saved = co_await saving;
    if (!saved || !self)
        co_return false;
    // upload() has already stored the author together with the account, so only the GitHub route
    // writes it here.
    if (gitHub) {
        QCoro::Task<> remembering = saveSettings({{QStringLiteral("git.author"), author}});
        co_await std::move(remembering);
        if (!self)
            co_return false;
    }
    // From here on only locals are used: accept() closes the wizard, while the shared_ptr keeps
    // the model alive until open() has finished.
    accept();
    auto opening = model->siteOpening()->open(folder);
    co_await opening;
    co_return true;
}

} // namespace Ravelsund
