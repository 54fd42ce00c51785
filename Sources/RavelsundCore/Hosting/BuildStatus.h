#pragma once

#include "Foundation/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace Ravelsund {

// The hosting service's build of one commit: an overall state and the
// single checks behind it, in the order in which the host listed them.
struct BuildStatus
{
    enum class State { none, running, success, failure };

    struct Check
    {
        QString name;
        State state = State::none;
        QString description;
        std::optional<QUrl> url;

        friend bool operator==(const Check &, const Check &) = default;
    };

    // The error of the build-status clients (and of the GitHub repository
    // check). Its message is the German text shown.
    class HostError : public Error
    {
    public:
        enum class Kind { http, missingPermission, unexpectedResponse, rateLimited };

        static HostError http(int status);
        static HostError missingPermission(const QString &permission);
        static HostError unexpectedResponse();
        // The host counts too many requests; asking again makes sense from
        // `retryAt` on.
        static HostError rateLimited(const QDateTime &retryAt);

        Kind kind() const { return m_kind; }
        int status() const { return m_status; }
        const QString &permission() const { return m_permission; }
        const QDateTime &retryAt() const { return m_retryAt; }

        friend bool operator==(const HostError &a, const HostError &b)
        {
            return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_permission == b.m_permission &&
                   a.m_retryAt == b.m_retryAt;
        }

    private:
        HostError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
        Kind m_kind;
        int m_status = 0;
        QString m_permission;
        QDateTime m_retryAt;
    };

    State state = State::none;
    QList<Check> checks;

    friend bool operator==(const BuildStatus &, const BuildStatus &) = default;

    // A host's word for a state: success/warning, failure/error,
    // pending/running/queued/waiting (any case); everything else is none.
    static State stateFromWord(const std::optional<QString> &word);
    // The checks folded into one state: none when empty, failure when one
    // failed, success when all passed, running otherwise.
    static BuildStatus combined(QList<Check> checks);
    // A combined commit status document of GitHub or Gitea. Throws JSONError
    // for text that is not JSON and HostError for a top level that is no
    // object.
    static BuildStatus parseCombined(const QByteArray &body);

    // The page of the first failed check with an address, else of the first
    // check with an address.
    std::optional<QUrl> logURL() const;
    // One line per failed check ("name: description"), when the build failed.
    std::optional<QString> failureText() const;
};

size_t qHash(BuildStatus::State state, size_t seed = 0);

} // namespace Ravelsund
