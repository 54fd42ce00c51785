#pragma once

#include "Assistant/AgentAccess.h"
#include "Assistant/ClaudeScope.h"
#include "Assistant/CommandGrammar.h"
#include "Assistant/SiteFingerprint.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace Ravelsund {

// Judges what an agent asks to do (read, search, edit, run) against the site
// folder, the task's scope and the access mode the user chose: allow, refuse
// with a German reason, or put the question to the user.
class AgentPolicy
{
public:
    using Access = AgentAccess;

    struct Request
    {
        QString kind; // "read", "search", "edit", "execute", "delete", "move", …
        std::optional<QString> command;
        QStringList paths; // absolute or relative to the site
        // Values the agent gave under path keys this policy does not know:
        // judged as lying outside the site.
        QStringList unknownPaths;

        friend bool operator==(const Request &, const Request &) = default;
    };

    struct Decision
    {
        enum class Kind { reject, ask, allow };

        static Decision reject(QString message) { return {Kind::reject, std::move(message)}; }
        static Decision ask(QString message) { return {Kind::ask, std::move(message)}; }
        static Decision allow() { return {Kind::allow, QString()}; }

        bool isAllowed() const { return kind == Kind::allow; }

        Kind kind = Kind::allow;
        QString message;

        friend bool operator==(const Decision &, const Decision &) = default;
    };

    // projectState: the site's fingerprint when the conversation began.
    // After any file that is not content changed (or when it is not given),
    // installing and running the site's scripts or Astro is never allowed
    // without the user.
    AgentPolicy(const QString &root, ClaudeScope scope, const QStringList &extraReadable, Access access,
                std::optional<SiteFingerprint> projectState = std::nullopt);

    const QString &root() const { return m_root; }
    const ClaudeScope &scope() const { return m_scope; }
    const QStringList &extraReadable() const { return m_extraReadable; }
    Access access() const { return m_access; }

    Decision decide(const Request &request) const;

    // The key under which the user's "always" for a request is remembered for
    // the rest of the conversation; nothing when it cannot be remembered. A
    // command is remembered exactly (its words joined by one blank); a file
    // access for the folders of all its paths.
    static std::optional<QString> rememberKey(const Request &request);
    // What an "always" for the request covers, in words for the question;
    // empty when it cannot be remembered.
    static QString rememberScope(const Request &request);
    // Whether a command matches one of the patterns of allowed commands.
    static bool matchesAllowlist(const QString &command);
    // Characters that make a command compound.
    static const QSet<QChar> &forbiddenCharacters();

    // The real location of a path (absolute or relative to the site): links
    // resolved as the system would follow them, a missing tail judged by its
    // nearest existing folder. Nothing for an empty path or one that cannot be
    // resolved (a dangling link on the way).
    std::optional<QString> resolve(const QString &path) const;

    // Whether a resolved location is a credentials file.
    static bool isSecret(const QString &location);

private:
    Decision strictDecision(const Request &request) const;
    Decision writeDecision(const QStringList &paths) const;
    Decision commandDecision(const QString &command) const;
    // cp and mv: every name the copy or move creates, judged as written.
    Decision copyDecision(const QStringList &sources, const QString &target,
                          const CommandGrammar::Reading &reading) const;
    bool isReadable(const QString &location) const;
    bool isInsideGit(const QString &location) const;
    bool isInsideInstalled(const QString &location) const;
    bool holdsGit(const QString &location) const;
    // Whether a resolved location is a configuration Astro runs as code: the
    // Astro configuration or the content configuration, or a file with a
    // second name (which may be one of them under another name).
    bool isRunConfiguration(const QString &location) const;
    static QString runConfigurationQuestion(const QString &path);
    bool projectChanged() const;
    // The names a command word stands for once the shell expanded its
    // patterns; the word itself when it has none or matches nothing;
    // nothing when it matches too many.
    std::optional<QStringList> expansions(const QString &text) const;

    QString m_root;
    ClaudeScope m_scope;
    QStringList m_extraReadable;
    Access m_access;
    std::optional<SiteFingerprint> m_projectState;
};

} // namespace Ravelsund
