/*
 * Takes the window manager's close request on X11 before Qt sees it, but only for a visible window
 * that a modal widget blocks. install() looks up the two atoms that mark such a request and
 * registers one filter with the application. From then on nativeEventFilter() compares native
 * events with these atoms and asks isBlocked() about the window named. Returning false leaves an
 * event to Qt.
 */
#include "Platform/BlockedWindowClose.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace Ravelsund {

namespace {

uint32_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // Without a reply the result is 0, which X11 never gives to an atom, so install() can test for
    // it.
    if (!reply)
        return 0;
    const uint32_t value = reply->atom;
    std::free(reply);
    return value;
}

// Whether a modal sheet or alert blocks the window: the active modal
// window is the window's own (it leads back to it) or the application's.
bool isBlocked(QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == window)
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    // The modal's parent may be a widget deep inside the window, so the window of each ancestor is
    // compared. The climb also passes through dialogs in between: a sheet on a sheet still blocks
    // the main window.
    for (QWidget *parent = modal->parentWidget(); parent; parent = parent->parentWidget())
        if (parent->window() == window)
            return true;
    return false;
}

} // namespace

BlockedWindowClose::BlockedWindowClose(uint32_t protocols, uint32_t deleteWindow)
    : m_protocols(protocols), m_deleteWindow(deleteWindow)
{
}

void BlockedWindowClose::install()
{
    static bool installed = false;
    if (installed)
        return;
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // Set only once a connection exists, so a call made too early can be repeated.
    installed = true;
    const uint32_t protocols = atom(x11->connection(), "WM_PROTOCOLS");
    const uint32_t deleteWindow = atom(x11->connection(), "WM_DELETE_WINDOW");
    if (protocols && deleteWindow)
        qApp->installNativeEventFilter(new BlockedWindowClose(protocols, deleteWindow));
}

bool BlockedWindowClose::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client: 161 & 0x7f gives 33, a client message.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow)
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // internalWinId() reads the identifier without creating a native window, as winId() would.
        if (!window->isVisible() || window->internalWinId() != WId(client->window) || !isBlocked(window))
            continue;
        // Queued, so close() and any question it asks run after this filter has returned.
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    return false;
}

} // namespace Ravelsund
