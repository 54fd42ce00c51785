#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace Ravelsund {
class ContentView;
class SiteModel;
} // namespace Ravelsund

// The site window a screenshot tool shows: German Qt texts, 1280 × 800 at the
// screen's top left, and the tool's scene run once the window is up. The
// arguments are SITE SCENE [ARGUMENT …]; the scene gets the site folder and
// SCENE with its arguments.
using SceneRun = std::function<QCoro::Task<>(Ravelsund::SiteModel *model, QString site, QStringList scene,
                                             Ravelsund::ContentView *content)>;
int runSceneWindow(int argc, char **argv, const char *toolName, SceneRun run);
