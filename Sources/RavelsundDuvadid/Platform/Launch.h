#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace Ravelsund {

// The one way work nobody awaits is started in the application, by views,
// models and the application object alike (SiteModel::launch adds the
// window's error report). The task is counted from its start to its end, so
// the application can wait for it before it tears down what it uses; an
// error it ends with goes to report, unless guard was destroyed meanwhile
// (without a guard, it always goes there). A task that has to stop with its
// window checks that window's stop token itself.
void launch(const QObject *guard, QCoro::Task<> task, std::function<void(const QString &error)> report);

// Tasks started with launch that have not ended yet (GUI thread only).
int launchedTasks();

// Runs the event loop until every launched task has ended or the limit
// passed.
void finishLaunchedTasks(std::chrono::milliseconds limit);

} // namespace Ravelsund
