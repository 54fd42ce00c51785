#pragma once

#include "Foundation/Error.h"
#include "Git/GitCredentials.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace Ravelsund {

class JSONValue;

// GitHub sign-in by the OAuth 2.0 device authorization grant (RFC 8628) of
// the application's OAuth App, the renewal of its tokens and the account
// behind a token. A plain value holding configuration only; every network
// operation can be stopped through its std::stop_token (CancellationError).
class GitHubDeviceFlow
{
public:
    struct Code
    {
        QString deviceCode;
        QString userCode;
        QUrl verificationURI;
        QDateTime expiresAt;
        int interval = 5;

        friend bool operator==(const Code &, const Code &) = default;
    };

    struct Token
    {
        QString accessToken;
        std::optional<QDateTime> expiresAt;
        std::optional<QString> refreshToken;
        std::optional<QDateTime> refreshExpiresAt;

        // Whether the token expires less than 300 seconds after `now` (or
        // has expired); never for a token without expiry.
        bool needsRefresh(const QDateTime &now) const;

        friend bool operator==(const Token &, const Token &) = default;
    };

    struct User
    {
        QString login;
        qint64 id = 0;
        std::optional<QString> name;

        // "<id>+<login>@" and the GitHub no-reply domain.
        static QString noreplyEmail(qint64 id, const QString &login);
        QString noreplyEmail() const { return noreplyEmail(id, login); }

        friend bool operator==(const User &, const User &) = default;
    };

    class FlowError : public Error
    {
    public:
        enum class Kind { refreshNotPossible, github, denied, expired };

        static FlowError refreshNotPossible(const QString &reason);
        static FlowError github(const QString &message);
        static FlowError denied();
        static FlowError expired();

        Kind kind() const { return m_kind; }
        // The reason (refreshNotPossible) or GitHub's message (github).
        const QString &detail() const { return m_detail; }

        friend bool operator==(const FlowError &a, const FlowError &b)
        {
            return a.m_kind == b.m_kind && a.m_detail == b.m_detail;
        }

    private:
        FlowError(Kind kind, QString message, QString detail = {})
            : Error(std::move(message)), m_kind(kind), m_detail(std::move(detail))
        {
        }
        Kind m_kind;
        QString m_detail;
    };

    using Clock = std::function<QDateTime()>;
    // How the wait between two polls is spent; throws CancellationError
    // when stopped. The default waits on the event loop.
    using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds, std::stop_token)>;

    GitHubDeviceFlow(QString clientID, QNetworkAccessManager *session, QUrl base);

    // The application's flow: its OAuth App, the shared session and the
    // GitHub web base of the settings.
    static GitHubDeviceFlow standard();
    // The client identifier of the application's OAuth App (a setting).
    static QString defaultClientID();
    // "repo workflow"
    static QString scopes();

    const QString &clientID() const { return m_clientID; }
    QNetworkAccessManager *session() const { return m_session; }
    const QUrl &base() const { return m_base; }

    // Throws HttpTransportError, CancellationError, JSONError, FlowError github.
    QCoro::Task<Code> requestCode(std::stop_token stop = {}) const;
    // Polls until the user confirmed the code on GitHub. Throws as
    // requestCode and FlowError expired or denied.
    QCoro::Task<Token> waitForToken(Code code, Clock now = {}, std::stop_token stop = {}, Sleeper sleep = {}) const;
    // A new token by the refresh grant; FlowError refreshNotPossible when the
    // token has no refresh token (nothing is sent) or GitHub refuses.
    QCoro::Task<Token> refresh(Token token, std::stop_token stop = {}) const;
    // The account of the token, from the REST API's "user".
    QCoro::Task<User> user(Token token, QUrl api, std::stop_token stop = {}) const;

    // A token answer received at `now`. Throws FlowError github.
    static Token tokenFrom(const JSONValue &answer, const QDateTime &now);
    static GitCredentials gitCredentials(const Token &token, const QString &login);
    // The GitHub page on which the user grants organisations access to the app.
    QUrl authorizationSettings() const;
    // application/x-www-form-urlencoded, keys sorted, space as %20.
    static QByteArray formEncoded(const QMap<QString, QString> &fields);

private:
    QUrl below(const QString &path) const;
    QCoro::Task<JSONValue> post(QString path, QMap<QString, QString> fields, std::stop_token stop) const;

    QString m_clientID;
    QNetworkAccessManager *m_session;
    QUrl m_base;
};

} // namespace Ravelsund
