/*
 * Reads version, user and repository data from a Gitea server and turns failures into typed errors
 * with translated texts. make reduces a typed address to a clean server URL, and below builds API
 * and page addresses from it. version, login and repository go through request, which maps
 * transport failures and HTTP statuses to APIError; login and repository then turn one expected
 * refusal each into an empty result. repositoryFrom starts from a repository address instead and
 * passes its server part through make.
 */
#include "Hosting/GiteaAPI.h"

#include "Hosting/GiteaRepositoryAddress.h"
#include "Hosting/HttpExchange.h"
#include "Hosting/HttpTransportError.h"
#include "ProjectModel/JSONValue.h"

#include <QCoreApplication>
#include <QNetworkRequest>

namespace Ravelsund {

namespace {

// The fixed context "GiteaAPI" is the key for looking up translations; without a matching one the
// German source text is shown.
QString tr(const char *text)
{
    return QCoreApplication::translate("GiteaAPI", text);
}

std::optional<QString> stringMember(const JSONValue &object, const QString &key)
{
    const JSONValue *value = object.find(key);
    return value ? value->stringValue() : std::nullopt;
}

// A missing key or a value of another type reads as false, so a flag is set only by an explicit
// true.
bool boolMember(const JSONValue &object, const QString &key)
{
    const JSONValue *value = object.find(key);
    return value && value->isBool() && value->toBool();
}

// Encodes "/" as well, so "a/b" becomes "a%2Fb" and stays a single path segment.
QString encodedSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

GiteaAPI::APIError GiteaAPI::APIError::unreachable(const QString &transportText)
{
    APIError error(Kind::unreachable, tr("Server nicht erreichbar: ") + transportText);
    error.m_detail = transportText;
    return error;
}

// The server's message is kept in detail on its own, because equality compares kind, status and
// detail but not the composed text.
GiteaAPI::APIError GiteaAPI::APIError::http(int status, const QString &serverMessage)
{
    QString text = tr("Gitea antwortet mit HTTP ") + QString::number(status);
    if (!serverMessage.isEmpty())
        text += QStringLiteral(": ") + serverMessage;
    APIError error(Kind::http, text);
    error.m_status = status;
    error.m_detail = serverMessage;
    return error;
}

GiteaAPI::APIError GiteaAPI::APIError::notGitea()
{
    return APIError(Kind::notGitea, tr("Unter dieser Adresse antwortet kein Gitea."));
}

GiteaAPI::APIError GiteaAPI::APIError::unauthorized()
{
    return APIError(Kind::unauthorized, tr("Gitea lehnt das Token ab. Bitte prüfen, ob es vollständig kopiert ist."));
}

GiteaAPI::APIError GiteaAPI::APIError::forbidden()
{
    return APIError(Kind::forbidden, tr("Das Token hat dafür nicht genug Rechte."));
}

const QStringList &GiteaAPI::repositoryPages()
{
    static const QStringList pages = {
        QStringLiteral("src"),     QStringLiteral("commits"),  QStringLiteral("commit"),   QStringLiteral("branches"),
        QStringLiteral("tags"),    QStringLiteral("issues"),   QStringLiteral("pulls"),    QStringLiteral("releases"),
        QStringLiteral("settings"), QStringLiteral("actions"), QStringLiteral("wiki"),     QStringLiteral("activity"),
        QStringLiteral("raw"),     QStringLiteral("media"),    QStringLiteral("compare"),  QStringLiteral("projects")};
    return pages;
}

std::optional<GiteaAPI> GiteaAPI::make(const QString &server, QNetworkAccessManager *session)
{
    QString text = server.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // An address typed without a scheme is taken as https: a token must not
    // travel unencrypted because the scheme was left out.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    // The path is handled in encoded form and written back in TolerantMode, so existing percent
    // sequences keep their meaning.
    QString path = url.path(QUrl::FullyEncoded);
    const qsizetype api = path.indexOf(QLatin1String("/api/v1"));
    if (api >= 0)
        path.truncate(api);
    // below adds its own "/", so the stored path must not end with one. A bare "/" becomes an
    // empty path.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path, QUrl::TolerantMode);
    // User information (a name, a password or a token pasted with the
    // address) is never kept: stored and shown addresses carry none.
    url = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    if (!url.isValid())
        return std::nullopt;
    return GiteaAPI(url, session);
}

// Expects a path that is already encoded. QUrl's default DecodedMode would encode the percent sign
// again and turn "%2F" into "%252F".
QUrl GiteaAPI::below(const QString &path) const
{
    QUrl url = m_server;
    url.setPath(m_server.path(QUrl::FullyEncoded) + u'/' + path, QUrl::TolerantMode);
    return url;
}

QUrl GiteaAPI::tokenPage() const
{
    return below(QStringLiteral("user/settings/applications"));
}

QUrl GiteaAPI::newRepositoryPage() const
{
    return below(QStringLiteral("repo/create"));
}

// Returns the body of a 2xx answer and throws APIError for other statuses. An absent or empty
// token sends no Authorization header. The coroutine uses this object's server and session, so
// both the object and the session must outlive the task.
QCoro::Task<QByteArray> GiteaAPI::request(QString path, std::optional<QString> token) const
{
    QNetworkRequest request(below(QStringLiteral("api/v1/") + path));
    request.setTransferTimeout(10000);
    request.setRawHeader("Accept", "application/json");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "token " + token->toUtf8());
    HttpAnswer answer;
    try {
        answer = co_await HttpExchange::send(m_session, request, "GET");
    } catch (const HttpTransportError &error) {
        throw APIError::unreachable(error.message());
    }
    if (answer.status >= 200 && answer.status <= 299)
        co_return answer.body;
    if (answer.status == 401)
        throw APIError::unauthorized();
    if (answer.status == 403)
        throw APIError::forbidden();
    // An error page that is not JSON, as a proxy may send, leaves the message empty, and the error
    // then carries just the status.
    QString message;
    if (const std::optional<JSONValue> document = JSONValue::tryParse(answer.body))
        message = stringMember(*document, QStringLiteral("message")).value_or(QString());
    throw APIError::http(answer.status, message);
}

// Asked without a token, so an address can be checked before one is entered. A 2xx answer that is
// not JSON or has no version text means notGitea, while a 404 stays an http error.
QCoro::Task<QString> GiteaAPI::version() const
{
    const QByteArray body = co_await request(QStringLiteral("version"), std::nullopt);
    const std::optional<JSONValue> document = JSONValue::tryParse(body);
    const std::optional<QString> version =
        document ? stringMember(*document, QStringLiteral("version")) : std::nullopt;
    if (!version)
        throw APIError::notGitea();
    co_return *version;
}

QCoro::Task<std::optional<QString>> GiteaAPI::login(QString token) const
{
    QByteArray body;
    try {
        body = co_await request(QStringLiteral("user"), token);
    } catch (const APIError &error) {
        // A 403 shows that the token may not read its user, which need not make it useless for
        // repositories. A 401 is still passed on, since that token was rejected.
        if (error.kind() != APIError::Kind::forbidden)
            throw;
        co_return std::nullopt;
    }
    const JSONValue document = JSONValue::parse(body);
    co_return stringMember(document, QStringLiteral("login"));
}

QCoro::Task<std::optional<GiteaAPI::Repository>> GiteaAPI::repository(QString owner, QString name,
                                                                      QString token) const
{
    QByteArray body;
    try {
        body = co_await request(QStringLiteral("repos/") + encodedSegment(owner) + u'/' + encodedSegment(name), token);
    } catch (const APIError &error) {
        // The kind is tested along with the status because status is 0 for errors that did not
        // come from http.
        if (error.kind() != APIError::Kind::http || error.status() != 404)
            throw;
        co_return std::nullopt;
    }
    co_return parseRepository(body);
}

// The full name and clone address are required; an object without them is treated as coming from
// another kind of server. The web address is optional, and without a permissions object canPush
// stays false.
GiteaAPI::Repository GiteaAPI::parseRepository(const QByteArray &body)
{
    const JSONValue document = JSONValue::parse(body);
    const std::optional<QString> fullName = stringMember(document, QStringLiteral("full_name"));
    const std::optional<QString> cloneURL = stringMember(document, QStringLiteral("clone_url"));
    if (!document.isObject() || !fullName || !cloneURL)
        throw APIError::notGitea();
    Repository repository;
    repository.fullName = *fullName;
    repository.cloneURL = *cloneURL;
    if (const std::optional<QString> web = stringMember(document, QStringLiteral("html_url"))) {
        const QUrl url(*web, QUrl::StrictMode);
        if (url.isValid() && !web->isEmpty())
            repository.webURL = url;
    }
    repository.isEmpty = boolMember(document, QStringLiteral("empty"));
    repository.isPrivate = boolMember(document, QStringLiteral("private"));
    if (const JSONValue *permissions = document.find(QStringLiteral("permissions")))
        repository.canPush = boolMember(*permissions, QStringLiteral("push"));
    return repository;
}

std::optional<GiteaAPI::Located> GiteaAPI::repositoryFrom(const QString &address, QNetworkAccessManager *session)
{
    const std::optional<GiteaRepositoryAddress> parsed = GiteaRepositoryAddress::parse(address.trimmed());
    if (!parsed)
        return std::nullopt;
    // The server is handed over fully encoded because make parses the text again, and then applies
    // the same rules as for a typed server address.
    std::optional<GiteaAPI> api = make(parsed->server.toString(QUrl::FullyEncoded), session);
    if (!api)
        return std::nullopt;
    return Located{*api, parsed->owner, parsed->name};
}

bool GiteaAPI::isServerOnly(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts).size() < 2;
}

} // namespace Ravelsund
