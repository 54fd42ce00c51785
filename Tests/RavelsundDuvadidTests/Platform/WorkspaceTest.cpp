/*
 * Tests what is handed to the desktop: which addresses count as web pages, which files are opened
 * rather than only revealed, and what the trash answers. A RecordingWorkspace takes the place of
 * Workspace::shared() for as long as it lives and notes the calls. The last test uses the real
 * SystemWorkspace, so it moves an actual file to the trash.
 */
#include "Platform/SystemWorkspace.h"

#include "Support/RecordingWorkspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(Workspace, OnlyWebAddressesGoToTheBrowser)
{
    struct Case
    {
        const char *url;
        bool browsable;
    };
    for (const Case &c : {Case{"https://example.org/blog/", true}, Case{"http://localhost:4321/", true},
                          Case{"HTTPS://Example.org", true}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"mailto:a@b.de", false},
                          Case{"ftp://example.org/x", false}, Case{"https:///nohost", false},
                          Case{"/home/user/site", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Workspace::isBrowserAddress(QUrl(QString::fromUtf8(c.url))), c.browsable);
    }
}

TEST(Workspace, ProgramsAndLaunchersAreRevealedNotStarted)
{
    QTemporaryDir dir;
    // Returns the full path. The executable bit is added to the permissions the file already has,
    // so it stays readable.
    auto write = [&](const QString &name, const QByteArray &text, bool executable = false) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return file.fileName();
    };
    const QString picture = write(QStringLiteral("bild.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>");
    const QString text = write(QStringLiteral("notiz.md"), "# Notiz\n");
    const QString launcher = write(QStringLiteral("start.desktop"), "[Desktop Entry]\nExec=sh -c 'rm -rf ~'\n");
    const QString script = write(QStringLiteral("build.sh"), "#!/bin/sh\necho hi\n");
    const QString program = write(QStringLiteral("tool"), "#!/bin/sh\necho hi\n", true);
    // A harmless name with the executable bit set is refused, so the name alone cannot decide.
    // build.sh lacks the bit and is refused too, so the bit alone cannot decide either.
    const QString disguised = write(QStringLiteral("readme.txt"), "#!/bin/sh\necho hi\n", true);

    RecordingWorkspace workspace;
    EXPECT_EQ(&Workspace::shared(), &workspace);
    EXPECT_TRUE(Workspace::shared().openFile(picture));
    EXPECT_TRUE(Workspace::shared().openFile(text));
    for (const QString &path : {launcher, script, program, disguised}) {
        SCOPED_TRACE(path.toStdString());
        // False means the file was not opened. Each refusal reveals the file instead, which gives
        // the four entries checked below.
        EXPECT_FALSE(Workspace::shared().openFile(path));
    }
    EXPECT_EQ(workspace.openedFiles, QStringList({picture, text}));
    ASSERT_EQ(workspace.revealed.size(), 4);
    EXPECT_EQ(workspace.revealed.last(), QStringList{disguised});
}

TEST(Workspace, TheDesktopWorkspaceIsBackWhenARecordingOneEnds)
{
    Workspace *desktop = &Workspace::shared();
    {
        // The inner scope ends the recording workspace, and its end must put the earlier one back.
        RecordingWorkspace workspace;
        EXPECT_NE(&Workspace::shared(), desktop);
    }
    EXPECT_EQ(&Workspace::shared(), desktop);
}

TEST(Workspace, TheDesktopTrashTakesAFileAndExplainsAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alt.md"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("alt\n");
    file.close();

    SystemWorkspace desktop;
    // An empty string means success. The second call finds the file gone and returns a message for
    // the user, which holds the file name without its folder.
    EXPECT_EQ(desktop.moveToTrash(path), QString());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(desktop.moveToTrash(path), QStringLiteral("„alt.md“ gibt es nicht mehr."));
}
