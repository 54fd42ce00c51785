#include "Preview/WebEngineWarmUp.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWidget>

namespace Ravelsund {

namespace {

QPointer<WebEngineWarmUp> arranged;
bool warmed = false;

} // namespace

void WebEngineWarmUp::schedule(Ready ready, std::chrono::milliseconds quiet)
{
    if (warmed || arranged)
        return;
    arranged = new WebEngineWarmUp(std::move(ready), quiet);
}

bool WebEngineWarmUp::done()
{
    return warmed;
}

WebEngineWarmUp::WebEngineWarmUp(Ready ready, std::chrono::milliseconds quiet)
    : QObject(qApp), m_ready(std::move(ready)), m_quiet(quiet), m_timer(new QTimer(this))
{
    m_sinceInput.start();
    qApp->installEventFilter(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(quiet);
    connect(m_timer, &QTimer::timeout, this, &WebEngineWarmUp::check);
    m_timer->start();
}

bool WebEngineWarmUp::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        m_sinceInput.restart();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WebEngineWarmUp::check()
{
    const std::chrono::milliseconds quietFor(m_sinceInput.elapsed());
    if (quietFor < m_quiet || QApplication::mouseButtons() != Qt::NoButton || (m_ready && !m_ready())) {
        m_timer->start(std::max(m_quiet - quietFor, std::chrono::milliseconds(250)));
        return;
    }
    // The default profile's first use starts the engine; the preview's pages
    // use that profile.
    QWebEngineProfile::defaultProfile();
    // The engine's start forks this process for its helper processes: until
    // written again, every page of it is shared copy-on-write with the
    // child, and each first write takes a fault (costly on a virtual
    // machine). The windows' backing stores are next written by the repaint
    // of switching the preview on, where it would cost the person up to a
    // hundred milliseconds; a repaint now, in a turn of its own, takes those
    // faults while the application is still quiet.
    QTimer::singleShot(0, this, [this] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->repaint();
        warmed = true;
        deleteLater();
    });
}

} // namespace Ravelsund
