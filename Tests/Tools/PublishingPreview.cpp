// The main window over a site, staged as after a publication, for
// screenshots:
//   PublishingPreview SITE SCENE
// SCENE is one of
//   problems                       the sheet of problems that stopped it
//   warnings                       the sheet of menu items that lead nowhere
//   force                          the question before publishing unchecked
//   waiting|running|online|failed|not-reported|unavailable
//                                  the status bar with that build phase
//   offline                        the status bar after a save whose upload
//                                  found no server
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"
#include "Window/PublishProblemsSheet.h"
#include "Window/PublishSheets.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

using namespace Ravelsund;

namespace {

// The status behind the failed scene: one failed check, with the failure set on the check as well
// as on the whole, and a name, a sentence and a log address for it.
BuildStatus failedBuild()
{
    BuildStatus status;
    status.state = BuildStatus::State::failure;
    status.checks = {BuildStatus::Check{QStringLiteral("ci/build"), BuildStatus::State::failure,
                                        QStringLiteral("Astro-Build fehlgeschlagen"),
                                        QUrl(QStringLiteral("https://git.verein.example/anna/site/actions/runs/7"))}};
    return status;
}

// Puts the window into a scene through the model's setters alone; no publication or build takes
// part. The mode, the Git info and the published texts are set first as a common ground, and the
// branches then replace what differs, so they have to stay below it. A scene name that no branch
// knows leaves the common ground showing.
void stage(MainWindow &window, const QString &scene)
{
    SiteModel &model = window.model();
    model.setMode(SiteMode::Git);
    model.git()->setGitInfo(QStringLiteral("Alles veröffentlicht"));
    model.setStatus(QStringLiteral("Veröffentlicht"));
    const QString menus = QStringLiteral("src/data/menus.json");
    if (scene == QLatin1String("problems") || scene == QLatin1String("force")) {
        model.setStatus(QStringLiteral("Nicht veröffentlicht: 2 Probleme würden den Build abbrechen. Deine Änderungen "
                                       "sind im Entwurf gesichert."));
        // Two problems, as the status text above says; change the number there when adding or
        // removing one.
        model.git()->setPublishProblems(std::vector<PublishProblem>{
            {QStringLiteral("src/content/news/eintrag-2.md"), std::nullopt,
             QStringLiteral("title: Erwartet wird Text, gefunden eine Zahl"), std::nullopt},
            {QStringLiteral("src/data/team.json"), QStringLiteral("kassenwart"),
             QStringLiteral("name: Pflichtfeld fehlt"), std::nullopt}});
        // The question before publishing unchecked comes from a button of the problems sheet, so
        // force shares the staging above and clicks the button half a second later, when the sheet
        // has had time to appear.
        if (scene == QLatin1String("force"))
            QTimer::singleShot(500, &window, [&window] {
                window.content()->publishSheets()->problemsSheet()->forceButton()->click();
            });
    } else if (scene == QLatin1String("warnings")) {
        model.setStatus(QStringLiteral("Veröffentlicht · 2 Menüpunkte führen ins Leere"));
        model.git()->setBuildPhase(BuildPhase::waiting());
        // The list at the end of each warning has one number per menu level in its text:
        // "Hauptmenü › Termine" has {2}, "Hauptmenü › News › Sommerfest" has {1, 1}. The count in
        // the status text goes with the two warnings.
        model.git()->setPublishWarnings(std::vector<PublishProblem>{
            {menus, QStringLiteral("main"), QStringLiteral("Hauptmenü › Termine: Die Seite /termine/ gibt es nicht"),
             QList<int>{2}},
            {menus, QStringLiteral("main"),
             QStringLiteral("Hauptmenü › News › Sommerfest: Die Seite /news/sommerfest/ gibt es nicht"),
             QList<int>{1, 1}}});
    } else if (scene == QLatin1String("waiting")) {
        model.git()->setBuildPhase(BuildPhase::waiting());
    } else if (scene == QLatin1String("running")) {
        model.git()->setBuildPhase(BuildPhase::running());
    } else if (scene == QLatin1String("online")) {
        model.git()->setBuildPhase(BuildPhase::online());
    } else if (scene == QLatin1String("failed")) {
        // The phase takes no details, so the failed check's name and log address reach the model
        // through the status.
        model.git()->setBuildStatus(failedBuild());
        model.git()->setBuildPhase(BuildPhase::failed());
    } else if (scene == QLatin1String("not-reported")) {
        model.git()->setBuildPhase(BuildPhase::notReported());
    } else if (scene == QLatin1String("offline")) {
        model.git()->setGitInfo(QStringLiteral("2 Dateien im Entwurf, nicht veröffentlicht"));
        model.setStatus(QStringLiteral("Auf diesem Computer gesichert, noch nicht hochgeladen (Server nicht erreichbar?)"));
    } else if (scene == QLatin1String("unavailable")) {
        model.git()->setBuildPhase(BuildPhase::unavailable(
            QStringLiteral("Der Build läuft seit über 15 Minuten. Den Stand zeigt das Log beim Server.")));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Installing a translator does not hand it over, so it lives in main() as long as the event
    // loop runs. If no German file is found, Qt's own texts just stay untranslated.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    // Counted after QApplication, which takes its own options, such as -platform, out of argc and
    // argv.
    if (argc < 3) {
        qWarning("usage: PublishingPreview SITE SCENE");
        return 2;
    }
    const QString site = QString::fromLocal8Bit(argv[1]);
    const QString scene = QString::fromLocal8Bit(argv[2]);
    MainWindow::setDidAutoOpen(true);
    MainWindow window;
    window.resize(1280, 800);
    window.move(0, 0);
    window.show();
    // The lambda captures nothing and gets all as parameters: parameters are kept in the
    // coroutine's frame, while captures would be gone with the temporary lambda after the first
    // co_await.
    window.model().launch([](MainWindow *w, QString site, QString scene) -> QCoro::Task<> {
        co_await w->model().siteOpening()->open(site);
        w->model().setSelectedEntry(QStringLiteral("src/content/news/eintrag-1.md"));
        // Staging overwrites the status texts, so it comes last: after the site is open, an entry
        // is selected and another 800 ms have passed.
        QTimer::singleShot(800, w, [w, scene] { stage(*w, scene); });
    }(&window, site, scene));
    return app.exec();
}
