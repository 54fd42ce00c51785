/*
 * Builds the text of a failure; without a detail, the label is left out too.
 */
#include "Foundation/FailureText.h"

#include <QCoreApplication>

namespace Ravelsund {

QString FailureText::message() const
{
    if (detail.isEmpty())
        return text;
    return text + QStringLiteral("\n\n") + QCoreApplication::translate("FailureText", "Genaue Meldung: ") + detail;
}

} // namespace Ravelsund
