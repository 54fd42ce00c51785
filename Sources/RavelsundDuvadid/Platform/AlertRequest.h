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
    QList<Button> buttons; // the first one is the default
    friend bool operator==(const AlertRequest &, const AlertRequest &) = default;
};

} // namespace Ravelsund
