#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

namespace Ravelsund {

// Starts the web engine once the application has been quiet for a while, so
// that switching the preview on later does not stop the window for the
// engine's start (its browser side and helper processes, a few hundred
// milliseconds on the GUI thread). Quiet means: no key or mouse button
// pressed for the quiet time, and the ready condition holds (no site being
// opened). One warm-up per process; it ends itself afterwards, once the
// windows have been repainted after the engine's start (see check()).
class WebEngineWarmUp : public QObject
{
    Q_OBJECT
public:
    using Ready = std::function<bool()>;

    // Arranges the warm-up for this process (nothing when one is arranged
    // or done already).
    static void schedule(Ready ready, std::chrono::milliseconds quiet = std::chrono::seconds(2));
    // The engine was started by a warm-up of this process.
    static bool done();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WebEngineWarmUp(Ready ready, std::chrono::milliseconds quiet);
    void check();

    Ready m_ready;
    std::chrono::milliseconds m_quiet;
    QElapsedTimer m_sinceInput;
    QTimer *m_timer;
};

} // namespace Ravelsund
