#include "Platform/HelpCenter.h"

#include "Foundation/ResourceBundle.h"
#include "Platform/SingleWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace Ravelsund {

HelpCenter::HelpCenter()
    : m_requested{QString(), QUuid::createUuid()}
{
}

HelpCenter &HelpCenter::shared()
{
    static HelpCenter *center = new HelpCenter;
    return *center;
}

void HelpCenter::setRequested(const HelpRequest &request)
{
    m_requested = request;
    emit requestedChanged();
}

void HelpCenter::ask(const QString &path)
{
    shared().setRequested(HelpRequest{path, QUuid::createUuid()});
    SingleWindows::open(SingleWindows::help);
}

std::optional<QString> HelpCenter::root(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && QFileInfo(candidate + QStringLiteral("/index.html")).isFile())
            return QDir::cleanPath(candidate);
    }
    return std::nullopt;
}

std::optional<QString> HelpCenter::root()
{
    QStringList candidates;
    const QString bundle = ResourceBundle::locate(QStringLiteral("Ravelsund_RavelsundDuvadid.bundle"));
    if (!bundle.isEmpty())
        candidates << bundle + QStringLiteral("/Help");
#ifdef RAVELSUND_HELP_SOURCE_DIR
    candidates << QStringLiteral(RAVELSUND_HELP_SOURCE_DIR);
#endif
    return root(candidates);
}

QStringList HelpCenter::shippedLanguages()
{
    // German only: the English pages of "en/" are not written yet.
    return {QStringLiteral("de")};
}

QString HelpCenter::languagePrefix(const QStringList &shipped, const QStringList &preferred)
{
    // The user's languages as "de-DE", "en_US", "en": a shipped language
    // matches its own name or a regional variant of it.
    QStringList ordered;
    for (const QString &language : preferred) {
        const QString base = language.section(u'-', 0, 0).section(u'_', 0, 0);
        for (const QString &candidate : {language, base}) {
            if (shipped.contains(candidate) && !ordered.contains(candidate))
                ordered << candidate;
        }
    }
    for (const QString &language : shipped) {
        if (!ordered.contains(language))
            ordered << language;
    }
    return !ordered.isEmpty() && ordered.first() == u"en" ? QStringLiteral("en/") : QString();
}

QString HelpCenter::languagePrefix()
{
    return languagePrefix(shippedLanguages(), QLocale().uiLanguages());
}

QUrl HelpCenter::url(const QString &path)
{
    return QUrl(QStringLiteral("ravelsund-help://hilfe/") + languagePrefix() + path);
}

} // namespace Ravelsund
