// The main window's status bar over a Git site with an entry open in the
// fields pane, for screenshots (scripts/status-screenshots):
//   StatusPreview SITE SCENE WIDTHxHEIGHT
// SITE is a Git working copy whose "origin" answers when the window opens.
// SCENE is one of
//   hung-sync        "Abgleichen" while the server stopped answering
//   hung-upload      the upload of a saved edit while the server hangs
//   hung-publish     "Veröffentlichen" while the server hangs
//   summary          the site as it opened (the script leaves one commit
//                    uploaded and one not, with the server away)
#include "App/RavelsundDuvadidApp.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/SiteModel.h"
#include "Sync/SiteRepository.h"
#include "Support/SilentServer.h"
#include "Window/MainWindow.h"

#include <QApplication>
#include <QCoroTimer>

using namespace Ravelsund;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 4) {
        qWarning("usage: StatusPreview SITE SCENE WIDTHxHEIGHT");
        return 2;
    }
    const QString site = QString::fromLocal8Bit(argv[1]);
    const QString scene = QString::fromLocal8Bit(argv[2]);
    const QStringList size = QString::fromLocal8Bit(argv[3]).split(u'x');
    // The server that accepts and then never answers, for the hung scenes.
    Testing::SilentServer silent;
    MainWindow::setDidAutoOpen(true);
    MainWindow window;
    window.resize(size.value(0).toInt(), size.value(1).toInt());
    window.move(0, 0);
    window.show();
    window.model().git()->setSyncDelays({std::chrono::hours(1), std::chrono::hours(1)});
    window.model().launch([](MainWindow *w, QString site, QString scene, QString hung) -> QCoro::Task<> {
        SiteModel &model = w->model();
        co_await model.siteOpening()->open(site);
        model.setSidebarSelection(SidebarItem::collection(QStringLiteral("blog")));
        model.setSelectedEntry(QStringLiteral("src/content/blog/hallo-welt.md"));
        if (!scene.startsWith(QLatin1String("hung")) || !model.git()->site())
            co_return;
        // The first synchronisation after the opening ends first.
        while (model.isBusy() || model.git()->draftSyncTask()->isActive())
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await model.git()->site()->setOrigin(hung);
        if (scene == QLatin1String("hung-sync")) {
            model.git()->launch(model.git()->syncDraft(false));
        } else if (scene == QLatin1String("hung-publish")) {
            model.git()->launch(model.git()->publish(false));
        } else {
            co_await QCoro::sleepFor(std::chrono::milliseconds(800));
            JSONValue::Object draft = model.draft();
            draft[QStringLiteral("title")] = JSONValue(QStringLiteral("Hallo zusammen"));
            model.setDraft(draft);
            co_await model.save();
            model.git()->scheduleDraftSync(std::chrono::milliseconds(0));
        }
    }(&window, site, scene, silent.url(QStringLiteral("site.git"))));
    return app.exec();
}
