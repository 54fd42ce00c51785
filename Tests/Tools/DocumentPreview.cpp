// A site window whose open entry another program changed or removed while
// it had edits, for screenshots of the banner above the editor:
//   DocumentPreview SITE changed ENTRY
//   DocumentPreview SITE deleted ENTRY
#include "SceneWindow.h"

#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Window/ContentView.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>

using namespace Ravelsund;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> run(SiteModel *model, QString site, QStringList scene, ContentView *)
{
    co_await model->siteOpening()->open(site);
    const QString entry = scene.value(1);
    const QString collection = entry.section(u'/', 2, 2);
    model->setSidebarSelection(SidebarItem::collection(collection));
    model->setSelectedEntry(entry);
    co_await model->loadSelectedEntry();
    model->setBody(model->body() + QStringLiteral("\nEin Absatz, der noch nicht gesichert ist.\n"));
    const QString file = QDir(site).filePath(entry);
    if (scene.value(0) == QLatin1String("deleted")) {
        QFile::remove(file);
    } else {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write("---\ntitle: Von woanders geändert\n---\n\nNeuer Text aus einem anderen Programm.\n");
    }
    co_await QCoro::sleepFor(100ms);
}

} // namespace

int main(int argc, char **argv)
{
    return runSceneWindow(argc, argv, "DocumentPreview", run);
}
