#include "Git/GitIdentity.h"

#include "Git/UrlText.h"

#include <QRegularExpression>

namespace Ravelsund::GitIdentity {

bool isPlausibleEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[^@\\s]+@[^@\\s]+\\z"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(UrlText::trimBlanks(text));
    return match.hasMatch();
}

} // namespace Ravelsund::GitIdentity
