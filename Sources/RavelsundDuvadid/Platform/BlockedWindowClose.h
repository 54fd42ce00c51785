#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace Ravelsund {

// The desktop's close button of a window over which a sheet or an alert is
// open: Qt drops that request while the window is blocked, so on X11 it is
// taken here and handed to the window, whose own close asks what to do
// with what still runs. Other requests go on to Qt.
class BlockedWindowClose : public QAbstractNativeEventFilter
{
public:
    // Installs the filter for the application, once; only on X11.
    static void install();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    BlockedWindowClose(uint32_t protocols, uint32_t deleteWindow);

    uint32_t m_protocols;
    uint32_t m_deleteWindow;
};

} // namespace Ravelsund
