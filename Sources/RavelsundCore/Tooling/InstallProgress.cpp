#include "Tooling/InstallProgress.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace Ravelsund::InstallProgress {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("InstallProgress", text);
}

} // namespace

std::optional<QString> of(const QString &line)
{
    static const QRegularExpression escape(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]"));
    QString text = line;
    text.remove(escape);
    text = text.trimmed();

    // npm: "added 312 packages, and audited 313 packages in 41s", "up to date, audited 313 packages in 2s"
    static const QRegularExpression npmAdded(QStringLiteral(R"(^added (\d+) packages?\b)"));
    if (const QRegularExpressionMatch m = npmAdded.match(text); m.hasMatch())
        return tr("%1 Pakete installiert").arg(m.captured(1));
    static const QRegularExpression npmUpToDate(QStringLiteral(R"(^up to date\b)"));
    if (npmUpToDate.match(text).hasMatch())
        return tr("Pakete sind aktuell");
    // pnpm: "Progress: resolved 120, reused 100, downloaded 20, added 118"
    static const QRegularExpression pnpm(
        QStringLiteral(R"(^Progress: resolved (\d+), reused (\d+), downloaded (\d+), added (\d+))"));
    if (const QRegularExpressionMatch m = pnpm.match(text); m.hasMatch())
        return tr("%1 von %2 Paketen installiert").arg(m.captured(4), m.captured(1));
    static const QRegularExpression pnpmDone(QStringLiteral(R"(^Done in [\d.]+m?s\b)"));
    if (pnpmDone.match(text).hasMatch())
        return tr("Pakete installiert");
    // yarn: "[2/4] Fetching packages...", "➤ YN0000: ┌ Fetch step"
    static const QRegularExpression yarnStep(QStringLiteral(R"(^\[(\d+)/(\d+)\]\s)"));
    if (const QRegularExpressionMatch m = yarnStep.match(text); m.hasMatch())
        return tr("Schritt %1 von %2").arg(m.captured(1), m.captured(2));
    static const QRegularExpression yarnBerry(QStringLiteral(R"(YN0000: ┌ (Resolution|Fetch|Link) step)"));
    if (const QRegularExpressionMatch m = yarnBerry.match(text); m.hasMatch()) {
        const QString step = m.captured(1);
        return step == QLatin1String("Resolution") ? tr("Versionen werden aufgelöst")
               : step == QLatin1String("Fetch")    ? tr("Pakete werden geladen")
                                                   : tr("Pakete werden verknüpft");
    }
    // corepack fetching the site's package manager.
    static const QRegularExpression corepack(QStringLiteral(R"(^(! )?Corepack is about to download\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (corepack.match(text).hasMatch())
        return tr("Paketmanager wird geladen");
    return std::nullopt;
}

} // namespace Ravelsund::InstallProgress
