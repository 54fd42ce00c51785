#include "Foundation/SettingsChange.h"

#include "Foundation/PoolRun.h"

#include <QCoroFuture>
#include <QSettings>

namespace Ravelsund {

QCoro::Task<> changeSettings(std::function<void(QSettings &)> change)
{
    QFuture<void> saving = runInPool([change = std::move(change)] {
        QSettings settings;
        change(settings);
        settings.sync();
    });
    co_await saving;
}

} // namespace Ravelsund
