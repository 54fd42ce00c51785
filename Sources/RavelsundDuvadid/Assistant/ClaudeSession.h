#pragma once

#include "Foundation/WriteEqual.h"
#include "Assistant/AskChoice.h"
#include "Assistant/AskRequest.h"
#include "Assistant/AssistantBackendKind.h"
#include "Assistant/ClaudeScope.h"
#include "Assistant/ContentSnapshot.h"
#include "Assistant/SiteFingerprint.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

template <class T> class QPromise;

namespace Ravelsund {

class AssistantBackend;
struct ClaudeEvent;

// One assistant conversation of a window: the transcript, the answer still
// streaming in, the permission question put to the user, and the files the
// assistant changed since the conversation's first prompt, which it can put
// back. Talks to the agent through the backend chosen in the settings.
class ClaudeSession : public QObject
{
    Q_OBJECT

public:
    // One transcript row.
    struct Item
    {
        enum class Kind { prompt, answer, activity, denied, notice, error };

        QUuid id = QUuid::createUuid();
        Kind kind = Kind::notice;
        QString text;

        friend bool operator==(const Item &, const Item &) = default;
    };

    struct Attachments
    {
        QString folder;
        QStringList names;
    };

    // Asks the user whether the ACP agent may be installed; true to install.
    using InstallConsent = std::function<QCoro::Task<bool>()>;

    explicit ClaudeSession(QObject *parent = nullptr);
    ~ClaudeSession() override;

    // ---- Observed state ----
    const std::vector<Item> &items() const { return m_items; }
    const QString &liveText() const { return m_liveText; }
    bool isRunning() const { return m_isRunning; }
    const std::optional<QString> &collection() const { return m_collection; }
    bool siteWide() const { return m_siteWide; }
    const ContentSnapshot::Changes &changes() const { return m_changes; }
    const QString &model() const { return m_model; }
    const std::optional<QString> &executable() const { return m_executable; }
    bool located() const { return m_located; }
    const std::optional<QString> &lastEntry() const { return m_lastEntry; }
    void setLastEntry(std::optional<QString> value);
    const std::optional<AskRequest> &pendingAsk() const { return m_pendingAsk; }
    // A snapshot of the site's files is held (a conversation has begun).
    bool hasSnapshot() const { return m_snapshot != nullptr; }
    // The digest of the site's fingerprint (SiteFingerprint) for which the
    // person was last asked whether the window may run "astro sync" in this
    // conversation; nothing before the first question.
    const std::optional<QByteArray> &schemaSyncAsked() const { return m_schemaSyncAsked; }
    void setSchemaSyncAsked(std::optional<QByteArray> value) { m_schemaSyncAsked = std::move(value); }

    // How the window asks before the ACP agent is installed; without one the
    // install counts as declined.
    void setInstallConsent(InstallConsent consent) { m_installConsent = std::move(consent); }
    // Tests and tools: the backend to use instead of the selected kind's.
    using BackendFactory = std::function<std::unique_ptr<AssistantBackend>(AssistantBackendKind)>;
    void setBackendFactory(BackendFactory factory) { m_backendFactory = std::move(factory); }

    // ---- Operations ----
    // One turn: the snapshot on the first prompt, the prompt row, the run,
    // then the changes. Never throws; returns at once while a turn runs, and
    // with the command-line backend before the program was found.
    QCoro::Task<> send(QString prompt, std::optional<QString> collection, QString root, ClaudeScope scope,
                       QString systemPrompt, QString model, std::optional<Attachments> attachments);
    // Answers the pending permission question, if there is one.
    void answerAsk(AskChoice choice);
    // Stops the running turn ("Abgebrochen.").
    void cancel();
    // Ends the conversation and forgets it.
    void reset();
    // The window closes: the agent ends (its whole process group), and so
    // does a running install of it; the transcript stays as it is.
    void end();
    // Compares the files with the snapshot (off the GUI thread) and sets changes.
    QCoro::Task<> refreshChanges();
    // Puts the confirmed paths back as the snapshot has them and ends the
    // conversation; gives the confirmed paths that could not be put back
    // (not kept as text). Throws FileError when putting back failed; the
    // conversation then stays as it is.
    QCoro::Task<QStringList> discard(QStringList confirmed);
    // Takes the files the window itself wrote as they are now into the
    // snapshot, so they are neither listed nor put back.
    void adopt(const QStringList &paths);
    // Looks for the Claude Code program, once per session.
    QCoro::Task<> locate();

    // ---- Programs (ClaudeSession+Programs.cpp) ----
    // The Claude Code program: ~/.local/bin, /opt/homebrew/bin,
    // /usr/local/bin, else what the login shell's "command -v claude" names
    // (only an absolute path counts).
    static QCoro::Task<std::optional<QString>> findExecutable();
    // The last output line of the program run with "--version".
    static QCoro::Task<std::optional<QString>> version(QString program);
    // Runs one command line in the login shell (with the shell preamble,
    // input from the null device) and gives the last non-empty line of its
    // standard output; nothing when it prints none, cannot start or has not
    // ended after 15 seconds.
    static QCoro::Task<std::optional<QString>> shell(QString command);
    // The same with another time limit.
    static QCoro::Task<std::optional<QString>> shell(QString command, std::chrono::milliseconds limit);
    // The last non-empty piece of an output split at every line break.
    static std::optional<QString> lastLine(const QString &output);

signals:
    void itemsChanged();
    void liveTextChanged();
    void isRunningChanged();
    void collectionChanged();
    void siteWideChanged();
    void changesChanged();
    void modelChanged();
    void executableChanged();
    void locatedChanged();
    void lastEntryChanged();
    void pendingAskChanged();

private:
    template <class T> void writeEqual(T &slot, T value, void (ClaudeSession::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
    void append(Item::Kind kind, QString text, bool suppressesError = false);
    void handle(const ClaudeEvent &event);
    QCoro::Task<AskChoice> requestUser(AskRequest request);
    std::unique_ptr<AssistantBackend> makeBackend(AssistantBackendKind kind);
    QCoro::Task<ContentSnapshot::Changes> compare();

    std::vector<Item> m_items;
    QString m_liveText;
    bool m_isRunning = false;
    std::optional<QString> m_collection;
    bool m_siteWide = false;
    ContentSnapshot::Changes m_changes;
    QString m_model;
    std::optional<QString> m_executable;
    bool m_located = false;
    std::optional<QString> m_lastEntry;
    std::optional<AskRequest> m_pendingAsk;

    std::shared_ptr<const ContentSnapshot> m_snapshot;
    std::optional<SiteFingerprint> m_projectState; // with the snapshot
    std::optional<QByteArray> m_schemaSyncAsked;
    std::unique_ptr<AssistantBackend> m_backend;
    std::optional<AssistantBackendKind> m_backendKind;
    std::map<QString, size_t> m_toolItems;
    std::optional<QString> m_root;
    std::shared_ptr<QPromise<AskChoice>> m_askContinuation;
    // Rows after which a failed run adds no error row of its own: the
    // cancellation and usage limits.
    QSet<QUuid> m_quietingRows;
    quint64 m_conversation = 0; // counts resets
    InstallConsent m_installConsent;
    BackendFactory m_backendFactory;
};

} // namespace Ravelsund
