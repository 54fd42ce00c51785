// The component library window over real library folders: the empty state,
// reloading and the selection, the settings key, taking in from a site
// folder, removing with its question and messages, and how the window is
// reached from a main window.
#include "App/RavelsundDuvadidApp.h"
#include "Components/ComponentInfoView.h"
#include "Components/ComponentLibraryWindow.h"
#include "Components/ComponentTransferSheet.h"
#include "Platform/ContentUnavailableView.h"
#include "Platform/Launch.h"
#include "Platform/SingleWindows.h"
#include "Settings/SettingsNotifier.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

void put(const QString &root, const QString &relative, const QByteArray &bytes = "---\n---\n<div />\n")
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    file.write(bytes);
}

QStringList pathsOf(const ComponentLibraryWindow &window)
{
    QStringList paths;
    for (const ComponentInfo &info : window.components())
        paths << info.path;
    return paths;
}

void settle()
{
    finishLaunchedTasks(std::chrono::seconds(5));
    QApplication::processEvents();
}

class ComponentLibraryWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        m_library = m_dir.filePath("Bibliothek");
        QSettings().setValue("components.library", m_library);
    }
    void TearDown() override { QSettings().clear(); }

    // Hero imports Card; Badge stands alone with a file of its own.
    void fillLibrary()
    {
        put(m_library, "components/cards/Card.astro", "---\n/** Eine Karte. */\n---\n<article />");
        put(m_library, "components/Hero.astro", "---\nimport Card from './cards/Card.astro';\n---\n<Card />");
        put(m_library, "components/Badge.astro", "---\nimport { b } from '../lib/badge';\n---\n<span />");
        put(m_library, "lib/badge.ts", "export const b = 1;");
    }

    QTemporaryDir m_dir;
    QString m_library;
    RecordingDialogPresenter m_dialogs;
    RecordingWorkspace m_workspace;
};

TEST_F(ComponentLibraryWindowTest, anEmptyLibraryOffersTheIntakeAndNoRemoval)
{
    ComponentLibraryWindow window;
    window.show();
    EXPECT_TRUE(window.emptyLibrary()->isVisible());
    EXPECT_EQ(window.emptyLibrary()->title(), "Bibliothek leer");
    EXPECT_EQ(window.emptyLibrary()->description(),
              "Nimm mit „Aus Projekt aufnehmen …“ Komponenten aus einer vorhandenen Astro-Website auf.");
    auto *button = window.emptyLibrary()->findChild<QPushButton *>("emptyIntakeButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Aus Projekt aufnehmen …");
    EXPECT_TRUE(window.noSelection()->isVisible());
    EXPECT_EQ(window.noSelection()->title(), "Keine Komponente gewählt");
    EXPECT_FALSE(window.removeAction()->isEnabled());
    EXPECT_TRUE(window.intakeAction()->isEnabled());
    EXPECT_EQ(window.windowTitle(), "Komponenten-Bibliothek · " + m_library);
    EXPECT_GE(window.minimumWidth(), 720);
    EXPECT_GE(window.minimumHeight(), 460);

    // The file manager shows the library itself, made first.
    window.revealAction()->trigger();
    EXPECT_TRUE(QFileInfo(m_library).isDir());
    EXPECT_EQ(m_workspace.revealed, QList<QStringList>{QStringList{m_library}});

    button->click();
    ASSERT_TRUE(window.folderChooser());
    window.folderChooser()->close();
}

TEST_F(ComponentLibraryWindowTest, aReloadKeepsTheSelectionOrMovesItToTheFirst)
{
    fillLibrary();
    ComponentLibraryWindow window;
    window.show();
    EXPECT_EQ(pathsOf(window),
              (QStringList{"components/Badge.astro", "components/cards/Card.astro", "components/Hero.astro"}));
    EXPECT_EQ(window.selection(), "components/Badge.astro");
    EXPECT_TRUE(window.list()->isVisible());
    EXPECT_TRUE(window.removeAction()->isEnabled());

    // Choosing a row shows its details.
    window.list()->setCurrentIndex(window.list()->model()->index(1, 0));
    EXPECT_EQ(window.selection(), "components/cards/Card.astro");
    ASSERT_TRUE(window.infoView());
    EXPECT_EQ(window.infoView()->findChild<QLabel *>("name")->text(), "Card");

    struct Step
    {
        const char *change;
        std::function<void()> apply;
        std::optional<QString> selected;
    };
    const Step steps[] = {
        {"nothing changed", [] {}, "components/cards/Card.astro"},
        {"a component added before it",
         [this] { put(m_library, "components/Alert.astro"); }, "components/cards/Card.astro"},
        {"the selected one gone", [this] { QFile::remove(m_library + "/components/cards/Card.astro"); },
         "components/Alert.astro"},
        {"the library emptied", [this] { QDir(m_library + "/components").removeRecursively(); }, std::nullopt},
    };
    for (const Step &step : steps) {
        step.apply();
        window.reloadAction()->trigger();
        EXPECT_EQ(window.selection(), step.selected) << step.change;
    }
    EXPECT_TRUE(window.emptyLibrary()->isVisible());
    EXPECT_TRUE(window.noSelection()->isVisible());
    EXPECT_FALSE(window.removeAction()->isEnabled());
    EXPECT_EQ(window.reloadCount(), 4);
}

TEST_F(ComponentLibraryWindowTest, theFileManagerShowsTheSelectedComponentsFile)
{
    fillLibrary();
    ComponentLibraryWindow window;
    window.setSelection(QStringLiteral("components/cards/Card.astro"));
    window.revealAction()->trigger();
    EXPECT_EQ(m_workspace.revealed, QList<QStringList>{QStringList{m_library + "/components/cards/Card.astro"}});
}

TEST_F(ComponentLibraryWindowTest, anotherLibraryFolderInTheSettingsReloadsTheList)
{
    fillLibrary();
    const QString other = m_dir.filePath("Andere");
    put(other, "components/Footer.astro");
    ComponentLibraryWindow window;
    window.show();
    SettingsNotifier::write("components.library", other);
    EXPECT_EQ(pathsOf(window), QStringList{"components/Footer.astro"});
    EXPECT_EQ(window.selection(), "components/Footer.astro");
    EXPECT_EQ(window.windowTitle(), "Komponenten-Bibliothek · " + other);
    // An unrelated setting reads nothing anew.
    const int reloads = window.reloadCount();
    SettingsNotifier::write("showMediaStrip", false);
    EXPECT_EQ(window.reloadCount(), reloads);
}

TEST_F(ComponentLibraryWindowTest, theIntakeNeedsASiteFolderWithComponents)
{
    const QString site = m_dir.filePath("website");
    QDir().mkpath(site + "/src/components");
    const QString fileNotFolder = m_dir.filePath("datei");
    put(fileNotFolder, "src/components", "keine Mappe");
    const QString bare = m_dir.filePath("leer");
    QDir().mkpath(bare + "/src");
    QSettings().setValue("lastSite", site);

    ComponentLibraryWindow window;
    QStringList taken;
    window.setIntakeHook([&taken](const QString &root) { taken << root; });
    window.show();
    window.intakeAction()->trigger();
    QFileDialog *chooser = window.folderChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), "Komponenten zeigen");
    EXPECT_EQ(chooser->windowTitle(), "Ordner einer Astro-Website wählen (mit src/components)");
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(site).canonicalPath());
    emit chooser->fileSelected(site);
    chooser->close();
    window.takeFolder(fileNotFolder); // an existence test: a file of that name counts
    EXPECT_EQ(taken, (QStringList{site, fileNotFolder}));
    EXPECT_TRUE(m_dialogs.requests.isEmpty());

    window.takeFolder(bare);
    settle();
    EXPECT_EQ(taken.size(), 2);
    ASSERT_EQ(m_dialogs.requests.size(), 1);
    EXPECT_EQ(m_dialogs.requests[0].title, "Komponenten-Bibliothek");
    EXPECT_EQ(m_dialogs.requests[0].message, "In " + bare + " gibt es keinen Ordner src/components.");
    EXPECT_EQ(m_dialogs.requests[0].buttons, QList<AlertRequest::Button>{AlertRequest::Button{"OK"}});
}

TEST_F(ComponentLibraryWindowTest, aComponentAnotherImportsIsNotRemovedAndTheWindowSaysWhy)
{
    fillLibrary();
    ComponentLibraryWindow window;
    window.show();
    window.setSelection(QStringLiteral("components/cards/Card.astro"));
    m_dialogs.answers = {"In den Papierkorb"};
    window.removeAction()->trigger();
    settle();
    ASSERT_EQ(m_dialogs.requests.size(), 2);
    const AlertRequest &question = m_dialogs.requests[0];
    EXPECT_EQ(question.title, "„Card“ aus der Bibliothek entfernen?");
    EXPECT_EQ(question.message, "Kommt in den Papierkorb:\n\n\nDateien, die andere Komponenten der Bibliothek "
                                "brauchen, bleiben. Websites, die die Komponente schon haben, ändern sich nicht.");
    ASSERT_EQ(question.buttons.size(), 2);
    EXPECT_EQ(question.buttons[0], (AlertRequest::Button{"In den Papierkorb", AlertRequest::Role::destructive}));
    EXPECT_EQ(m_dialogs.requests[1].message, "Nichts entfernt: „Card“ wird noch von „Hero“ gebraucht.");
    EXPECT_TRUE(m_workspace.trashed.isEmpty());
    EXPECT_TRUE(pathsOf(window).contains("components/cards/Card.astro"));
    EXPECT_EQ(window.selection(), "components/Badge.astro");
}

TEST_F(ComponentLibraryWindowTest, theQuestionListsTheFilesAndCancellingMovesNothing)
{
    fillLibrary();
    ComponentLibraryWindow window;
    window.show();
    window.setSelection(QStringLiteral("components/Badge.astro"));
    EXPECT_EQ(window.removeAction()->shortcut(), QKeySequence(QKeySequence::Delete));
    window.removeAction()->trigger(); // dismissed
    settle();
    ASSERT_EQ(m_dialogs.requests.size(), 1);
    EXPECT_TRUE(m_dialogs.requests[0].message.startsWith(
        "Kommt in den Papierkorb:\ncomponents/Badge.astro\nlib/badge.ts\n\nDateien, die andere"));
    EXPECT_TRUE(m_workspace.trashed.isEmpty());
    EXPECT_EQ(window.selection(), "components/Badge.astro");
}

TEST_F(ComponentLibraryWindowTest, aFailedMoveIsReportedAndTheListStays)
{
    fillLibrary();
    ComponentLibraryWindow window;
    window.show();
    window.setSelection(QStringLiteral("components/Hero.astro"));
    const int reloads = window.reloadCount();
    m_workspace.trashFailure = "„Hero.astro“ ließ sich nicht in den Papierkorb legen: gesperrt";
    m_dialogs.answers = {"In den Papierkorb"};
    window.removeAction()->trigger();
    settle();
    ASSERT_EQ(m_dialogs.requests.size(), 2);
    EXPECT_EQ(m_dialogs.requests[1].message,
              "Entfernen fehlgeschlagen: „Hero.astro“ ließ sich nicht in den Papierkorb legen: gesperrt");
    EXPECT_EQ(m_workspace.trashed, QStringList{m_library + "/components/Hero.astro"});
    EXPECT_EQ(window.selection(), "components/Hero.astro");
    EXPECT_EQ(window.reloadCount(), reloads);
}

TEST_F(ComponentLibraryWindowTest, aRemovedComponentGoesToTheTrashAndTheFirstIsSelected)
{
    fillLibrary();
    // The desktop's own trash, in this test program's home.
    Workspace::setShared(nullptr);
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    ComponentLibraryWindow window;
    window.show();
    window.setSelection(QStringLiteral("components/Hero.astro"));
    m_dialogs.answers = {"In den Papierkorb"};
    window.removeAction()->trigger();
    settle();
    Workspace::setShared(&m_workspace);
    EXPECT_EQ(m_dialogs.requests.size(), 1) << "no message after a removal";
    EXPECT_FALSE(QFileInfo::exists(m_library + "/components/Hero.astro"));
    EXPECT_TRUE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                  "/Trash/files/Hero.astro"));
    EXPECT_EQ(pathsOf(window), (QStringList{"components/Badge.astro", "components/cards/Card.astro"}));
    EXPECT_EQ(window.selection(), "components/Badge.astro");
}

TEST_F(ComponentLibraryWindowTest, theShortcutAndTheWebsiteMenuOpenOneWindow)
{
    fillLibrary();
    RavelsundDuvadidApp application;
    MainWindow window;
    auto *shortcut = window.findChild<QAction *>("componentLibraryShortcut");
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    shortcut->trigger();
    auto *library = qobject_cast<ComponentLibraryWindow *>(SingleWindows::window(SingleWindows::components));
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->isVisible());

    auto *menu = window.findChild<QMenu *>("websiteMenu");
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    auto *item = menu->findChild<QAction *>("componentLibraryAction");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Komponenten-Bibliothek");
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(SingleWindows::window(SingleWindows::components), library);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget *w) { return qobject_cast<ComponentLibraryWindow *>(w) && w->isVisible(); }),
              1);
    SingleWindows::reset();
}

} // namespace

TEST_F(ComponentLibraryWindowTest, aChosenSiteOpensTheTransferIntoTheLibrary)
{
    const QString site = m_dir.filePath("website");
    put(site, "src/components/Karte.astro", "---\n---\n<div />\n");

    ComponentLibraryWindow window;
    window.show();
    window.takeFolder(site);
    settle();
    auto *sheet = window.findChild<ComponentTransferSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->direction().kind, ComponentTransferSheet::Direction::Kind::intoLibrary);
    sheet->close();
}
