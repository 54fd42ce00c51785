// A site window with a project-file sheet or state in front, for screenshots:
//   ProjectFilesPreview SITE SCENE [ARGUMENT …]
// SCENE is one of
//   new-file FOLDER NAME [KIND]   the new-file sheet, typed into (KIND: a
//                                 template's identifier, e.g. astroPage)
//   rename PATH NAME              the rename sheet, typed into
//   new-entry COLLECTION TITLE    the new-entry sheet, typed into
//   delete PATH                   the item deleted, with the warning about
//                                 files that still name it
//   saved PATH TEXT               the file opened, TEXT appended and saved
#include "SceneWindow.h"
#include "ProjectModel/ProjectFiles+Templates.h"
#include "ProjectModel/ProjectFiles.h"

#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Window/ContentView.h"
#include "Window/NewEntrySheet.h"
#include "Window/NewFileSheet.h"
#include "Window/RenameSheet.h"
#include "Window/WindowViewState.h"

#include <QApplication>
#include <QTimer>

using namespace Ravelsund;

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QCoro::Task<> run(SiteModel *model, QString site, QStringList scene, ContentView *content)
{
    co_await model->siteOpening()->open(site);
    const QString kind = scene.value(0);
    if (kind == QLatin1String("new-file")) {
        model->setSidebarSelection(SidebarItem::project(scene.value(1)));
        content->viewState()->setNewFileFolder(scene.value(1));
        NewFileSheet *sheet = content->newFileSheet();
        if (const std::optional<ProjectFiles::Template> chosen = ProjectFiles::templateFromString(scene.value(3)))
            sheet->setKind(*chosen);
        sheet->setName(scene.value(2));
    } else if (kind == QLatin1String("rename")) {
        model->setSidebarSelection(SidebarItem::project(parentOf(scene.value(1))));
        model->setSelectedFile(scene.value(1));
        content->viewState()->setRenamePath(scene.value(1));
        content->renameSheet()->setName(scene.value(2));
    } else if (kind == QLatin1String("new-entry")) {
        model->setSidebarSelection(SidebarItem::collection(scene.value(1)));
        content->viewState()->setShowNewEntry(true);
        content->newEntrySheet()->setTitle(scene.value(2));
    } else if (kind == QLatin1String("delete")) {
        model->setSidebarSelection(SidebarItem::project(parentOf(scene.value(1))));
        co_await model->project()->deleteProjectItem(scene.value(1));
    } else if (kind == QLatin1String("saved")) {
        model->setSidebarSelection(SidebarItem::project(parentOf(scene.value(1))));
        model->setSelectedFile(scene.value(1));
        model->setFileText(model->fileText() + scene.value(2) + u'\n');
        co_await model->save();
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runSceneWindow(argc, argv, "ProjectFilesPreview", run);
}
