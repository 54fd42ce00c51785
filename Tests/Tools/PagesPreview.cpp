// A site window with the page tree in front, for screenshots:
//   PagesPreview SITE SCENE
// SCENE is one of
//   pages          the tree as the routes and entries give it
//   building       the same while a trial build runs
//   built          after a real trial build (the site needs its packages)
//   consent        the question before the first trial build
//   blocked        while another window builds the site
#include "Pages/PagesView.h"
#include "SceneWindow.h"

#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/TrialBuild.h"
#include "Window/ContentView.h"
#include "Window/ListColumn.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace Ravelsund;

namespace {

QCoro::Task<> openSite(SiteModel *model, QString site, QStringList scene, ContentView *content)
{
    co_await model->siteOpening()->open(site);
    const QString kind = scene.value(0);
    if (kind == QLatin1String("built")) {
        model->trialBuild()->allowBuildStructure();
        co_await model->trialBuild()->buildStructure();
    }
    model->setSidebarSelection(SidebarItem::pages());
    QTimer::singleShot(300, content, [model, kind, content] {
        PagesView *view = content->findChild<ListColumn *>()->pages();
        view->tree()->expandAll();
        if (kind == QLatin1String("building"))
            model->trialBuild()->setIsBuildingStructure(true);
        else if (kind == QLatin1String("blocked"))
            model->setSiteCommand(QStringLiteral("Website bauen"));
        else if (kind == QLatin1String("consent"))
            view->buildButton()->click();
    });
}

} // namespace

int main(int argc, char **argv)
{
    return runSceneWindow(argc, argv, "PagesPreview", openSite);
}
