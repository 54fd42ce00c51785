#include "Model/Document/EntryLoading.h"

#include <QTimer>

namespace Ravelsund {

namespace {

// How long the editor waits before it shows that an entry is still loading.
constexpr int delayMs = 250;

} // namespace

EntryLoading::EntryLoading(QObject *parent)
    : QObject(parent),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_activeLoads > 0)
            setVisible(true);
    });
}

EntryLoading::~EntryLoading() = default;

void EntryLoading::begin()
{
    if (m_activeLoads++ == 0)
        m_timer->start();
}

void EntryLoading::end()
{
    if (m_activeLoads > 0 && --m_activeLoads > 0)
        return;
    m_timer->stop();
    setVisible(false);
}

} // namespace Ravelsund
