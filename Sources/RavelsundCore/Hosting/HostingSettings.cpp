#include "Hosting/HostingSettings.h"

#include <QSettings>

#ifndef RAVELSUND_GITHUB_CLIENT_ID
#define RAVELSUND_GITHUB_CLIENT_ID ""
#endif

namespace Ravelsund::HostingSettings {

namespace {

QUrl baseSetting(const char *key, const char *fallback)
{
    const QSettings settings;
    QUrl url(settings.value(QLatin1String(key)).toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        url = QUrl(QLatin1String(fallback));
    return withTrailingSlash(url);
}

} // namespace

QUrl withTrailingSlash(QUrl base)
{
    if (!base.path().endsWith(u'/'))
        base.setPath(base.path() + u'/');
    return base;
}

QUrl gitHubWebBase()
{
    return baseSetting("github.webBase", "https://github.com/");
}

QUrl gitHubAPIBase()
{
    return baseSetting("github.apiBase", "https://api.github.com/");
}

QString gitHubHost()
{
    return gitHubWebBase().host().toLower();
}

QString gitHubNoreplyDomain()
{
    const QString domain = QSettings().value(QStringLiteral("github.noreplyDomain")).toString().trimmed();
    return domain.isEmpty() ? QStringLiteral("users.noreply.github.com") : domain;
}

QString gitHubClientID()
{
    const QString id = QSettings().value(QStringLiteral("github.clientID")).toString().trimmed();
    return id.isEmpty() ? QStringLiteral(RAVELSUND_GITHUB_CLIENT_ID) : id;
}

} // namespace Ravelsund::HostingSettings
