#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

namespace Ravelsund {

// The page of the help the application last asked for. A help path names a
// page relative to the help's root: "" for the start page, folder paths
// ending in "/" ("installation/", "pflege/zugang/") for the others. Every
// request has an identifier of its own, so asking twice for the same page is
// a change that the help window sees.
struct HelpRequest
{
    QString path;
    QUuid id;

    friend bool operator==(const HelpRequest &, const HelpRequest &) = default;
};

// The process's one help centre: views and menus ask for a page here, and the
// help window follows what was asked for.
class HelpCenter : public QObject
{
    Q_OBJECT
public:
    // Made on first use, kept for the life of the process.
    static HelpCenter &shared();

    // The last request; at first the start page with a fresh identifier.
    HelpRequest requested() const { return m_requested; }
    // Always announces: every request carries a new identifier.
    void setRequested(const HelpRequest &request);

    // Asks for a page: records the path with a new identifier, then opens
    // the help window (made when closed, brought to the front when open).
    // While the application declares no help window, only the request is
    // recorded.
    static void ask(const QString &path);

signals:
    void requestedChanged();

private:
    HelpCenter();

    HelpRequest m_requested;
};

} // namespace Ravelsund
