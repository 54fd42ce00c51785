/*
 * Signs a user in to GitHub without a password: requestCode fetches a code to show, waitForToken
 * polls with it until GitHub hands out a token, and refresh later trades the refresh token for a
 * new one. These three send their form through post, and both token answers are read by tokenFrom.
 * user asks the REST API instead, with the token as Bearer. The object keeps only its
 * configuration, so the caller has to carry Code and Token from step to step.
 */
#include "Hosting/GitHubDeviceFlow.h"

#include "Foundation/CancellationError.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"
#include "ProjectModel/JSONValue.h"

#include <QCoreApplication>
#include <QNetworkRequest>

#include <cmath>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("GitHubDeviceFlow", text);
}

std::optional<QString> stringMember(const JSONValue &object, const char *key)
{
    const JSONValue *value = object.find(QLatin1String(key));
    return value ? value->stringValue() : std::nullopt;
}

std::optional<qint64> integerMember(const JSONValue &object, const char *key)
{
    const JSONValue *value = object.find(QLatin1String(key));
    const std::optional<double> number = value ? value->numberValue() : std::nullopt;
    // Refuses fractions such as 900.5. The bound lies just under 2^53 (about 9.007e15), up to
    // which a double holds each whole number exactly, so the cast loses nothing.
    if (!number || std::trunc(*number) != *number || std::abs(*number) > 9.0e15)
        return std::nullopt;
    return qint64(*number);
}

QString githubMessage(const JSONValue &answer)
{
    // Prefers the readable sentence to the bare error code.
    if (auto description = stringMember(answer, "error_description"))
        return *description;
    if (auto error = stringMember(answer, "error"))
        return *error;
    return QStringLiteral("unerwartete Antwort");
}

} // namespace

bool GitHubDeviceFlow::Token::needsRefresh(const QDateTime &now) const
{
    // In milliseconds: a token that expires at 12:05:00 is still good at 12:00:00 (exactly 300000)
    // and due a second later. A past expiry gives a negative difference and is due as well.
    return expiresAt && now.msecsTo(*expiresAt) < 300 * 1000;
}

QString GitHubDeviceFlow::User::noreplyEmail(qint64 id, const QString &login)
{
    return QString::number(id) + u'+' + login + u'@' + HostingSettings::gitHubNoreplyDomain();
}

GitHubDeviceFlow::FlowError GitHubDeviceFlow::FlowError::refreshNotPossible(const QString &reason)
{
    // The bare reason is passed a second time as the detail, which callers can read and operator==
    // compares without the German sentence around it.
    return FlowError(Kind::refreshNotPossible,
                     tr("Zugang konnte nicht erneuert werden, bitte neu anmelden (%1).").arg(reason), reason);
}

GitHubDeviceFlow::FlowError GitHubDeviceFlow::FlowError::github(const QString &message)
{
    return FlowError(Kind::github, QStringLiteral("GitHub: ") + message, message);
}

GitHubDeviceFlow::FlowError GitHubDeviceFlow::FlowError::denied()
{
    return FlowError(Kind::denied, tr("Die Anmeldung wurde auf GitHub abgelehnt."));
}

GitHubDeviceFlow::FlowError GitHubDeviceFlow::FlowError::expired()
{
    return FlowError(Kind::expired, tr("Der Code ist abgelaufen. Bitte die Anmeldung neu starten."));
}

GitHubDeviceFlow::GitHubDeviceFlow(QString clientID, QNetworkAccessManager *session, QUrl base)
    : m_clientID(std::move(clientID)), m_session(session), m_base(std::move(base))
{
}

GitHubDeviceFlow GitHubDeviceFlow::standard()
{
    return GitHubDeviceFlow(defaultClientID(), HttpExchange::sharedSession(), HostingSettings::gitHubWebBase());
}

QString GitHubDeviceFlow::defaultClientID()
{
    return HostingSettings::gitHubClientID();
}

QString GitHubDeviceFlow::scopes()
{
    return QStringLiteral("repo workflow");
}

QUrl GitHubDeviceFlow::below(const QString &path) const
{
    QUrl url = m_base;
    QString basePath = m_base.path(QUrl::FullyEncoded);
    // Trailing slashes go first, so that a base path of "/x/" and "login/device/code" join with a
    // single slash.
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    // TolerantMode keeps existing percent escapes; the default mode of setPath would encode their
    // "%" again. authorizationSettings relies on this, since it passes an identifier that is
    // already encoded.
    url.setPath(basePath + u'/' + path, QUrl::TolerantMode);
    return url;
}

QByteArray GitHubDeviceFlow::formEncoded(const QMap<QString, QString> &fields)
{
    QByteArrayList pairs;
    // Keys and values are encoded separately, so an "&" or "=" inside a value cannot be mistaken
    // for a separator: "a&b" is sent as "a%26b".
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        pairs << QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    return pairs.join('&');
}

// The parameters are taken by value because they must outlive the suspension while the request is
// under way.
QCoro::Task<JSONValue> GitHubDeviceFlow::post(QString path, QMap<QString, QString> fields, std::stop_token stop) const
{
    QNetworkRequest request(below(path));
    request.setTransferTimeout(60000);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // GitHub answers device-flow errors in the body, whatever the status.
    const HttpAnswer answer = co_await HttpExchange::send(m_session, request, "POST", formEncoded(fields), stop);
    JSONValue document = JSONValue::parse(answer.body);
    // Only the shape is checked here; an "error" member is left to the callers, which treat it
    // differently.
    if (!document.isObject())
        throw FlowError::github(QStringLiteral("unerwartete Antwort"));
    co_return document;
}

QCoro::Task<GitHubDeviceFlow::Code> GitHubDeviceFlow::requestCode(std::stop_token stop) const
{
    // Stops before any request, as GitHub could not assign the sign-in to an app.
    if (m_clientID.isEmpty())
        throw FlowError::github(tr("Keine OAuth-App eingestellt (Einstellung „github.clientID“)."));
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("client_id"), m_clientID);
    fields.insert(QStringLiteral("scope"), scopes());
    const JSONValue answer = co_await post(QStringLiteral("login/device/code"), fields, stop);
    // GitHub gives a lifetime in seconds, not a point in time, so it is counted from the arrival
    // of the answer by the local clock.
    const QDateTime arrived = QDateTime::currentDateTimeUtc();
    const auto deviceCode = stringMember(answer, "device_code");
    const auto userCode = stringMember(answer, "user_code");
    const auto verification = stringMember(answer, "verification_uri");
    const QUrl verificationURI(verification.value_or(QString()), QUrl::StrictMode);
    // An error answer lacks these members and ends here too, with GitHub's own text if it sent
    // one. The separate test for empty text covers an address that is present but blank.
    if (!deviceCode || !userCode || !verification || !verificationURI.isValid() || verification->isEmpty())
        throw FlowError::github(githubMessage(answer));
    Code code;
    code.deviceCode = *deviceCode;
    code.userCode = *userCode;
    code.verificationURI = verificationURI;
    // Without a usable number the code lasts 900 seconds (15 minutes) and polls are 5 seconds
    // apart.
    code.expiresAt = arrived.addSecs(integerMember(answer, "expires_in").value_or(900));
    code.interval = int(integerMember(answer, "interval").value_or(5));
    co_return code;
}

QCoro::Task<GitHubDeviceFlow::Token> GitHubDeviceFlow::waitForToken(Code code, Clock now, std::stop_token stop,
                                                                    Sleeper sleep) const
{
    // An empty clock or sleeper is replaced by the real one; passing others lets the loop run
    // without real waiting.
    if (!now)
        now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!sleep)
        sleep = [](std::chrono::milliseconds duration, std::stop_token s) { return HttpExchange::sleep(duration, s); };
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("client_id"), m_clientID);
    fields.insert(QStringLiteral("device_code"), code.deviceCode);
    fields.insert(QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code"));
    // Lives outside the loop because a slower pace requested by GitHub has to hold for the later
    // polls too.
    qint64 wait = code.interval;
    while (true) {
        if (stop.stop_requested())
            throw CancellationError();
        // Checked before each wait, so the last poll may still happen after the expiry; GitHub
        // then answers expired_token, which gives the same error.
        if (now() > code.expiresAt)
            throw FlowError::expired();
        // The wait comes before the first poll as well, since the user needs time to enter the
        // code and GitHub expects the interval to be kept.
        co_await sleep(std::chrono::seconds(wait), stop);
        const JSONValue answer = co_await post(QStringLiteral("login/oauth/access_token"), fields, stop);
        const std::optional<QString> error = stringMember(answer, "error");
        // No error means the grant succeeded; tokenFrom still throws if the token is missing.
        if (!error)
            co_return tokenFrom(answer, QDateTime::currentDateTimeUtc());
        if (*error == QLatin1String("authorization_pending"))
            continue;
        if (*error == QLatin1String("slow_down")) {
            // Takes the new interval from the answer, otherwise adds 5 seconds each time: 5, then
            // 10, then 15.
            wait = integerMember(answer, "interval").value_or(wait + 5);
            continue;
        }
        if (*error == QLatin1String("expired_token"))
            throw FlowError::expired();
        if (*error == QLatin1String("access_denied"))
            throw FlowError::denied();
        throw FlowError::github(stringMember(answer, "error_description").value_or(*error));
    }
}

QCoro::Task<GitHubDeviceFlow::Token> GitHubDeviceFlow::refresh(Token token, std::stop_token stop) const
{
    if (!token.refreshToken)
        throw FlowError::refreshNotPossible(QStringLiteral("kein Refresh-Token"));
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("client_id"), m_clientID);
    fields.insert(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    fields.insert(QStringLiteral("refresh_token"), *token.refreshToken);
    const JSONValue answer = co_await post(QStringLiteral("login/oauth/access_token"), fields, stop);
    // Whatever error GitHub names becomes refreshNotPossible, which asks for a new sign-in.
    // Transport and cancellation errors pass through unchanged, so a network failure is not
    // mistaken for a refusal.
    if (const std::optional<QString> error = stringMember(answer, "error"))
        throw FlowError::refreshNotPossible(stringMember(answer, "error_description").value_or(*error));
    co_return tokenFrom(answer, QDateTime::currentDateTimeUtc());
}

QCoro::Task<GitHubDeviceFlow::User> GitHubDeviceFlow::user(Token token, QUrl api, std::stop_token stop) const
{
    // The slash keeps the last path part of the API base when "user" is resolved against it.
    QNetworkRequest request(HostingSettings::withTrailingSlash(api).resolved(QUrl(QStringLiteral("user"))));
    request.setTransferTimeout(60000);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("Authorization", "Bearer " + token.accessToken.toUtf8());
    const HttpAnswer answer = co_await HttpExchange::send(m_session, request, "GET", {}, stop);
    if (answer.status == 200) {
        const JSONValue document = JSONValue::parse(answer.body);
        const auto login = stringMember(document, "login");
        const auto id = integerMember(document, "id");
        // Login and id are both required, as noreplyEmail is built from them; the name may be
        // missing.
        if (login && id)
            co_return User{*login, *id, stringMember(document, "name")};
    }
    throw FlowError::github(tr("Konto nicht lesbar (HTTP %1)").arg(answer.status));
}

GitHubDeviceFlow::Token GitHubDeviceFlow::tokenFrom(const JSONValue &answer, const QDateTime &now)
{
    const std::optional<QString> access = stringMember(answer, "access_token");
    if (!access)
        throw FlowError::github(tr("kein Token in der Antwort"));
    Token token;
    token.accessToken = *access;
    // Without expires_in the expiry stays unset and needsRefresh answers false. With 28800, the
    // token expires eight hours after now.
    if (const auto seconds = integerMember(answer, "expires_in"))
        token.expiresAt = now.addSecs(*seconds);
    // Taken from this answer alone: if it has no refresh token, the new Token has none either, and
    // a later refresh throws before sending.
    token.refreshToken = stringMember(answer, "refresh_token");
    if (const auto seconds = integerMember(answer, "refresh_token_expires_in"))
        token.refreshExpiresAt = now.addSecs(*seconds);
    return token;
}

GitCredentials GitHubDeviceFlow::gitCredentials(const Token &token, const QString &login)
{
    // For Git over HTTPS, GitHub accepts the access token in place of a password.
    return GitCredentials{login, token.accessToken};
}

QUrl GitHubDeviceFlow::authorizationSettings() const
{
    return below(QStringLiteral("settings/connections/applications/") + QUrl::toPercentEncoding(m_clientID));
}

} // namespace Ravelsund
