#include "Git/RemoteAddress.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>

namespace Ravelsund::RemoteAddress {

QString redacted(const QString &address)
{
    return redactedText(address);
}

QString redactedText(const QString &text)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/@\s]*@)"));
    QString result = text;
    result.replace(userInfo, QStringLiteral("\\1"));
    return result;
}

QString forTransport(const QString &address)
{
    if (transport(address) != Transport::http)
        return address;
    // A password written in the address is the person's own choice: libgit2
    // offers it when the server asks, and only then.
    if (!QUrl(address.trimmed()).password().isEmpty())
        return address;
    return redacted(address);
}

namespace {

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

std::atomic<HostRule> thisComputerRule{nullptr};

} // namespace

bool isThisComputer(const QString &host)
{
    const HostRule rule = thisComputerRule.load();
    return rule ? rule(host) : isLoopback(host);
}

void setThisComputerRule(HostRule rule)
{
    thisComputerRule.store(rule);
}

bool mayReceiveCredentials(const QString &origin, const QString &requested)
{
    const QUrl o(origin, QUrl::StrictMode);
    const QUrl r(requested, QUrl::StrictMode);
    if (!o.isValid() || !r.isValid() || o.host().isEmpty())
        return false;
    const QString scheme = r.scheme().toLower();
    if (scheme != o.scheme().toLower())
        return false;
    if (r.host().compare(o.host(), Qt::CaseInsensitive) != 0 || effectivePort(r) != effectivePort(o))
        return false;
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isThisComputer(r.host());
}

Transport transport(const QString &address)
{
    const QString text = address.trimmed();
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return Transport::http;
    if (text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return Transport::local;
    if (text.isEmpty() || text.contains(QLatin1String("://")))
        return Transport::other;
    if (text.startsWith(u'/') || text.startsWith(u'.') || text.startsWith(u'~'))
        return Transport::local;
    // "host:path" and "user@host:path" are git's short form of ssh; a colon
    // before the first slash marks it.
    const qsizetype colon = text.indexOf(u':');
    const qsizetype slash = text.indexOf(u'/');
    if (colon >= 0 && (slash < 0 || colon < slash))
        return Transport::other;
    return Transport::local;
}

bool isPlainHttpToOtherComputer(const QString &address)
{
    const QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return !url.isValid() || !isThisComputer(url.host());
}

QString withoutPassword(const QString &address)
{
    static const QRegularExpression password(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.\-]*://[^/@\s:]*):[^/@\s]*@)"));
    QString result = address;
    result.replace(password, QStringLiteral("\\1@"));
    return result;
}

} // namespace Ravelsund::RemoteAddress
