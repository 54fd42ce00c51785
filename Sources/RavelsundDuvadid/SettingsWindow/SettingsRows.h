#pragma once

#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QVariant>

#include "Platform/SemanticColor.h"

namespace Ravelsund::SettingsRows {

// A help text under a control: callout size, secondary colour, wrapped.
inline QLabel *helpText(const QString &text, QWidget *parent, int pixels = 12)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette));
    label->setPalette(palette);
    return label;
}

// A section title inside a tab.
inline QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

inline void setTextColor(QWidget *widget, SemanticColor role)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(role, palette));
    widget->setPalette(palette);
}

// Shows the item whose data equals the value (none when no item has it).
inline void showValue(QComboBox *picker, const QVariant &value)
{
    picker->setCurrentIndex(picker->findData(value));
}

// The integer stored under the key; the default for a missing value or one
// that is not a whole number.
inline qint64 storedInteger(const QString &key, qint64 fallback)
{
    const QVariant value = QSettings().value(key);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!value.isValid() || !ok)
        return fallback;
    if (value.typeId() == QMetaType::QString && QString::number(number) != value.toString())
        return fallback;
    return number;
}

} // namespace Ravelsund::SettingsRows
