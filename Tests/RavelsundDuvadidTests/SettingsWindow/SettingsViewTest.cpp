// The settings window's tabs: their items and values, the buttons, and the
// assistant tab's search with stand-in programs.
#include "App/RavelsundDuvadidApp.h"
#include "Foundation/ShellQuote.h"
#include "Platform/SingleWindows.h"
#include "Window/MainWindow.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsNotifier.h"
#include "SettingsWindow/BackupSettings.h"
#include "SettingsWindow/ClaudeSettings.h"
#include "SettingsWindow/ComponentSettings.h"
#include "SettingsWindow/DuvadidSettings.h"
#include "SettingsWindow/GeneralSettings.h"
#include "SettingsWindow/MediaSettings.h"
#include "SettingsWindow/SettingsView.h"
#include "Support/RecordingWorkspace.h"

#include <QCheckBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

QStringList itemTexts(const QComboBox *picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i) + "=" + picker->itemData(i).toString();
    return texts;
}

void choose(QComboBox *picker, int index)
{
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

void writeProgram(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class SettingsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        QDir(AppSettings::backupsFolder()).removeRecursively();
    }
    void TearDown() override
    {
        QSettings().clear();
        QDir(AppSettings::backupsFolder()).removeRecursively();
    }
    QTemporaryDir dir;
};

TEST_F(SettingsViewTest, TabsHoldTheirItemsAndFollowTheStoredValues)
{
    SettingsView view;
    EXPECT_EQ(view.width(), 520);
    QStringList titles;
    for (int i = 0; i < view.count(); ++i)
        titles << view.title(i);
    EXPECT_EQ(titles, QStringList({"Allgemein", "Medien", "Komponenten", "Claude", "Vorschau", "Sicherungen", "Umgebung"}));

    auto *general = view.findChild<GeneralSettings *>();
    EXPECT_TRUE(general->openLastSwitch()->isChecked());
    EXPECT_EQ(itemTexts(general->appearancePicker()), QStringList({"Wie das System=system", "Hell=light", "Dunkel=dark"}));
    EXPECT_EQ(general->appearancePicker()->currentText(), "Wie das System");
    EXPECT_TRUE(general->mediaStripSwitch()->isChecked());
    EXPECT_FALSE(general->unusedMediaSwitch()->isChecked());
    general->openLastSwitch()->click();
    EXPECT_FALSE(QSettings().value("openLastSite").toBool());
    // The second switch stays usable when the first is off.
    general->mediaStripSwitch()->click();
    EXPECT_FALSE(AppSettings::showMediaStrip());
    EXPECT_TRUE(general->unusedMediaSwitch()->isEnabled());

    auto *media = view.findChild<MediaSettings *>();
    EXPECT_EQ(itemTexts(media->sizePicker()),
              QStringList({"1600 px=1600", "2400 px (empfohlen)=2400", "3200 px=3200", "nicht verkleinern=0"}));
    EXPECT_EQ(media->sizePicker()->currentData().toInt(), 2400);
    choose(media->sizePicker(), 3);
    EXPECT_EQ(AppSettings::maxImagePixels(), std::numeric_limits<qint64>::max());

    auto *preview = view.findChild<DuvadidSettings *>();
    EXPECT_EQ(itemTexts(preview->devicePicker()), QStringList({"Handy=phone", "Tablet=tablet", "Desktop=desktop"}));
    EXPECT_EQ(preview->devicePicker()->currentData().toString(), "desktop");
    choose(preview->devicePicker(), 0);
    EXPECT_EQ(QSettings().value("duvadidDevice").toString(), "phone");

    // Another window's tab follows a change at once.
    SettingsView other;
    EXPECT_EQ(other.findChild<MediaSettings *>()->sizePicker()->currentData().toInt(), 0);
    choose(media->sizePicker(), 0);
    EXPECT_EQ(other.findChild<MediaSettings *>()->sizePicker()->currentData().toInt(), 1600);
}

TEST_F(SettingsViewTest, TheFileMenuOpensOneSettingsWindow)
{
    RavelsundDuvadidApp application;
    MainWindow window;
    auto *action = window.findChild<QAction *>("settingsAction");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), "Einstellungen …");
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    action->trigger();
    QWidget *first = SingleWindows::window(SingleWindows::settings);
    ASSERT_TRUE(qobject_cast<SettingsView *>(first));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Einstellungen");
    action->trigger();
    EXPECT_EQ(SingleWindows::window(SingleWindows::settings), first);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget *w) { return qobject_cast<SettingsView *>(w) && w->isVisible(); }),
              1);
    SingleWindows::reset();
}

// Strg+, typed in the main window opens the settings window.
TEST_F(SettingsViewTest, ControlCommaOpensTheSettings)
{
    RavelsundDuvadidApp application;
    MainWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_FALSE(SingleWindows::window(SingleWindows::settings));
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    QWidget *settings = SingleWindows::window(SingleWindows::settings);
    ASSERT_TRUE(qobject_cast<SettingsView *>(settings));
    EXPECT_TRUE(settings->isVisible());
    SingleWindows::reset();
}

TEST_F(SettingsViewTest, LibraryFolderShowsTheDefaultUntilOneIsChosen)
{
    RecordingWorkspace workspace;
    ComponentSettings tab;
    tab.show();
    EXPECT_TRUE(tab.shownPath().endsWith("/Ravelsund-Komponenten"));
    EXPECT_FALSE(tab.defaultButton()->isVisible());

    tab.changeButton()->click();
    ASSERT_TRUE(tab.folderChooser());
    emit tab.folderChooser()->fileSelected(dir.filePath("bibliothek"));
    tab.folderChooser()->close();
    EXPECT_EQ(QSettings().value("components.library").toString(), dir.filePath("bibliothek"));
    // Shown in the file manager, created first.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bibliothek")));
    tab.revealButton()->click();
    EXPECT_TRUE(QFileInfo(dir.filePath("bibliothek")).isDir());
    EXPECT_EQ(workspace.revealed, QList<QStringList>{QStringList{dir.filePath("bibliothek")}});
    EXPECT_EQ(tab.shownPath(), dir.filePath("bibliothek"));
    EXPECT_TRUE(tab.defaultButton()->isVisible());
    tab.defaultButton()->click();
    EXPECT_EQ(QSettings().value("components.library").toString(), "");
    EXPECT_FALSE(tab.defaultButton()->isVisible());
    EXPECT_TRUE(tab.shownPath().endsWith("/Ravelsund-Komponenten"));
}

TEST_F(SettingsViewTest, PruningNowReportsWhatItRemovedAndRestsAtForever)
{
    BackupSettings tab;
    tab.show();
    EXPECT_EQ(itemTexts(tab.daysPicker()), QStringList({"7 Tage=7", "30 Tage=30", "90 Tage=90", "immer=0"}));
    EXPECT_EQ(tab.daysPicker()->currentText(), "30 Tage");
    EXPECT_EQ(tab.result(), "");
    tab.pruneButton()->click();
    EXPECT_EQ(tab.result(), "Nichts zu löschen");

    const QString folder = AppSettings::backupsFolder();
    for (const char *opening : {"2024-01-01 10-00-00", "2024-01-02 10-00-00", "2024-01-03 10-00-00"})
        ASSERT_TRUE(QDir().mkpath(folder + "/blog/" + opening));
    choose(tab.daysPicker(), 3);
    EXPECT_FALSE(tab.pruneButton()->isEnabled());
    choose(tab.daysPicker(), 0);
    EXPECT_EQ(QSettings().value("backups.keepDays").toInt(), 7);
    EXPECT_TRUE(tab.pruneButton()->isEnabled());
    tab.setPruneTime(QDateTime::currentDateTimeUtc().addDays(8));
    tab.pruneButton()->click();
    EXPECT_EQ(tab.result(), "3 Sicherungen gelöscht");
    EXPECT_FALSE(QFileInfo::exists(folder + "/blog"));
}

TEST_F(SettingsViewTest, NodeMajorReadsTheVersionLine)
{
    const std::vector<std::pair<std::optional<QString>, std::optional<int>>> cases{
        {"v22.11.0", 22}, {"v18.20.8", 18}, {" v21.7.3\n", 21}, {"22", 22}, {std::nullopt, std::nullopt},
        {"", std::nullopt}, {"v", std::nullopt}, {"node: command not found", std::nullopt}, {"v2x.1", std::nullopt}};
    for (const auto &[line, major] : cases)
        EXPECT_EQ(ClaudeSettings::nodeMajor(line), major) << line.value_or("(none)").toStdString();
}

class ClaudeSettingsTest : public SettingsViewTest
{
protected:
    void SetUp() override
    {
        SettingsViewTest::SetUp();
        oldHome = qgetenv("HOME");
        home = dir.filePath("home");
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        bin = dir.filePath("bin");
        qputenv("RAVELSUND_TEST_PATH", bin.toUtf8());
        node("v21.7.3");
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        qunsetenv("RAVELSUND_TEST_PATH");
        SettingsViewTest::TearDown();
    }
    void node(const QString &version)
    {
        writeProgram(bin + "/node", ("#!/bin/sh\necho " + shellQuoted(version) + "\n").toUtf8());
    }
    // Shows the tab and waits for its search.
    void searchIn(ClaudeSettings &tab)
    {
        tab.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab.searched(); }, 60000));
    }
    QByteArray oldHome;
    QString home;
    QString bin;
};

TEST_F(ClaudeSettingsTest, ShowsWhatTheSearchFound)
{
    writeProgram(home + "/.local/bin/claude", "#!/bin/sh\necho '2.1.0 (Claude Code)'\n");
    ClaudeSettings tab;
    EXPECT_EQ(itemTexts(tab.backendPicker()),
              QStringList({"Claude über ACP (Vorschau)=acp", "Claude Code (Terminal-Schnittstelle)=cli"}));
    EXPECT_EQ(itemTexts(tab.modelPicker()),
              QStringList({"Standard von Claude Code=", "Opus=opus", "Sonnet=sonnet", "Haiku=haiku"}));
    searchIn(tab);
    EXPECT_EQ(tab.nodeText()->text(), "Version 21: ACP braucht 22 oder neuer");
    EXPECT_EQ(tab.versionText()->text(), "2.1.0 (Claude Code)");
    EXPECT_EQ(tab.pathText()->text(), home + "/.local/bin/claude");

    // "Erneut suchen" shows the progress again until the new search ends.
    node("v22.0.0");
    tab.searchButton()->click();
    EXPECT_FALSE(tab.searched());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.searched(); }, 60000));
    EXPECT_EQ(tab.nodeText()->text(), "Version 22");

    // No output: not found.
    writeProgram(bin + "/node", "#!/bin/sh\nexit 0\n");
    tab.search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.searched(); }, 60000));
    EXPECT_EQ(tab.nodeText()->text(), "nicht gefunden");
}

TEST_F(ClaudeSettingsTest, AcpRowsShowForEveryBackendButCli)
{
    ClaudeSettings tab;
    searchIn(tab);
    struct Case
    {
        const char *stored;
        bool acpRows;
    };
    for (const Case &c : std::vector<Case>{{"cli", false}, {"acp", true}, {"terminal", true}, {"", true}}) {
        SCOPED_TRACE(c.stored);
        SettingsNotifier::write("claude.backend", c.stored);
        EXPECT_EQ(tab.nodeRow()->isVisible(), c.acpRows);
        EXPECT_EQ(tab.accessSection()->isVisible(), c.acpRows);
        EXPECT_EQ(tab.acpParagraph()->isVisible(), c.acpRows);
    }
    EXPECT_TRUE(tab.acpParagraph()->text().startsWith(
        "ACP (Agent Client Protocol) installiert beim ersten Auftrag nach Rückfrage das Paket "
        "@agentclientprotocol/claude-agent-acp@"));

    // Access levels; an unknown stored level describes "ask".
    choose(tab.accessPicker(), 2);
    EXPECT_EQ(QSettings().value("claude.access").toString(), "free");
    EXPECT_TRUE(tab.accessDescription()->text().startsWith("Der Assistent darf alles"));
    SettingsNotifier::write("claude.access", "alles");
    EXPECT_EQ(tab.accessPicker()->currentData().toString(), "ask");
    EXPECT_TRUE(tab.accessDescription()->text().startsWith("Lesen und Schreiben in der Website"));
}

} // namespace
