#pragma once

#include <QList>
#include <QString>

namespace Ravelsund {

// One alert or confirmation a window asks: its style, texts and buttons in
// the order they are shown. The answer is the index of the chosen button,
// or -1 when the alert was dismissed without one.
struct AlertRequest
{
    enum class Style { informational, warning, critical };
    enum class Role { normal, destructive, cancel };

    struct Button
    {
        QString text;
        Role role = Role::normal;
        friend bool operator==(const Button &, const Button &) = default;
    };

    Style style = Style::informational;
    QString title;
    QString message;
    QList<Button> buttons; // in the order shown
    friend bool operator==(const AlertRequest &, const AlertRequest &) = default;

    // The button Enter presses: the first one, unless one of the buttons
    // destroys something; then the cancel button (else the first button
    // that does not destroy), so that no keystroke loses anything.
    int defaultButton() const
    {
        const auto has = [this](Role role) {
            for (int i = 0; i < buttons.size(); ++i)
                if (buttons[i].role == role)
                    return i;
            return -1;
        };
        if (has(Role::destructive) < 0)
            return 0;
        if (const int cancel = has(Role::cancel); cancel >= 0)
            return cancel;
        const int normal = has(Role::normal);
        return normal >= 0 ? normal : 0;
    }
};

} // namespace Ravelsund
