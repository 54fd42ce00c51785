#include "Tooling/NodeSetup.h"

#include "Tooling/SemVer.h"
#include "Tooling/SemVerRange.h"

#include <QRegularExpression>

namespace Ravelsund::NodeSetup {

namespace {

// The lower end of one alternative: a hyphen range's first version, or the
// version of its first comparator that bounds from below (>=, >, ^, ~, =,
// none). A wildcard or a comparator bounding only from above gives none.
std::optional<SemVer> lowerEnd(QString alternative)
{
    alternative = alternative.trimmed();
    static const QRegularExpression hyphen(QStringLiteral("^v?(\\d+(?:\\.\\d+){0,2})\\s+-\\s+"));
    if (const QRegularExpressionMatch match = hyphen.match(alternative); match.hasMatch())
        return SemVer::fromText(match.capturedView(1));
    static const QRegularExpression comparator(QStringLiteral("^(>=|>|\\^|~|=)?\\s*v?(\\d+(?:\\.\\d+){0,2})"));
    for (const QString &part : alternative.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (part.startsWith(u'<'))
            continue;
        if (const QRegularExpressionMatch match = comparator.match(part); match.hasMatch())
            return SemVer::fromText(match.capturedView(2));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> nvmVersion(QStringView range)
{
    std::optional<SemVer> newest;
    for (const QString &alternative : range.toString().split(QStringLiteral("||"))) {
        const std::optional<SemVer> lower = lowerEnd(alternative);
        if (lower && (!newest || *lower > *newest))
            newest = lower;
    }
    if (!newest)
        return std::nullopt;
    // nvm takes a line's newest release: that one must fit too.
    if (SemVerRange::satisfies(SemVer(newest->major, 9999, 0), range).value_or(false))
        return QString::number(newest->major);
    return newest->description();
}

QStringList commands(std::optional<QString> range, bool hasNvm)
{
    QStringList lines;
    if (!hasNvm)
        lines << QString::fromUtf16(nvmInstaller) << QString::fromUtf16(nvmLoad);
    const std::optional<QString> version = range ? nvmVersion(*range) : std::nullopt;
    if (version) {
        lines << QStringLiteral("nvm install ") + *version << QStringLiteral("nvm alias default ") + *version;
    } else {
        lines << QStringLiteral("nvm install --lts") << QStringLiteral("nvm alias default 'lts/*'");
    }
    return lines;
}

} // namespace Ravelsund::NodeSetup
