#include "Foundation/StatusLine.h"

namespace Ravelsund {

bool StatusLine::write(Ticket ticket, QString text)
{
    if (ticket < m_textTicket)
        return false;
    m_textTicket = ticket;
    m_text = std::move(text);
    return true;
}

void StatusLine::setRunning(Ticket ticket, QString text)
{
    m_running[ticket] = std::move(text);
}

void StatusLine::endRunning(Ticket ticket)
{
    m_running.erase(ticket);
}

const QString &StatusLine::shown() const
{
    if (!m_running.empty() && m_running.rbegin()->first > m_textTicket)
        return m_running.rbegin()->second;
    return m_text;
}

} // namespace Ravelsund
