#include "Settings/SettingsNotifier.h"

#include <QSettings>
#include <QVariant>

namespace Ravelsund {

SettingsNotifier &SettingsNotifier::shared()
{
    static SettingsNotifier *notifier = new SettingsNotifier;
    return *notifier;
}

void SettingsNotifier::write(const QString &key, const QVariant &value)
{
    QSettings settings;
    if (settings.contains(key) && settings.value(key) == value)
        return;
    settings.setValue(key, value);
    emit shared().changed(key);
}

} // namespace Ravelsund
