// A site window with one of the collection views in front, for screenshots:
//   CollectionsPreview SITE SCENE [ARGUMENT …]
// SCENE is one of
//   info NAME                         the collection's overview and fields
//   new-collection [NAME [TITLE]]     the new-collection sheet, typed into
//   new-collection-create NAME TITLE  the same, "Anlegen" pressed
//   new-collection-busy NAME TITLE    the same while another command runs
//   new-route NAME [LAYOUT [PROP=FIELD …]]  the new-route sheet
#include "Collections/CollectionInfoView.h"
#include "Collections/NewCollectionSheet.h"
#include "Collections/NewRouteSheet.h"
#include "SceneWindow.h"

#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Window/ContentView.h"
#include "Window/ListColumn.h"
#include "Window/WindowViewState.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Ravelsund;

namespace {

QCoro::Task<> openSite(SiteModel *model, QString site, QStringList scene, ContentView *content)
{
    co_await model->siteOpening()->open(site);
    const QString kind = scene.value(0);
    if (kind == QLatin1String("info") || kind == QLatin1String("new-route")) {
        model->setSidebarSelection(SidebarItem::collectionInfo(scene.value(1)));
    }
    QTimer::singleShot(300, content, [model, scene, content] {
        const QString kind = scene.value(0);
        if (kind.startsWith(QLatin1String("new-collection"))) {
            content->viewState()->setShowNewCollection(true);
            NewCollectionSheet *sheet = content->newCollectionSheet();
            sheet->findChild<QLineEdit *>(QStringLiteral("name"))->setText(scene.value(1));
            sheet->findChild<QLineEdit *>(QStringLiteral("firstTitle"))->setText(scene.value(2));
            if (kind == QLatin1String("new-collection-busy"))
                model->setSiteCommand(QStringLiteral("Build"));
            if (kind != QLatin1String("new-collection"))
                sheet->create();
        } else if (kind == QLatin1String("new-route")) {
            auto *info = content->findChild<CollectionInfoView *>();
            info->setShowNewRoute(true);
            NewRouteSheet *sheet = info->newRouteSheet();
            if (scene.size() > 2)
                sheet->chooseLayout(scene.value(2));
            for (const QString &pair : scene.mid(3)) {
                if (pair == QLatin1String("index"))
                    sheet->findChild<QCheckBox *>(QStringLiteral("withIndex"))->setChecked(true);
                else
                    sheet->setField(pair.section(u'=', 0, 0), pair.section(u'=', 1));
            }
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    return runSceneWindow(argc, argv, "CollectionsPreview", openSite);
}
