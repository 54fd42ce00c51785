#include "Hosting/StoredAccounts.h"

#include "Git/GitCredentials.h"
#include "Hosting/TokenStore.h"

#include <QMap>
#include <QSettings>
#include <QVariantMap>

namespace Ravelsund::StoredAccounts {

namespace {

const QString loginsKey = QStringLiteral("github.logins");
const QString idsKey = QStringLiteral("github.ids");
const QString loginKey = QStringLiteral("github.login");
const QString idKey = QStringLiteral("github.id");

// "github.ids" as login → id; anything else reads as empty.
QMap<QString, qint64> storedIDs(const QSettings &settings)
{
    QMap<QString, qint64> ids;
    const QVariant value = settings.value(idsKey);
    if (value.typeId() != QMetaType::QVariantMap)
        return ids;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        bool whole = false;
        const qint64 id = it.value().toLongLong(&whole);
        if (!whole)
            return {};
        ids.insert(it.key(), id);
    }
    return ids;
}

bool hasToken(const QString &login)
{
    try {
        return TokenStore::load(TokenStore::gitHubService(), login).has_value();
    } catch (...) {
        return false;
    }
}

} // namespace

QStringList gitHubLogins()
{
    QStringList logins;
    for (const QString &login : QSettings().value(loginsKey).toStringList()) {
        if (hasToken(login))
            logins << login;
    }
    return logins;
}

std::optional<QString> migratedGitHubLogin()
{
    QSettings settings;
    const QString login = settings.value(loginKey).toString();
    if (login.isEmpty())
        return std::nullopt;
    TokenStore::remove(TokenStore::legacyGitHubService(), login);
    if (!hasToken(login)) {
        settings.remove(loginKey);
        settings.remove(idKey);
        return std::nullopt;
    }
    // "github.id" is removed whenever "github.login" moves to another login,
    // so an id still stored belongs to this login.
    rememberGitHub(login, settings.value(idKey).toLongLong());
    return login;
}

void rememberGitHub(const QString &login, qint64 id)
{
    QSettings settings;
    QStringList logins = settings.value(loginsKey).toStringList();
    if (!logins.contains(login))
        logins << login;
    settings.setValue(loginsKey, logins);
    QMap<QString, qint64> ids = storedIDs(settings);
    if (id != 0)
        ids.insert(login, id);
    QVariantMap map;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        map.insert(it.key(), it.value());
    settings.setValue(idsKey, map);
}

void forgetGitHub(const QString &login)
{
    QSettings settings;
    QStringList logins = settings.value(loginsKey).toStringList();
    logins.removeAll(login);
    settings.setValue(loginsKey, logins);
}

qint64 gitHubID(const QString &login)
{
    return storedIDs(QSettings()).value(login, 0);
}

std::optional<QString> forServer(const QString &service, const QString &origin)
{
    const QSettings settings;
    const std::optional<QString> candidates[] = {settings.value(QStringLiteral("git.account.") + service).toString(),
                                                 settings.value(QStringLiteral("clone.account")).toString(),
                                                 GitCredentials::suggestedAccount(origin)};
    for (const std::optional<QString> &candidate : candidates) {
        if (candidate && !candidate->isEmpty() && GitCredentials::hasKeychainEntry(service, *candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace Ravelsund::StoredAccounts
