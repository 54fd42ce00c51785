#include "Git/GitCredentials.h"

#include "Foundation/TextBlanks.h"
#include "Git/GitError.h"
#include "Git/Keychain.h"
#include "Git/RemoteAddress.h"
#include "Git/UrlText.h"

#include <QUrl>

namespace Ravelsund {

namespace {

[[noreturn]] void throwKeychainError(const QString &service, const QString &account, int code, const QString &text)
{
    throw GitError(code, QStringLiteral("Schlüsselbund ") + service + u'/' + account + QStringLiteral(": ") + text,
                   GitError::Kind::other);
}

} // namespace

std::optional<QString> GitCredentials::keychainService(const QString &remoteURL)
{
    const QUrl url = UrlText::parse(TextBlanks::trimSpaceSeparatorsAndTabs(remoteURL));
    const QString host = url.host(QUrl::FullyDecoded);
    if (!url.isValid() || host.isEmpty())
        return std::nullopt;
    QString service = QStringLiteral("ravelsund-git:") + host.toLower();
    if (url.port() >= 0)
        service += u':' + QString::number(url.port());
    return service;
}

std::optional<QString> GitCredentials::suggestedAccount(const QString &remoteURL)
{
    const QUrl url = UrlText::parse(TextBlanks::trimSpaceSeparatorsAndTabs(remoteURL));
    if (!url.isValid())
        return std::nullopt;
    // Path components, the first being "/" for an absolute path: the owner of
    // scheme://host/owner/repository is the second.
    const QString path = url.path(QUrl::FullyDecoded);
    QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    if (path.startsWith(u'/'))
        components.prepend(QStringLiteral("/"));
    if (components.size() < 2 || components.at(1).isEmpty())
        return std::nullopt;
    return components.at(1);
}

bool GitCredentials::maySendToken(const QString &remoteURL)
{
    return RemoteAddress::mayReceiveCredentials(remoteURL, remoteURL);
}

GitCredentials GitCredentials::fromKeychain(const QString &service, const QString &account)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = Keychain::find(service, account);
    } catch (const Keychain::Failure &failure) {
        throwKeychainError(service, account, failure.code, failure.text);
    }
    if (!bytes)
        throwKeychainError(service, account, Keychain::itemNotFound,
                           QStringLiteral("Das angegebene Objekt wurde im Schlüsselbund nicht gefunden."));
    QString token = QString::fromUtf8(*bytes);
    if (token.toUtf8() != *bytes)
        throwKeychainError(service, account, 0, QStringLiteral("Kein Fehler."));
    return GitCredentials{account, token.trimmed()};
}

bool GitCredentials::hasKeychainEntry(const QString &service, const QString &account)
{
    return Keychain::contains(service, account);
}

void GitCredentials::saveToKeychain(const QString &service) const
{
    QString server = service;
    server.remove(QStringLiteral("ravelsund-git:"));
    const QString label = QStringLiteral("Ravelsund CMS – Git (") + username + QStringLiteral(" @ ") + server + u')';
    try {
        Keychain::store(service, username, token.toUtf8(), label);
    } catch (const Keychain::Failure &failure) {
        throwKeychainError(service, username, failure.code, failure.text);
    }
}

} // namespace Ravelsund
