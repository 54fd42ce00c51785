#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <vector>

namespace Ravelsund {

// The widths the preview opens at, stored under "duvadidDevice" by their raw
// values; an unknown stored text counts as desktop.
enum class DuvadidDevice { phone, tablet, desktop };

namespace DuvadidDevices {

inline std::vector<DuvadidDevice> all()
{
    return {DuvadidDevice::phone, DuvadidDevice::tablet, DuvadidDevice::desktop};
}

inline QString toString(DuvadidDevice device)
{
    switch (device) {
    case DuvadidDevice::phone: return QStringLiteral("phone");
    case DuvadidDevice::tablet: return QStringLiteral("tablet");
    case DuvadidDevice::desktop: return QStringLiteral("desktop");
    }
    return {};
}

inline std::optional<DuvadidDevice> fromString(const QString &raw)
{
    for (DuvadidDevice device : all())
        if (toString(device) == raw)
            return device;
    return std::nullopt;
}

inline QString title(DuvadidDevice device)
{
    switch (device) {
    case DuvadidDevice::phone: return QCoreApplication::translate("DuvadidDevice", "Handy");
    case DuvadidDevice::tablet: return QCoreApplication::translate("DuvadidDevice", "Tablet");
    case DuvadidDevice::desktop: return QCoreApplication::translate("DuvadidDevice", "Desktop");
    }
    return {};
}

inline QString symbol(DuvadidDevice device)
{
    switch (device) {
    case DuvadidDevice::phone: return QStringLiteral("iphone");
    case DuvadidDevice::tablet: return QStringLiteral("ipad");
    case DuvadidDevice::desktop: return QStringLiteral("desktopcomputer");
    }
    return {};
}

} // namespace DuvadidDevices

} // namespace Ravelsund
