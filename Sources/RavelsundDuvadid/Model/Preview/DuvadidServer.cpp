/*
 * Runs the site's Astro server as a child process and turns its output into a log and a state.
 * start() is one long coroutine: it installs when Astro is missing, then waits inside run() for as
 * long as the server lives, while receive() collects the output and moves the state from starting
 * to running once an address appears. stop() and start() raise m_generation, and a start that
 * resumes after a wait compares its own number with it before it changes the state. An install may
 * outlive stop(), so it is held apart in m_install.
 */
#include "Model/Preview/DuvadidServer.h"

#include "Foundation/ShellQuote.h"
#include "Foundation/TextBlanks.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/ChildProcess.h"
#include "Tooling/PackageManager.h"
#include "Tooling/Shell.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DuvadidServer", text);
}

bool exists(const QString &root, const QString &relative)
{
    return QFileInfo::exists(root + QLatin1Char('/') + relative);
}

QString withoutEscapes(QString text)
{
    // Matches colour and cursor sequences such as ESC [32m: digits, semicolons or question marks,
    // then one closing letter.
    static const QRegularExpression escape(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]"));
    return text.remove(escape);
}

bool isBlank(const QString &text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

QStringList splitLines(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        // A piece is kept only when it has characters: "a", two breaks and "b" give two pieces,
        // not three.
        if (TextBlanks::isLineBreak(c)) {
            if (!piece.isEmpty())
                pieces << std::exchange(piece, QString());
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

} // namespace

DuvadidServer::DuvadidServer(QObject *parent) : QObject(parent), m_portFinder(&DuvadidServer::freePort) {}

DuvadidServer::~DuvadidServer()
{
    // Both are QPointers to processes living inside run(), so one that has already ended reads as
    // null here.
    if (m_process)
        m_process->stop();
    if (m_install)
        m_install->stop();
}

bool DuvadidServer::isActive() const
{
    switch (m_state.kind) {
    case State::Kind::installing:
    case State::Kind::starting:
    case State::Kind::running:
        return true;
    default:
        return false;
    }
}

QString DuvadidServer::installCommandName()
{
    return tr("Abhängigkeiten installieren");
}

QString DuvadidServer::serverCommand(const QString &launcher, quint16 port)
{
    // Node runs Astro's own launcher, whichever manager installed it: pnpm's
    // ".bin/astro" is a shell script Node cannot read. exec leaves node as
    // the process whose id is held.
    return QStringLiteral("exec node ") + shellQuoted(launcher)
        + QStringLiteral(" dev --ignore-lock --host 127.0.0.1 --port ") + QString::number(port);
}

qint64 DuvadidServer::serverProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

void DuvadidServer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void DuvadidServer::setSiteRoot(std::optional<QString> root)
{
    if (m_siteRoot == root)
        return;
    m_siteRoot = std::move(root);
    emit siteRootChanged();
}

QCoro::Task<> DuvadidServer::start(QString siteRoot)
{
    if (isActive() && m_siteRoot == siteRoot)
        co_return;
    // stop() raises the number and the next line raises it again: from 4, stop() makes 5 and this
    // start holds 6, so an earlier start finds itself superseded.
    stop();
    const quint64 generation = ++m_generation;
    QPointer<DuvadidServer> self(this);
    // self is tested first: once the server object is gone, m_generation must not be read.
    const auto superseded = [&] { return !self || m_generation != generation; };

    setSiteRoot(siteRoot);
    if (!m_log.isEmpty()) {
        m_log.clear();
        emit logChanged();
    }

    if (!exists(siteRoot, QStringLiteral("package.json"))) {
        setState(State::failed(tr("Im Ordner der Site gibt es keine package.json.")));
        co_return;
    }

    if (!exists(siteRoot, QStringLiteral("node_modules/.bin/astro")) || !AstroRequirements::launcher(siteRoot)) {
        // The site's own manager (through corepack when it is not
        // installed): another one would write a second lockfile.
        const PackageManager manager = PackageManager::of(siteRoot);
        auto locating = manager.installCommand(siteRoot);
        const std::optional<QString> found = co_await locating;
        if (superseded())
            co_return;
        if (!found) {
            setState(State::failed(manager.unavailableText()));
            co_return;
        }
        const QString command = *found;
        m_installCommand = command;
        if (m_hooks.running) {
            if (const std::optional<QString> other = m_hooks.running()) {
                setState(State::failed(tr("Es läuft schon „%1“ in dieser Website.").arg(*other)));
                co_return;
            }
        }
        // Agreement is remembered for one folder, so a retry there installs without asking;
        // another folder or forgetConsent() brings the question back. Without a consent callback
        // agreed stays false.
        if (m_consentedRoot != siteRoot) {
            bool agreed = false;
            if (m_consent) {
                auto asked = m_consent(command);
                agreed = co_await asked;
            }
            if (superseded())
                co_return;
            if (!agreed) {
                setState(State::failed(
                    tr("Ohne die Abhängigkeiten startet die Vorschau nicht. „Erneut versuchen“ fragt noch einmal.")));
                co_return;
            }
            m_consentedRoot = siteRoot;
            // Another command may have begun while the question was open.
            if (m_hooks.running) {
                if (const std::optional<QString> other = m_hooks.running()) {
                    setState(State::failed(tr("Es läuft schon „%1“ in dieser Website.").arg(*other)));
                    co_return;
                }
            }
        }
        setState(State::installing());
        if (m_hooks.set)
            m_hooks.set(installCommandName());
        // Listed before the install, so that the call after it has the earlier lockfiles to
        // compare with.
        const QStringList lockfiles = PackageManager::lockfilesIn(siteRoot);
        auto install = run(command, siteRoot, false, generation);
        const int status = co_await install;
        manager.removeStrayLockfiles(siteRoot, lockfiles);
        if (!self)
            co_return;
        // This comes before the superseded test because stop() lets an install run on: the site's
        // command has to be cleared when it ends, even though this start no longer counts.
        if (m_hooks.set)
            m_hooks.set(std::nullopt);
        if (superseded())
            co_return;
        // 127 is the shell's exit status for a command it did not find.
        if (status == 127) {
            setState(State::failed(tr("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.")));
            co_return;
        }
        if (status != 0) {
            // What failed and what to do, in German; the output stays in
            // the log below for reading.
            setState(State::failed(manager.installFailureText(status, m_log)));
            co_return;
        }
        if (!exists(siteRoot, QStringLiteral("node_modules/.bin/astro"))) {
            setState(State::failed(tr("Astro ist nach der Installation nicht unter node_modules/.bin/astro zu finden.")));
            co_return;
        }
    }
    const std::optional<QString> launcher = AstroRequirements::launcher(siteRoot);
    if (!launcher) {
        setState(State::failed(
            tr("Astros Startdatei ist nicht zu finden: node_modules/astro/package.json nennt unter „bin“ keine.")));
        co_return;
    }

    setState(State::starting());
    const quint16 port = m_portFinder ? m_portFinder().value_or(fallbackPort) : fallbackPort;
    auto server = run(serverCommand(*launcher, port), siteRoot, true, generation);
    // Waits for the whole life of the server. receive() sets running meanwhile, so the code after
    // the superseded test deals with a server that ended by itself or did not start.
    const int status = co_await server;
    // A stop or a newer start took over: the end of this server is theirs.
    if (superseded())
        co_return;
    m_process.clear();
    if (status == 127)
        setState(State::failed(tr("Node wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.")));
    else
        setState(State::failed(tr("Der Vorschau-Server hat sich beendet (Exit %1).").arg(status)));
}

void DuvadidServer::stop()
{
    // Raised before the process is told to stop, so that output still arriving from it is dropped
    // and the waiting start() returns without reporting a failure.
    ++m_generation;
    if (m_process)
        m_process->stop();
    m_process.clear();
    setState(State::stopped());
}

void DuvadidServer::shutdown()
{
    stop();
    if (m_install)
        m_install->stop();
}

// Starts the command and returns its exit status, or -1 when it could not be started. The process
// and its reader live in this coroutine's frame, so m_process or m_install points at an object
// that goes when run() ends. keep picks the pointer: true for the server, which stop() ends, false
// for the install, which it leaves alone.
QCoro::Task<int> DuvadidServer::run(QString command, QString folder, bool keep, quint64 generation)
{
    QPointer<DuvadidServer> self(this);
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment = system;
    environment.insert(QStringLiteral("BROWSER"), QStringLiteral("none"));
    ChildProcess::Options options = Shell::options(command, folder, environment);
    // The server and its install see the application's own CI variable.
    if (system.contains(QStringLiteral("CI")))
        options.environment->insert(QStringLiteral("CI"), system.value(QStringLiteral("CI")));
    else
        options.environment->remove(QStringLiteral("CI"));
    ChildProcess process(std::move(options));

    DuvadidOutput reader;
    // Lines of a superseded command are discarded here, so an install that runs on after stop()
    // cannot write into the log of a later start.
    const auto deliver = [self, generation](const QStringList &lines) {
        if (self && self->m_generation == generation && !lines.isEmpty())
            self->receive(lines);
    };
    process.onOutput = [&reader, deliver](const QByteArray &bytes) { deliver(reader.feed(bytes)); };

    if (keep)
        m_process = &process;
    else
        m_install = &process;
    QCoro::Task<bool> starting = process.start();
    if (!co_await std::move(starting)) {
        deliver({tr("Start fehlgeschlagen: %1").arg(process.errorString())});
        co_return -1;
    }
    QCoro::Task<int> ending = process.finished();
    const int status = co_await std::move(ending);
    deliver(reader.finish());
    co_return status;
}

void DuvadidServer::appendLog(const QString &line)
{
    m_log.append(line);
}

void DuvadidServer::receive(const QStringList &lines)
{
    static const QRegularExpression address(
        QStringLiteral("http://(?:127\\.0\\.0\\.1|localhost):[0-9]+/?"));
    bool added = false;
    for (const QString &raw : lines) {
        // Escapes go before the search because a colour code can sit inside the address, for
        // example in front of the port.
        const QString line = withoutEscapes(raw);
        for (const QString &piece : splitLines(line)) {
            if (isBlank(piece))
                continue;
            for (const QString &entry : readable(piece)) {
                appendLog(entry);
                added = true;
            }
        }
        // Only the first address counts: once running is set, later ones are just logged, and one
        // printed during an install is ignored.
        if (m_state.kind == State::Kind::starting) {
            const QRegularExpressionMatch match = address.match(line);
            if (match.hasMatch()) {
                const QUrl url(match.captured(0), QUrl::StrictMode);
                if (url.isValid() && !url.host().isEmpty())
                    setState(State::running(url));
            }
        }
    }
    // Trimmed once per batch, from the front: 305 lines lose the oldest 5.
    if (m_log.size() > logLimit)
        m_log.remove(0, m_log.size() - logLimit);
    if (added)
        emit logChanged();
}

// A line that is not a JSON object with a text message comes back unchanged. With the label "vite"
// and the message "a", break, "b" the result is "[vite] a" and "[vite] b"; an empty message gives
// no lines at all.
QStringList DuvadidServer::readable(const QString &line)
{
    if (!line.startsWith(u'{'))
        return {line};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {line};
    const QJsonObject object = document.object();
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (!message.isString())
        return {line};
    QString prefix;
    const QJsonValue label = object.value(QStringLiteral("label"));
    if (label.isString() && label.toString() != QStringLiteral("SKIP_FORMAT"))
        prefix = QLatin1Char('[') + label.toString() + QStringLiteral("] ");
    QStringList result;
    for (const QString &piece : splitLines(message.toString()))
        result << prefix + piece;
    return result;
}

// Binding to port 0 lets the kernel choose a free port, which getsockname() then reports in
// network byte order. The socket is closed before returning, so that the server can bind the port
// itself. When a call fails the result is empty, and start() then uses fallbackPort.
std::optional<quint16> DuvadidServer::freePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return std::nullopt;
    std::optional<quint16> port;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        socklen_t length = sizeof address;
        if (::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ::close(socket);
    return port;
}

} // namespace Ravelsund
