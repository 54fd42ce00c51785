#include "Git/GitCredentialHelper.h"

#include "Foundation/PoolRun.h"
#include "Git/UrlText.h"
#include "Tooling/ChildProcess.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace Ravelsund::GitCredentialHelper {

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

std::optional<QString> findGit()
{
    // A git installed by hand in /usr/local/bin wins over the one on the
    // search path, as it would in a login shell.
    const QString local = QStringLiteral("/usr/local/bin/git");
    if (isExecutableFile(local))
        return local;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (!onPath.isEmpty())
        return onPath;
    return std::nullopt;
}

// The environment of every git run: nothing may ever prompt.
QProcessEnvironment gitEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_ASKPASS"), QString());
    env.insert(QStringLiteral("SSH_ASKPASS"), QString());
    const QString path = env.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:") + path);
    // Run outside every repository so no repository-level setting applies.
    env.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), QStringLiteral("/"));
    env.remove(QStringLiteral("GIT_DIR"));
    env.remove(QStringLiteral("GIT_WORK_TREE"));
    return env;
}

// git runs in a group of its own, which a time-out ends whole (git, the
// helper it started and whatever that started); the calling thread waits
// in an event loop of its own meanwhile.
RunResult runGit(const QStringList &arguments, const QString &input, std::chrono::milliseconds timeout)
{
    const std::optional<QString> git = gitExecutable();
    if (!git)
        return {-1, {}, QStringLiteral("git ist nicht installiert")};
    // Made first: a thread the application did not start through Qt (the
    // repository's, asking for credentials) gets its event dispatcher here,
    // before the process watches its descriptors.
    const QEventLoop dispatcherFirst;
    ChildProcess::Options options;
    options.program = *git;
    options.arguments = arguments;
    options.environment = gitEnvironment();
    options.folder = QDir::rootPath();
    options.input = true;
    options.errors = ChildProcess::Errors::separate;
    options.keptLines = 0;
    ChildProcess process(options);
    QByteArray output;
    QStringList errors;
    process.onOutput = [&output](const QByteArray &bytes) { output += bytes; };
    process.onErrorLine = [&errors](const QString &line) { errors << line; };
    if (!QCoro::waitFor(process.start()))
        return {-1, {}, QStringLiteral("git ließ sich nicht starten: ") + process.errorString()};
    process.write(input.toUtf8());
    process.closeInput();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &process, &ChildProcess::stop);
    timer.start(timeout);
    const int status = QCoro::waitFor(process.finished());
    RunResult result;
    result.status = process.wasStopped() || status == ChildProcess::stoppedStatus ? -1 : status;
    result.output = QString::fromUtf8(output);
    result.errorOutput = errors.join(u'\n').trimmed();
    return result;
}

// The host as written in the address (QUrl lower-cases it), decoded.
QString hostAsWritten(const QString &text, const QUrl &url)
{
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    QString host = url.host();
    if (schemeEnd >= 0) {
        QString authority = text.mid(schemeEnd + 3);
        static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
        const qsizetype end = authority.indexOf(authorityEnd);
        if (end >= 0)
            authority.truncate(end);
        authority = authority.mid(authority.lastIndexOf(u'@') + 1);
        if (!authority.startsWith(u'[')) {
            const qsizetype colon = authority.indexOf(u':');
            const QString raw = QUrl::fromPercentEncoding((colon >= 0 ? authority.left(colon) : authority).toUtf8());
            if (raw.compare(host, Qt::CaseInsensitive) == 0)
                host = raw;
        }
    }
    return host.contains(u':') ? u'[' + host + u']' : host;
}

bool isHttp(const QUrl &url, bool exact)
{
    const QString scheme = url.scheme().toLower();
    return exact ? (scheme == u"https" || scheme == u"http") : scheme.startsWith(u"http");
}

} // namespace

std::optional<QString> gitExecutable()
{
    static const std::optional<QString> git = findGit();
    return git;
}

RunResult runBlocking(const QString &action, const QString &input, std::chrono::milliseconds timeout)
{
    return runGit({QStringLiteral("-c"), QStringLiteral("core.askPass="), QStringLiteral("credential"), action}, input,
                  timeout);
}

QCoro::Task<RunResult> run(QString action, QString input, std::chrono::milliseconds timeout)
{
    auto future = runInPool([=] { return runBlocking(action, input, timeout); });
    co_return co_await future;
}

std::optional<QString> request(const QString &text, const std::optional<GitCredentials> &credentials)
{
    QUrl url = UrlText::parse(text);
    if (!url.isValid() || !isHttp(url, true) || url.host().isEmpty() || text.contains(u'\n'))
        return std::nullopt;
    url.setPassword(QString());
    if (credentials)
        url.setUserName(QString());
    if (!url.isValid())
        return std::nullopt;
    QString protocol = QStringLiteral("url=") + url.toString(QUrl::FullyEncoded) + u'\n';
    if (credentials) {
        if (credentials->username.contains(u'\n') || credentials->token.contains(u'\n'))
            return std::nullopt;
        protocol += QStringLiteral("username=") + credentials->username + u'\n';
        protocol += QStringLiteral("password=") + credentials->token + u'\n';
    }
    protocol += u'\n';
    return protocol;
}

std::optional<GitCredentials> parse(const QString &output)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\v\f\r\\x{85}\\x{2028}\\x{2029}]"));
    std::optional<QString> username;
    std::optional<QString> password;
    for (const QString &line : output.split(lineBreak, Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        if (key == u"username")
            username = line.mid(equals + 1);
        else if (key == u"password")
            password = line.mid(equals + 1);
    }
    if (!username || !password || password->isEmpty())
        return std::nullopt;
    return GitCredentials{*username, *password};
}

std::optional<QString> serverURL(const QString &text)
{
    const QUrl url = UrlText::parse(text);
    if (!url.isValid() || !isHttp(url, true) || url.host().isEmpty())
        return std::nullopt;
    QString result = url.scheme().toLower() + QStringLiteral("://") + hostAsWritten(text, url);
    if (url.port() >= 0)
        result += u':' + QString::number(url.port());
    return result + u'/';
}

std::optional<QString> user(const QString &text)
{
    const QUrl url = UrlText::parse(text);
    if (!url.isValid() || !isHttp(url, false))
        return std::nullopt;
    const QString name = url.userName();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<QString> withUser(const QString &text, const std::optional<QString> &name)
{
    QUrl url = UrlText::parse(text);
    if (!url.isValid() || !isHttp(url, false))
        return std::nullopt;
    url.setUserName(name && !name->isEmpty() ? *name : QString());
    url.setPassword(QString());
    if (!url.isValid())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

bool usesPlainTextStore()
{
    const auto helpers = [](const QStringList &arguments) {
        QStringList values;
        const RunResult result = runGit(arguments, QString(), std::chrono::seconds(10));
        for (QString line : result.output.split(u'\n', Qt::SkipEmptyParts)) {
            // --get-regexp prints "key value"; --get-all prints the value.
            if (arguments.contains(QStringLiteral("--get-regexp")))
                line = line.section(u' ', 1);
            values << line.trimmed();
        }
        return values;
    };
    const QStringList values =
        helpers({QStringLiteral("config"), QStringLiteral("--get-all"), QStringLiteral("credential.helper")}) +
        helpers(
            {QStringLiteral("config"), QStringLiteral("--get-regexp"), QStringLiteral("^credential\\..+\\.helper$")});
    for (const QString &value : values) {
        const QString program = value.section(u' ', 0, 0);
        if (program == u"store" || program.endsWith(QStringLiteral("git-credential-store")))
            return true;
    }
    return false;
}

std::optional<GitCredentials> fillBlocking(const QString &url)
{
    const std::optional<QString> text = request(url, std::nullopt);
    if (!text)
        return std::nullopt;
    const RunResult result = runBlocking(QStringLiteral("fill"), *text);
    if (result.status != 0)
        return std::nullopt;
    return parse(result.output);
}

void rejectBlocking(const GitCredentials &credentials, const QString &url)
{
    if (const std::optional<QString> text = request(url, credentials))
        runBlocking(QStringLiteral("reject"), *text);
}

QCoro::Task<std::optional<GitCredentials>> fill(QString url, [[maybe_unused]] QString folder)
{
    auto future = runInPool([url] { return fillBlocking(url); });
    co_return co_await future;
}

QCoro::Task<> approve(GitCredentials credentials, QString url, [[maybe_unused]] QString folder)
{
    auto future = runInPool([credentials, url] {
        // The application's own tokens never go into a plain-text file.
        if (usesPlainTextStore())
            return;
        if (const std::optional<QString> text = request(url, credentials))
            runBlocking(QStringLiteral("approve"), *text);
    });
    co_await future;
}

QCoro::Task<> reject(GitCredentials credentials, QString url, [[maybe_unused]] QString folder)
{
    auto future = runInPool([credentials, url] { rejectBlocking(credentials, url); });
    co_await future;
}

QCoro::Task<bool> share(GitCredentials credentials, QString url, [[maybe_unused]] QString folder)
{
    auto future = runInPool([credentials, url] {
        const std::optional<QString> server = serverURL(url);
        if (!server || usesPlainTextStore())
            return false;
        if (const std::optional<GitCredentials> held = fillBlocking(*server);
            held && held->username != credentials.username)
            return false;
        if (const std::optional<QString> text = request(*server, credentials))
            runBlocking(QStringLiteral("approve"), *text);
        return true;
    });
    co_return co_await future;
}

} // namespace Ravelsund::GitCredentialHelper
