// Shows the media views in the main window over a copy of the "medien"
// fixture site, for screenshots (scripts/media-screenshots):
//   MediaPreview library | unused | search | pick | drop | detail | strip | large
#include "Media/MediaLibraryView.h"
#include "Media/MediaStrip.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Support/FixtureSites.h"
#include "Support/MediaFiles.h"
#include "Window/ContentView.h"
#include "Window/EditorColumn.h"
#include "Window/EntryTextEditor.h"
#include "Window/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QLibraryInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

using namespace Ravelsund;

// Prepares a temporary copy of the fixture site, opens it in a real MainWindow and then drives the
// views by timers, since nothing here waits for the opening to finish. The first timer handles the
// scenes of the media library. For the others it selects a blog entry and starts a second timer,
// which works on that entry's editor. A view that does not exist by then is skipped, and the
// window stays open as it is.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("library");

    // Declared before the window and deleted when main returns, so the site's files exist as long
    // as the window does.
    QTemporaryDir folder;
    const QString site = folder.filePath(QStringLiteral("medien"));
    QDir().mkpath(site);
    Testing::copyFixtureSite(QStringLiteral("medien"), site, false);
    QDir().mkpath(site + QStringLiteral("/.astro/collections"));
    // The schema files are copied one by one from the fixture into the folder made just above,
    // because QFile::copy creates no folders. It also leaves a file that already exists untouched.
    const QDir schemas(Testing::fixtureSitePath(QStringLiteral("medien")) + QStringLiteral("/.astro/collections"));
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), site + QStringLiteral("/.astro/collections/") + file);
    Testing::addFixtureMedia(site);

    MainWindow::setDidAutoOpen(true);
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    SiteModel &model = window.model();
    // launch returns while the site is still being opened; the work goes on once exec() runs the
    // event loop.
    model.launch(model.siteOpening()->open(site));

    // The view is looked up anew at each call and may be null, so this is called only after the
    // media item has been selected.
    auto library = [&window] { return window.findChild<MediaLibraryView *>(); };
    auto pickEntry = [&model](const QString &entry) {
        model.setSidebarSelection(SidebarItem::collection(QStringLiteral("blog")));
        model.setSelectedEntry(entry);
    };
    // Capturing by reference works here because main's variables outlive the event loop in which
    // both timers fire.
    QTimer::singleShot(2500, &window, [&] {
        if (what == QLatin1String("library") || what == QLatin1String("unused") || what == QLatin1String("search")
            || what == QLatin1String("detail") || what == QLatin1String("drop")) {
            model.setSidebarSelection(SidebarItem::media());
            MediaLibraryView *view = library();
            if (!view)
                return;
            // "detail" is the "library" scene plus a click on one tile, so the folder has to be
            // set before the tile is clicked.
            if (what == QLatin1String("library") || what == QLatin1String("detail")) {
                view->setFolder(QStringLiteral("src/content/blog/reise"));
                if (what == QLatin1String("detail"))
                    view->clickTile(QStringLiteral("src/content/blog/reise/Karte.png"));
            } else if (what == QLatin1String("unused")) {
                view->setFilter(MediaLibraryView::Filter::Unused);
            } else if (what == QLatin1String("search")) {
                view->setSearch(QStringLiteral("willkommen"));
            } else {
                // What remains is "drop". Only the drag's entry is sent, with no drop after it, so
                // the view stays in the state it shows while a file hovers over it.
                view->setFolder(QStringLiteral("public/images"));
                auto *mime = new QMimeData;
                mime->setUrls({QUrl::fromLocalFile(site + QStringLiteral("/public/images/logo.png"))});
                QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view, &enter);
            }
            return;
        }
        pickEntry(QStringLiteral("src/content/blog/reise/index.md"));
        // The 1200 ms count from the selection of the entry, so this runs about 3700 ms after the
        // first timer was set.
        QTimer::singleShot(1200, &window, [&] {
            EntryTextEditor *editor = window.content()->editorColumn()->entryTextEditor();
            if (!editor)
                return;
            if (what == QLatin1String("pick")) {
                editor->openLibraryPicker();
                // The view is searched inside the sheet and not with library(), which looks
                // through the whole window and could return a different one.
                if (QDialog *sheet = editor->librarySheet())
                    if (auto *view = sheet->findChild<MediaLibraryView *>())
                        view->clickTile(QStringLiteral("src/content/blog/reise/Karte.png"));
            } else if (MediaStrip *strip = editor->mediaStrip()) {
                // "large" is the fallback: any word that no earlier branch recognises ends up here
                // too.
                if (what == QLatin1String("strip"))
                    strip->preview(QStringLiteral("src/content/blog/reise/bild.jpg"));
                else
                    strip->showLarge(QStringLiteral("src/content/blog/reise/bild.jpg"));
            }
        });
    });
    return app.exec();
}
