#pragma once

#include "Foundation/StatusLine.h"

#include <QPointer>
#include <QString>

namespace Ravelsund {

class SiteModel;

// An operation that says in the status line what it is doing for as long
// as the scope lives (a synchronisation, an upload, a publication), and
// whose reports carry the ticket it took when it began: what it says at its
// end stands unless an operation that began later reported meanwhile. A
// scope that outlives its window's model does nothing.
class RunningStatus
{
public:
    RunningStatus(SiteModel &model, QString doing);
    ~RunningStatus();
    RunningStatus(const RunningStatus &) = delete;
    RunningStatus &operator=(const RunningStatus &) = delete;

    StatusLine::Ticket ticket() const { return m_ticket; }
    // The operation's report, in its turn.
    void report(QString text) const;

private:
    QPointer<SiteModel> m_model;
    StatusLine::Ticket m_ticket;
};

} // namespace Ravelsund
