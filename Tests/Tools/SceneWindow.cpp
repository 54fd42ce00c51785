/*
 * Starts the application for one scene: it takes the site and the scene's words from the command
 * line, shows a ContentView over a new model in a bare QMainWindow and has the model launch the
 * tool's coroutine. The window is up before the scene starts, and the program runs until the event
 * loop ends.
 */
#include "SceneWindow.h"

#include "Model/SiteModel.h"
#include "Window/ContentView.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QTranslator>

using namespace Ravelsund;

int runSceneWindow(int argc, char **argv, const char *toolName, SceneRun run)
{
    QApplication app(argc, argv);
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    if (argc < 3) {
        qWarning("usage: %s SITE SCENE [ARGUMENT …]", toolName);
        return 2;
    }
    const QString site = QString::fromLocal8Bit(argv[1]);
    QStringList scene;
    for (int i = 2; i < argc; ++i)
        scene << QString::fromLocal8Bit(argv[i]);

    auto model = SiteModel::create();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ravelsund"));
    auto *content = new ContentView(model, &window);
    window.setCentralWidget(content);
    window.resize(1280, 800);
    window.move(0, 0);
    window.show();
    model->launch(run(model.get(), site, scene, content));
    return app.exec();
}
