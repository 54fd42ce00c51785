#pragma once

#include <QCoreApplication>
#include <QString>

#include <array>
#include <optional>

namespace Ravelsund {

// The width the preview shows a page at: a phone's, a tablet's or the whole
// pane. Stored in the setting "duvadidDevice" as its raw value.
enum class DuvadidDevice { phone, tablet, desktop };

namespace DuvadidDevices {

inline constexpr std::array<DuvadidDevice, 3> all{DuvadidDevice::phone, DuvadidDevice::tablet, DuvadidDevice::desktop};

inline QString toString(DuvadidDevice device)
{
    switch (device) {
    case DuvadidDevice::phone:
        return QStringLiteral("phone");
    case DuvadidDevice::tablet:
        return QStringLiteral("tablet");
    case DuvadidDevice::desktop:
        break;
    }
    return QStringLiteral("desktop");
}

inline std::optional<DuvadidDevice> fromString(const QString &raw)
{
    for (const DuvadidDevice device : all)
        if (toString(device) == raw)
            return device;
    return std::nullopt;
}

inline QString title(DuvadidDevice device)
{
    switch (device) {
    case DuvadidDevice::phone:
        return QCoreApplication::translate("DuvadidDevice", "Handy");
    case DuvadidDevice::tablet:
        return QCoreApplication::translate("DuvadidDevice", "Tablet");
    case DuvadidDevice::desktop:
        break;
    }
    return QCoreApplication::translate("DuvadidDevice", "Desktop");
}

inline QString symbol(DuvadidDevice device)
{
    switch (device) {
    case DuvadidDevice::phone:
        return QStringLiteral("iphone");
    case DuvadidDevice::tablet:
        return QStringLiteral("ipad");
    case DuvadidDevice::desktop:
        break;
    }
    return QStringLiteral("desktopcomputer");
}

// The largest page width in pixels; none for the desktop.
inline std::optional<int> maxWidth(DuvadidDevice device)
{
    switch (device) {
    case DuvadidDevice::phone:
        return 390;
    case DuvadidDevice::tablet:
        return 820;
    case DuvadidDevice::desktop:
        break;
    }
    return std::nullopt;
}

inline QString settingKey()
{
    return QStringLiteral("duvadidDevice");
}

} // namespace DuvadidDevices

} // namespace Ravelsund
