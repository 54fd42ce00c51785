#pragma once

#include <QString>

#include <map>

namespace Ravelsund {

// The status line of a window: what its operations say. An operation takes
// a ticket when it begins, and writes with it what it reports; a report
// stands until an operation that began later writes one, and the report of
// an operation that began earlier never replaces it, however long that one
// took. While an operation runs it may say what it is doing: the line shows
// that until the operation ends, unless an operation that began later has
// written meanwhile.
class StatusLine
{
public:
    using Ticket = quint64;

    // A ticket for an operation that begins now.
    Ticket begin() { return ++m_issued; }
    // The ticket of the operation that began last: a report made in passing,
    // inside whatever runs, stands as that operation's and so never hides
    // the report of an operation still running.
    Ticket current() const { return m_issued; }
    // The operation's report; false (and nothing changes) when an operation
    // that began later has written already.
    bool write(Ticket ticket, QString text);
    // What a running operation is doing, shown until it ends (endRunning).
    void setRunning(Ticket ticket, QString text);
    void endRunning(Ticket ticket);
    // The last report taken.
    const QString &text() const { return m_text; }
    // What the line shows: the latest running operation's doing when it
    // began after the last report's operation, else the last report.
    const QString &shown() const;

    friend bool operator==(const StatusLine &, const StatusLine &) = default;

private:
    QString m_text;
    Ticket m_textTicket = 0;
    Ticket m_issued = 0;
    std::map<Ticket, QString> m_running;
};

} // namespace Ravelsund
