#include "Tooling/CommandLog.h"

#include <algorithm>

namespace Ravelsund {

void CommandLog::append(QString line)
{
    m_lines.push_back(std::move(line));
    while (int(m_lines.size()) > m_limit)
        m_lines.pop_front();
}

QStringList CommandLog::last(int count) const
{
    const int taken = std::clamp(count, 0, size());
    QStringList result;
    result.reserve(taken);
    for (auto line = m_lines.end() - taken; line != m_lines.end(); ++line)
        result << *line;
    return result;
}

} // namespace Ravelsund
