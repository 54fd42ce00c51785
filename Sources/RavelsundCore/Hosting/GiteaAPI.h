#pragma once

#include "Foundation/Error.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace Ravelsund {

// The small client of a Gitea server's REST API: is there a Gitea, whose is
// a token, what is a repository. Only reads.
class GiteaAPI
{
public:
    struct Repository
    {
        QString fullName;
        QString cloneURL;
        std::optional<QUrl> webURL;
        bool isEmpty = false;
        bool isPrivate = false;
        bool canPush = false;

        friend bool operator==(const Repository &, const Repository &) = default;
    };

    class APIError : public Error
    {
    public:
        enum class Kind { unreachable, http, notGitea, unauthorized, forbidden };

        static APIError unreachable(const QString &transportText);
        static APIError http(int status, const QString &serverMessage);
        static APIError notGitea();
        static APIError unauthorized();
        static APIError forbidden();

        Kind kind() const { return m_kind; }
        int status() const { return m_status; }
        // The transport failure's text (unreachable) or the server's message (http).
        const QString &detail() const { return m_detail; }

        friend bool operator==(const APIError &a, const APIError &b)
        {
            return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_detail == b.m_detail;
        }

    private:
        APIError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
        Kind m_kind;
        int m_status = 0;
        QString m_detail;
    };

    struct Located;

    // A client for the server address the user typed: blanks trimmed,
    // "https://" added when there is no scheme, the API path and trailing
    // slashes cut, query, fragment and any password dropped. Nothing when no
    // http(s) address with a host results.
    static std::optional<GiteaAPI> make(const QString &server, QNetworkAccessManager *session);

    const QUrl &server() const { return m_server; }
    QNetworkAccessManager *session() const { return m_session; }

    // The server's version ("version"). Throws APIError (notGitea when the
    // answer is not Gitea's).
    QCoro::Task<QString> version() const;
    // The login of the token's owner; nothing when the token may not read
    // its user (403) or the answer names none. Throws APIError, JSONError.
    QCoro::Task<std::optional<QString>> login(QString token) const;
    // The repository; nothing when the server answers 404. Throws APIError,
    // JSONError.
    QCoro::Task<std::optional<Repository>> repository(QString owner, QString name, QString token) const;

    // Throws JSONError, APIError notGitea.
    static Repository parseRepository(const QByteArray &body);
    // Server, owner and name of a repository address: a clone address or the
    // address of any page of the repository.
    static std::optional<Located> repositoryFrom(const QString &address, QNetworkAccessManager *session);
    // Whether the address names a server (scheme and host) but no repository.
    static bool isServerOnly(const QString &address);
    // The path segments that name pages inside a repository ("src", "issues", …).
    static const QStringList &repositoryPages();

    QUrl tokenPage() const;
    QUrl newRepositoryPage() const;

    friend bool operator==(const GiteaAPI &a, const GiteaAPI &b)
    {
        return a.m_server == b.m_server && a.m_session == b.m_session;
    }

private:
    GiteaAPI(QUrl server, QNetworkAccessManager *session) : m_server(std::move(server)), m_session(session) {}

    QUrl below(const QString &path) const;
    QCoro::Task<QByteArray> request(QString path, std::optional<QString> token) const;

    QUrl m_server;
    QNetworkAccessManager *m_session;
};

struct GiteaAPI::Located
{
    GiteaAPI api;
    QString owner;
    QString name;
};

} // namespace Ravelsund
