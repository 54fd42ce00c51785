#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace Ravelsund {

class SiteModel;

// Tells a tool sheet when the command running for its site may have
// changed: a window's model (this one's or another's) set or cleared its
// site command, or opened another folder. Models of windows opened later
// are taken in at the next rescan, which a sheet does whenever it refreshes
// and when its window becomes active again.
class SiteCommandWatch : public QObject
{
    Q_OBJECT
public:
    SiteCommandWatch(QObject *parent, std::function<void()> changed);

    // Follows the models of every open window not followed yet.
    void rescan();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_changed;
    QList<QPointer<SiteModel>> m_followed;
};

} // namespace Ravelsund
