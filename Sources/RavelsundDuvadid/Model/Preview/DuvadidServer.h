#pragma once

#include "Model/Preview/DuvadidOutput.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>


namespace Ravelsund {

class ChildProcess;

// The site's own Astro development server on a free loopback port, for the
// live preview: installs the dependencies first when Astro is missing (after
// asking), keeps the last 300 output lines readable and publishes its state
// with the address once the server has printed it. Lives on the GUI thread;
// the processes run in their own process group and end with the server.
class DuvadidServer : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        enum class Kind { stopped, installing, starting, running, failed };
        Kind kind = Kind::stopped;
        QUrl url;        // running
        QString message; // failed

        static State stopped() { return {}; }
        static State installing() { return {Kind::installing, {}, {}}; }
        static State starting() { return {Kind::starting, {}, {}}; }
        static State running(QUrl url) { return {Kind::running, std::move(url), {}}; }
        static State failed(QString message) { return {Kind::failed, {}, std::move(message)}; }
        friend bool operator==(const State &, const State &) = default;
    };

    static constexpr int logLimit = 300;
    static constexpr quint16 fallbackPort = 4321;

    explicit DuvadidServer(QObject *parent = nullptr);
    // Ends a running server and a running install.
    ~DuvadidServer() override;

    const State &state() const { return m_state; }
    const QStringList &log() const { return m_log; }
    // The command of the latest install ("npm ci", "pnpm install
    // --frozen-lockfile"); empty before the first.
    const QString &installCommand() const { return m_installCommand; }
    const std::optional<QString> &siteRoot() const { return m_siteRoot; }
    bool isActive() const;

    // Starts the server for a site folder (installing first when needed) and
    // returns when it has ended or failed; at once when the folder is
    // already active. A start superseded by stop() or a newer start changes
    // nothing when its command ends.
    QCoro::Task<> start(QString siteRoot);
    // Stops at once (SIGTERM to the server's process group) and sets
    // stopped. A running install goes on; its end changes nothing.
    void stop();
    // stop(), and a running install is ended too: the window closes or the
    // application quits.
    void shutdown();

    // Asked once per opening of a site before "npm ci"/"npm install": gives
    // true when the user agrees. Without one, installs are declined.
    using Consent = std::function<QCoro::Task<bool>(QString command)>;
    void setInstallConsent(Consent consent) { m_consent = std::move(consent); }
    // The site was opened anew: the next install asks again.
    void forgetConsent() { m_consentedRoot.reset(); }

    // The install is a command of the site: the command another window (or
    // this one) runs for the site, and where to note the install's own name.
    struct CommandHooks
    {
        std::function<std::optional<QString>()> running;
        std::function<void(std::optional<QString>)> set;
    };
    void setCommandHooks(CommandHooks hooks) { m_hooks = std::move(hooks); }

    // The port of the next server; tests put in one that finds none.
    using PortFinder = std::function<std::optional<quint16>()>;
    void setPortFinder(PortFinder finder) { m_portFinder = std::move(finder); }

    // The command name shown while the install runs.
    static QString installCommandName();
    // One output line as log lines: JSON lines of Astro's logger become their
    // message with "[label] " before each line.
    static QStringList readable(const QString &line);
    // A free TCP port on 127.0.0.1, or nothing.
    static std::optional<quint16> freePort();
    // The server command for Astro's launcher (AstroRequirements::launcher)
    // and a port.
    static QString serverCommand(const QString &launcher, quint16 port);
    // The process id of the server process, 0 without one (tests).
    qint64 serverProcessId() const;

    // Complete output lines of the current command (the output reader hands
    // them over; tests feed them directly).
    void receive(const QStringList &lines);

signals:
    void stateChanged();
    void logChanged();
    void siteRootChanged();

private:
    void setState(State state);
    void setSiteRoot(std::optional<QString> root);
    QCoro::Task<int> run(QString command, QString folder, bool keep, quint64 generation);
    void appendLog(const QString &line);

    State m_state;
    QString m_installCommand;
    QStringList m_log;
    std::optional<QString> m_siteRoot;
    QPointer<ChildProcess> m_process;
    QPointer<ChildProcess> m_install;
    // Counts starts and stops; a start whose number is no longer current was
    // superseded.
    quint64 m_generation = 0;
    Consent m_consent;
    std::optional<QString> m_consentedRoot;
    CommandHooks m_hooks;
    PortFinder m_portFinder;
};

} // namespace Ravelsund
