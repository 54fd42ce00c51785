#pragma once

#include <QObject>
#include <QString>

class QVariant;

namespace Ravelsund {

// Tells every window when an application-wide setting was written, so each
// control bound to the key follows at once (no polling). Every view that
// writes a shared setting writes it through here.
class SettingsNotifier : public QObject
{
    Q_OBJECT
public:
    // The process's notifier (lives as long as the application).
    static SettingsNotifier &shared();
    // Stores the value under the key and announces the key when it changed.
    static void write(const QString &key, const QVariant &value);

signals:
    void changed(const QString &key);

private:
    using QObject::QObject;
};

} // namespace Ravelsund
