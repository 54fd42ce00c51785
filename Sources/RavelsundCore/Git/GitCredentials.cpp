#include "Git/GitCredentials.h"

#include "Foundation/TextBlanks.h"
#include "Git/GitError.h"
#include "Git/RemoteAddress.h"
#include "Git/UrlText.h"

#include <QUrl>

// glib uses "signals" as a name, which Qt defines as a keyword macro.
#undef signals
#include <libsecret/secret.h>

namespace Ravelsund {

namespace {

// Generic passwords of the Secret Service, addressed by service and account.
const SecretSchema *keychainSchema()
{
    static const SecretSchema schema = {"org.ravelsund.GenericPassword",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// The keychain's own status for a missing item, kept so callers can tell it
// apart from other failures.
constexpr int itemNotFound = -25300;

[[noreturn]] void throwKeychainError(const QString &service, const QString &account, int code, const QString &text)
{
    throw GitError(code, QStringLiteral("Schlüsselbund ") + service + u'/' + account + QStringLiteral(": ") + text,
                   GitError::Kind::other);
}

[[noreturn]] void throwKeychainError(const QString &service, const QString &account, GError *error)
{
    const int code = error->code;
    const QString text = error->message && *error->message ? QString::fromUtf8(error->message) : QString::number(code);
    g_error_free(error);
    throwKeychainError(service, account, code, text);
}

struct ItemList
{
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The items of a service and account; an empty list when there are none.
ItemList search(const QString &service, const QString &account, SecretSearchFlags flags, GError **error)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    return ItemList{secret_password_search_sync(keychainSchema(), flags, nullptr, error, "service", s.constData(),
                                                "account", a.constData(), nullptr)};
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
    GError *error = nullptr;
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    gchar *secret = secret_password_lookup_sync(keychainSchema(), nullptr, &error, "service", s.constData(), "account",
                                                a.constData(), nullptr);
    if (error)
        throwKeychainError(service, account, error);
    if (!secret)
        throwKeychainError(service, account, itemNotFound,
                           QStringLiteral("Das angegebene Objekt wurde im Schlüsselbund nicht gefunden."));
    const QByteArray bytes(secret);
    secret_password_free(secret);
    QString token = QString::fromUtf8(bytes);
    if (token.toUtf8() != bytes)
        throwKeychainError(service, account, 0, QStringLiteral("Kein Fehler."));
    return GitCredentials{account, token.trimmed()};
}

bool GitCredentials::hasKeychainEntry(const QString &service, const QString &account)
{
    GError *error = nullptr;
    const ItemList found = search(service, account, SECRET_SEARCH_NONE, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    return found.items != nullptr;
}

void GitCredentials::saveToKeychain(const QString &service) const
{
    GError *error = nullptr;
    const QByteArray data = token.toUtf8();
    const ItemList found = search(service, username, SECRET_SEARCH_UNLOCK, &error);
    if (error)
        throwKeychainError(service, username, error);

    if (found.items && SECRET_IS_ITEM(found.items->data)) {
        // An existing item keeps its label and gets the new token.
        SecretValue *value = secret_value_new(data.constData(), data.size(), "text/plain");
        secret_item_set_secret_sync(SECRET_ITEM(found.items->data), value, nullptr, &error);
        secret_value_unref(value);
        if (error)
            throwKeychainError(service, username, error);
        return;
    }

    QString server = service;
    server.remove(QStringLiteral("ravelsund-git:"));
    const QByteArray label =
        (QStringLiteral("Ravelsund CMS – Git (") + username + QStringLiteral(" @ ") + server + u')').toUtf8();
    const QByteArray s = service.toUtf8();
    const QByteArray a = username.toUtf8();
    secret_password_store_sync(keychainSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), data.constData(),
                               nullptr, &error, "service", s.constData(), "account", a.constData(), nullptr);
    if (error)
        throwKeychainError(service, username, error);
}

} // namespace Ravelsund
