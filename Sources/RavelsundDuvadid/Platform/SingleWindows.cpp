/*
 * Keeps a process-wide table from identifier to a window factory and the window it last made.
 * Opening either runs the factory or raises the existing window, and a closed window deletes
 * itself, which empties its weak pointer so that the next request makes a new one. Removal takes
 * entries out of the table before closing their windows, so code that runs during a close finds
 * the table already updated.
 */
#include "Platform/SingleWindows.h"

#include "Platform/WindowPlacement.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace Ravelsund {

namespace {

struct Entry
{
    SingleWindows::Factory factory;
    QPointer<QWidget> window;
};

QHash<QString, Entry> &entries()
{
    static QHash<QString, Entry> table;
    return table;
}

// The pointer is cleared first, and the widget is deleted even if it refuses to close.
void closeAndDelete(QPointer<QWidget> &window)
{
    if (!window)
        return;
    QWidget *widget = window.data();
    window.clear();
    widget->close();
    delete widget;
}

} // namespace

void SingleWindows::declare(const QString &id, Factory factory)
{
    // Only the factory is assigned, which leaves the pointer to an open window untouched.
    entries()[id].factory = std::move(factory);
}

void SingleWindows::undeclare(const QString &id)
{
    auto it = entries().find(id);
    if (it == entries().end())
        return;
    QPointer<QWidget> window = it->window;
    entries().erase(it);
    closeAndDelete(window);
}

bool SingleWindows::isDeclared(const QString &id)
{
    const auto it = entries().constFind(id);
    return it != entries().constEnd() && it->factory;
}

QWidget *SingleWindows::open(const QString &id, const QWidget *from)
{
    auto it = entries().find(id);
    if (it == entries().end() || !it->factory)
        return nullptr;
    if (!it->window) {
        QWidget *made = it->factory();
        if (!made)
            return nullptr;
        // Needed for the reopening logic: a window that was merely hidden on closing would keep
        // the entry's pointer set.
        made->setAttribute(Qt::WA_DeleteOnClose);
        // The factory may have asked for windows itself: look the entry up again.
        entries()[id].window = made;
        // Placed before it is shown, so it does not appear elsewhere and then jump. With neither
        // `from` nor an active window, placeOver leaves the position alone.
        WindowPlacement::placeOver(made, from ? from : QApplication::activeWindow());
        made->show();
        return made;
    }
    QWidget *window = it->window.data();
    // Only the minimised bit is removed, so a window that was maximised before it was minimised
    // comes back maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget *SingleWindows::window(const QString &id)
{
    const auto it = entries().constFind(id);
    return it == entries().constEnd() ? nullptr : it->window.data();
}

void SingleWindows::reset()
{
    QHash<QString, Entry> all;
    all.swap(entries());
    for (Entry &entry : all)
        closeAndDelete(entry.window);
}

} // namespace Ravelsund
