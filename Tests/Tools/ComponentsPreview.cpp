// A site window with the component transfer sheet in front, for screenshots:
//   ComponentsPreview SITE SCENE LIBRARY [ARGUMENT …]
// SCENE is one of
//   into-site [PICK …] [overwrite=PATH] [copy]
//                        the sheet from the library into the site, the
//                        components PICK ticked, PATH ticked for
//                        overwriting, and with "copy" the copy carried out
//   into-library SOURCE [PICK …] [copy]
//                        the sheet from the site folder SOURCE into the
//                        library
#include "SceneWindow.h"

#include "Components/ComponentTransferSheet.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Window/ContentView.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

using namespace Ravelsund;

namespace {

QCoro::Task<> run(SiteModel *model, QString site, QStringList scene, ContentView *content)
{
    co_await model->siteOpening()->open(site);
    const QString kind = scene.value(0);
    QSettings().setValue(QStringLiteral("components.library"), scene.value(1));
    QStringList rest = scene.mid(2);
    ComponentTransferSheet *sheet = nullptr;
    if (kind == QLatin1String("into-site")) {
        content->perform(WebsiteAction::of(WebsiteAction::Kind::addComponents));
        sheet = content->componentTransferSheet();
    } else if (kind == QLatin1String("into-library")) {
        sheet = new ComponentTransferSheet(ComponentTransferSheet::Direction::intoLibrary(rest.takeFirst()), {},
                                           content->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    }
    if (!sheet)
        co_return;
    bool copy = false;
    for (const QString &argument : std::as_const(rest)) {
        if (argument == QLatin1String("copy"))
            copy = true;
        else if (argument.startsWith(QLatin1String("overwrite=")))
            sheet->setOverwrite(argument.mid(10), true);
        else
            sheet->setChosen(argument, true);
    }
    if (copy)
        co_await sheet->copy();
}

} // namespace

int main(int argc, char **argv)
{
    return runSceneWindow(argc, argv, "ComponentsPreview", run);
}
