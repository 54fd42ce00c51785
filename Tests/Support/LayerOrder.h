#pragma once

#include <QString>
#include <QStringList>

namespace Ravelsund::Testing {

// The layer order of the sources, written down once, and the check that the
// include graph keeps it: a folder includes only itself and the folders
// below it, so no two folders can ever include each other.
namespace LayerOrder {

// Bottom to top, each list in its own library's folder names.
QStringList coreOrder();        // Sources/RavelsundCore/<folder>
QStringList applicationOrder(); // Sources/RavelsundDuvadid/<folder>

// Every include under sources (a copy of Sources/) that goes against the
// order, as "<file>: <included path>", sorted; also files in a folder the
// order does not place, and a quoted include that names no file of the
// sources but looks like one of them. The syntax library may include only
// Foundation of the core; the core nothing of the application. The window's
// coordinator (Model/SiteModel.h) includes no header of Sync, Hosting, Media,
// Assistant or Preview, nor of the model's rooms Git, Media, Assistant and
// Preview: it reaches those through its parts' own objects. A file in a room
// of Model/ that the model does not list is reported too.
QStringList violations(const QString &sources);

// Coroutine lambdas in the application's sources that are called where they
// are written ("file:line"): work that nobody awaits is started with
// launch() from a named coroutine, so that it is counted and its errors are
// shown.
QStringList coroutineLambdas(const QString &sources);

// Lines of the sources that start work or programs outside the one way
// meant for it ("file:line: rule"): runDetached outside the launch helper,
// QProcess outside the child-process type, a blocking waitForStarted or
// waitForFinished in the application, a keychain call in the application
// that does not run on the keychain's worker, co_await on a temporary of
// QtConcurrent::run. A short allowlist names the places that may.
QStringList sourceRuleViolations(const QString &sources);

} // namespace LayerOrder

} // namespace Ravelsund::Testing
