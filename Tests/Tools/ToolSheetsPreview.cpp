// A site window with the build or integration sheet in front, for
// screenshots:
//   ToolSheetsPreview SITE SCENE [ARGUMENT …]
// SCENE is one of
//   build                      the build sheet as presented
//   build-run                  the same, "Bauen" pressed (the site's build
//                              runs: with a stand-in npm first on
//                              RAVELSUND_TEST_PATH it may hold or fail)
//   build-blocked              the build sheet while another command runs
//   integration [NAME …]       the integration sheet with the names typed
//   integration-menu [NAME …]  the same with its suggestions open
//   integration-run NAME …     the same, "Hinzufügen" pressed
#include "SceneWindow.h"

#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Tooling/BuildSheet.h"
#include "Tooling/IntegrationSheet.h"
#include "Window/ContentView.h"

#include <QPushButton>
#include <QTimer>

using namespace Ravelsund;

namespace {

QCoro::Task<> openSite(SiteModel *model, QString site, QStringList scene, ContentView *content)
{
    co_await model->siteOpening()->open(site);
    QTimer::singleShot(300, content, [model, scene, content] {
        const QString kind = scene.value(0);
        if (kind.startsWith(QLatin1String("build"))) {
            if (kind == QLatin1String("build-blocked"))
                model->setSiteCommand(QStringLiteral("Integration hinzufügen"));
            content->presentBuildSheet();
            if (kind == QLatin1String("build-run"))
                content->buildSheet()->findChild<QPushButton *>(QStringLiteral("build"))->click();
        } else if (kind.startsWith(QLatin1String("integration"))) {
            content->presentIntegrationSheet(scene.mid(1));
            IntegrationSheet *sheet = content->integrationSheet();
            if (kind == QLatin1String("integration-run"))
                sheet->findChild<QPushButton *>(QStringLiteral("add"))->click();
            if (kind == QLatin1String("integration-menu")) {
                QTimer::singleShot(300, sheet, [sheet] {
                    sheet->findChild<QPushButton *>(QStringLiteral("suggestions"))->showMenu();
                });
            }
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    return runSceneWindow(argc, argv, "ToolSheetsPreview", openSite);
}
