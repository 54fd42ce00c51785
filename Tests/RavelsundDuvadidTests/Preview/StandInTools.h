#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <initializer_list>

namespace Ravelsund::Testing {

// Runs the event loop until the condition holds or the limit passed.
inline bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// What an install leaves of Astro in a site folder, as the stand-ins want
// it: the launcher named by the package's "bin" and the ".bin" entry.
inline void writeStandInAstro(const QString &site)
{
    QDir().mkpath(site + "/node_modules/.bin");
    QDir().mkpath(site + "/node_modules/astro");
    for (const auto &[path, text] : {std::pair{"/node_modules/.bin/astro", "#!/bin/sh\n"},
                                     std::pair{"/node_modules/astro/astro.js", ""},
                                     std::pair{"/node_modules/astro/package.json",
                                               R"({"name":"astro","version":"5.18.2","bin":{"astro":"astro.js"}})"}}) {
        QFile file(site + QLatin1String(path));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }
    QFile(site + "/node_modules/.bin/astro").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

inline void writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// The npm registry is a closed loopback port while the object lives: the
// check does not wait for the network.
class NoRegistry
{
public:
    NoRegistry() { QSettings().setValue("npm.registryBase", "http://127.0.0.1:9/"); }
    ~NoRegistry() { QSettings().remove("npm.registryBase"); }
};

// Stand-in "npm" and "node" programs first on the product's search path
// (RAVELSUND_TEST_PATH), and on request the site package managers. They
// write what they were called with into the record folder and behave as the
// variables STANDIN_NPM and STANDIN_NODE say; the variable is put back when
// the object goes.
class StandInTools
{
    // What an install leaves in the folder it runs in: Astro with its
    // launcher and the ".bin" entry.
    static constexpr const char *installsAstro = R"(
mkdir -p node_modules/.bin node_modules/astro && printf '#!/bin/sh\n' > node_modules/.bin/astro && chmod +x node_modules/.bin/astro
printf '{"name":"astro","version":"5.18.2","bin":{"astro":"astro.js"}}' > node_modules/astro/package.json
: > node_modules/astro/astro.js
)";

public:
    StandInTools()
    {
        m_previous = qgetenv("RAVELSUND_TEST_PATH");
        qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(m_bin.path()));
        qputenv("STANDIN_RECORD", QFile::encodeName(m_record.path()));
        qputenv("STANDIN_NPM", "ok");
        qputenv("STANDIN_NODE", "serve");
        writeScript(m_bin.filePath("npm"), R"(#!/bin/bash
[ "$1" = --version ] && { echo 10.9.0; exit 0; }
echo "$*" >> "$STANDIN_RECORD/npm-calls"
case "$STANDIN_NPM" in
  wait) while [ ! -e "$STANDIN_RECORD/release" ]; do sleep 0.05; done ;;
  fail) echo "npm ERR! kaputt"; exit 1 ;;
  missing) exit 127 ;;
  noastro) exit 0 ;;
esac
echo "Nebenbei: http://127.0.0.1:9999/")" + QByteArray(installsAstro));
        writeScript(m_bin.filePath("node"), R"(#!/bin/bash
# Node's own version, and Astro's, as the check asks the launcher for it.
[ "$*" = --version ] && { echo v20.19.2; exit 0; }
if [ "${@: -1}" = --version ] && [ $# -gt 1 ]; then printf '\n  astro  v5.18.2\n'; exit 0; fi
echo "$*" >> "$STANDIN_RECORD/node-calls"
echo $$ > "$STANDIN_RECORD/node-pid"
port="${@: -1}"
read -t 0.1 line && echo "gelesen: $line"
case "$STANDIN_NODE" in
  exit0) echo "fertig"; exit 0 ;;
  missing) exit 127 ;;
  silent) sleep 600 & wait ;;
  address) echo "Local $STANDIN_ADDRESS"; sleep 600 & wait ;;
  chunks)
    for f in "$STANDIN_RECORD"/chunk-*; do cat "$f"; sleep 0.3; done
    sleep 600 & wait ;;
  longline) head -c 20000000 /dev/zero | tr '\0' x; echo; echo fertig; sleep 600 & wait ;;
  *)
    printf '\033[32m  ┃ Local    \033[1mhttp://127.0.0.1:%s/\033[0m\n' "$port"
    printf 'später: http://127.0.0.1:1/\n'
    sleep 600 & wait ;;
esac
)");
    }
    ~StandInTools()
    {
        if (m_previous.isNull())
            qunsetenv("RAVELSUND_TEST_PATH");
        else
            qputenv("RAVELSUND_TEST_PATH", m_previous);
    }

    QString record(const QString &name) const
    {
        QFile file(m_record.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    QString recordPath(const QString &name) const { return m_record.filePath(name); }
    void release() const { QFile(m_record.filePath("release")).open(QIODevice::WriteOnly); }
    // The folder of the stand-ins, where a test puts programs of its own.
    QDir bin() const { return QDir(m_bin.path()); }

    // A node that only answers with its version, whatever it is asked;
    // without one, a node that is not there.
    void writeNode(const char *version) const
    {
        writeScript(m_bin.filePath("node"), version ? QByteArray("#!/bin/sh\necho ") + version + "\n"
                                                    : QByteArray("#!/bin/sh\nexit 127\n"));
    }

    // Site package managers (pnpm, yarn, corepack) beside npm. Asked for
    // their version (the check names the manager's) they only answer 9.15.9;
    // anything else they record in "manager-calls" and install as npm's
    // stand-in does, leaving a package-lock.json too while STANDIN_STRAY is
    // set.
    void writeManagers(std::initializer_list<const char *> programs = {"pnpm", "yarn", "corepack"}) const
    {
        const QByteArray body = QByteArray(R"(#!/bin/bash
case " $* " in *" --version "*) echo 9.15.9; exit 0 ;; esac
echo "$(basename "$0") $*" >> "$STANDIN_RECORD/manager-calls"
[ -n "$STANDIN_STRAY" ] && echo '{}' > package-lock.json)") + installsAstro;
        for (const char *program : programs)
            writeScript(m_bin.filePath(QString::fromLatin1(program)), body);
    }
    // The managers' calls, in order.
    QStringList managerCalls() const { return record("manager-calls").split(u'\n', Qt::SkipEmptyParts); }

private:
    QTemporaryDir m_bin;
    QTemporaryDir m_record;
    QByteArray m_previous;
};

} // namespace Ravelsund::Testing
