#include "Assistant/ClaudeScope.h"

namespace Ravelsund {

QString ClaudeScope::trimmedFolder() const
{
    qsizetype start = 0;
    qsizetype end = m_folder.size();
    while (start < end && m_folder[start] == u'/')
        ++start;
    while (end > start && m_folder[end - 1] == u'/')
        --end;
    return m_folder.mid(start, end - start);
}

QString ClaudeScope::key() const
{
    return m_isSite ? QStringLiteral("site") : QStringLiteral("collection:") + m_folder;
}

} // namespace Ravelsund
