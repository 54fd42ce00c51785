#include "Sync/PublishBlocked.h"

#include <QCoreApplication>
#include <QStringList>

namespace Ravelsund {

namespace {

QString describe(const std::vector<PublishProblem> &problems)
{
    QStringList parts;
    for (const PublishProblem &problem : problems)
        parts << problem.description();
    return QCoreApplication::translate("PublishBlocked", "Nicht veröffentlicht: ") + parts.join(QStringLiteral("; "));
}

} // namespace

PublishBlocked::PublishBlocked(std::vector<PublishProblem> problems)
    : Error(describe(problems)), m_problems(std::move(problems))
{}

} // namespace Ravelsund
