#pragma once

#include <QCoroTask>

#include <functional>

class QSettings;

namespace Ravelsund {

// Changes the application's settings on a pool thread and waits for it
// there: QSettings writes its file with fdatasync, which takes long while
// the disk is busy (right after a large upload, clone or install) and must
// not hold the window. change gets a QSettings of its own; once the task
// ends the file is written, and a QSettings made afterwards on any thread
// reads the change.
QCoro::Task<> changeSettings(std::function<void(QSettings &)> change);

} // namespace Ravelsund
