#include "Tooling/SemVer.h"

#include <QRegularExpression>

namespace Ravelsund {

std::optional<SemVer> SemVer::fromText(QStringView text)
{
    static const QRegularExpression number(QStringLiteral("(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto part = [&](int group) -> qint64 {
        bool ok = false;
        const qint64 value = match.capturedView(group).toLongLong(&ok);
        return ok ? value : 0;
    };
    return SemVer(part(1), part(2), part(3));
}

QString SemVer::description() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

} // namespace Ravelsund
