#include "Git/GitIdentity.h"

#include "Foundation/TextBlanks.h"

#include <QRegularExpression>

namespace Ravelsund::GitIdentity {

bool isPlausibleEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[^@\\s]+@[^@\\s]+\\z"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(TextBlanks::trimSpaceSeparatorsAndTabs(text));
    return match.hasMatch();
}

} // namespace Ravelsund::GitIdentity
