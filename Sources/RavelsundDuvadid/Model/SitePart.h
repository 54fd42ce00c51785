#pragma once

#include "Platform/LaunchCounter.h"

#include <QCoroTask>

class QObject;

namespace Ravelsund {

class SiteModel;

// What every part of a window's model shares: the model that owns it, and
// its own launch. Work of the part that nobody awaits, started by the part
// itself or by a view, goes through launch: it runs as SiteModel::launch runs
// it (the window's error report, the model kept alive, the window's stop,
// the application's wait at its end) and is counted by the part as well, so
// runningTasks says what of this part is still under way.
class SitePart
{
public:
    void launch(QCoro::Task<> task);
    void launch(const QObject *guard, QCoro::Task<> task);
    // The part's launched work that has not ended yet (GUI thread only).
    int runningTasks() const { return m_launched.running(); }

protected:
    explicit SitePart(SiteModel &model)
        : m_model(model)
    {
    }
    ~SitePart() = default;
    SitePart(const SitePart &) = delete;
    SitePart &operator=(const SitePart &) = delete;

    // Work the part starts in its own way (not kept by the model) counted all
    // the same.
    const LaunchCounter &launched() const { return m_launched; }

    SiteModel &m_model;

private:
    LaunchCounter m_launched;
};

} // namespace Ravelsund
