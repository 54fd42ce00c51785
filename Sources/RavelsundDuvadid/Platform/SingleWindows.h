#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace Ravelsund {

// The application's single windows (help, settings, the component library):
// at most one of each, made when first asked for and brought to the front
// when asked again. The application declares each window with a factory;
// views only ask for a window by its identifier. Asking for a window that
// nobody declared does nothing: whatever the caller wrote before asking (a
// help request, say) stays recorded for a window made later.
class SingleWindows
{
public:
    // The identifiers of the application's single windows.
    static inline const QString help = QStringLiteral("help");
    static inline const QString settings = QStringLiteral("settings");
    static inline const QString components = QStringLiteral("components");

    // Makes a new top-level window; the registry owns it from then on and
    // deletes it when it is closed.
    using Factory = std::function<QWidget *()>;

    // Declares (or replaces) the window with this identifier. A window of the
    // old factory that is open stays open.
    static void declare(const QString &id, Factory factory);
    // Forgets the declaration and closes the window, if open.
    static void undeclare(const QString &id);
    static bool isDeclared(const QString &id);

    // Shows the window with this identifier: makes it when it is not open,
    // placed over the window `from` (the active window when none is given),
    // on its screen and wholly inside that screen's available area; else
    // brings it to the front (and out of the minimised state). Returns the
    // window, or nullptr when no window of that identifier is declared.
    static QWidget *open(const QString &id, const QWidget *from = nullptr);
    // The open window with this identifier, or nullptr.
    static QWidget *window(const QString &id);

    // Closes every open single window and forgets all declarations (the
    // application's end, and tests).
    static void reset();
};

} // namespace Ravelsund
