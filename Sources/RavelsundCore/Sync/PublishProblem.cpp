#include "Sync/PublishProblem.h"

namespace Ravelsund {

QString PublishProblem::description() const
{
    QString text = file;
    if (entry)
        text += u'#' + *entry;
    return text + QStringLiteral(": ") + message;
}

} // namespace Ravelsund
