/*
 * Connects the open models to one callback and calls it again whenever the parent's window is
 * activated, after picking up models opened since the last scan.
 */
#include "Tooling/SiteCommandWatch.h"

#include "Model/OpenModels.h"
#include "Model/SiteModel.h"

#include <QEvent>

namespace Ravelsund {

SiteCommandWatch::SiteCommandWatch(QObject *parent, std::function<void()> changed)
    : QObject(parent), m_changed(std::move(changed))
{
    if (parent)
        parent->installEventFilter(this);
    rescan();
}

void SiteCommandWatch::rescan()
{
    // A QPointer turns null when its model is destroyed; contains() then stops a second
    // connection, which would call back twice per change.
    m_followed.removeAll(nullptr);
    for (SiteModel *model : OpenModels::all()) {
        if (m_followed.contains(model))
            continue;
        m_followed << model;
        connect(model, &SiteModel::siteCommandChanged, this, [this] { m_changed(); });
        connect(model, &SiteModel::rootChanged, this, [this] { m_changed(); });
    }
}

bool SiteCommandWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        rescan();
        m_changed();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Ravelsund
