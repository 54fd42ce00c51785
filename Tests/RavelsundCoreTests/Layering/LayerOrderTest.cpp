#include "Support/LayerOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund::Testing;

namespace {

const QString sources = QStringLiteral(RAVELSUND_SOURCE_DIR "/Sources");

// A copy of the sources' headers and source files, to break on purpose.
QString scratchCopy(const QTemporaryDir &folder)
{
    const QDir from(sources);
    QDirIterator it(sources, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = folder.filePath(from.relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
    return folder.path();
}

void addLine(const QString &file, const QByteArray &line)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::Append)) << file.toStdString();
    out.write(line + "\n");
}

} // namespace

TEST(LayerOrder, TheSourcesKeepTheLayerOrder)
{
    ASSERT_TRUE(QFileInfo::exists(sources + "/RavelsundCore/Foundation"));
    EXPECT_EQ(LayerOrder::violations(sources), QStringList()) << "includes against the layer order";
    EXPECT_EQ(LayerOrder::coroutineLambdas(sources), QStringList())
        << "start such work with launch() from a named coroutine";
}

// The check fails on an arrow against the order: upward within the core,
// from the syntax library into the core above Foundation, from the core into
// the application, upward within the application, and from a folder the
// order does not place.
TEST(LayerOrder, AnUpwardIncludeInACopyOfTheSourcesFails)
{
    struct Case
    {
        const char *file;
        const char *line;
        const char *reported;
    } cases[] = {
        {"RavelsundCore/Foundation/Error.h", "#include \"Git/GitError.h\"",
         "RavelsundCore/Foundation/Error.h: Git/GitError.h"},
        {"RavelsundCore/ProjectModel/JSONValue.h", "#include \"Tooling/Shell.h\"",
         "RavelsundCore/ProjectModel/JSONValue.h: Tooling/Shell.h"},
        {"RavelsundSyntax/SyntaxToken.h", "#include \"EntryDocuments/DataFile.h\"",
         "RavelsundSyntax/SyntaxToken.h: EntryDocuments/DataFile.h"},
        {"RavelsundCore/Foundation/Error.cpp", "#include \"Model/SiteModel.h\"",
         "RavelsundCore/Foundation/Error.cpp: Model/SiteModel.h"},
        {"RavelsundDuvadid/Model/SiteModel.cpp", "#include \"Window/MainWindow.h\"",
         "RavelsundDuvadid/Model/SiteModel.cpp: Window/MainWindow.h"},
        {"RavelsundDuvadid/Platform/Workspace.cpp", "#include \"Model/SiteModel.h\"",
         "RavelsundDuvadid/Platform/Workspace.cpp: Model/SiteModel.h"},
        {"RavelsundCore/Neu/Neu.h", "#pragma once",
         "RavelsundCore/Neu/Neu.h: the folder has no place in the layer order"},
        // The window's coordinator reaches the Git side, the media, the
        // assistant and the preview only through its parts' objects.
        {"RavelsundDuvadid/Model/SiteModel.h", "#include \"Sync/SiteRepository.h\"",
         "RavelsundDuvadid/Model/SiteModel.h: Sync/SiteRepository.h"},
        {"RavelsundDuvadid/Model/SiteModel.h", "#include \"Hosting/BuildStatus.h\"",
         "RavelsundDuvadid/Model/SiteModel.h: Hosting/BuildStatus.h"},
        {"RavelsundDuvadid/Model/SiteModel.h", "#include \"Media/MediaLibrary.h\"",
         "RavelsundDuvadid/Model/SiteModel.h: Media/MediaLibrary.h"},
        {"RavelsundDuvadid/Model/SiteModel.h", "#include \"Assistant/ClaudeSession.h\"",
         "RavelsundDuvadid/Model/SiteModel.h: Assistant/ClaudeSession.h"},
        {"RavelsundDuvadid/Model/SiteModel.h", "#include \"Preview/HealthButton.h\"",
         "RavelsundDuvadid/Model/SiteModel.h: Preview/HealthButton.h"},
        // Nor the headers of the model's own rooms for those parts.
        {"RavelsundDuvadid/Model/SiteModel.h", "#include \"Model/Git/GitWorkspace.h\"",
         "RavelsundDuvadid/Model/SiteModel.h: Model/Git/GitWorkspace.h"},
        {"RavelsundDuvadid/Model/SiteModel.h", "#include \"Model/Preview/SitePreview.h\"",
         "RavelsundDuvadid/Model/SiteModel.h: Model/Preview/SitePreview.h"},
        // A new room of the model is placed among the rooms first.
        {"RavelsundDuvadid/Model/Neu/Neu.h", "#pragma once",
         "RavelsundDuvadid/Model/Neu/Neu.h: the model has no such room"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir folder;
        const QString copy = scratchCopy(folder);
        QDir().mkpath(QFileInfo(copy + "/" + c.file).path());
        addLine(copy + "/" + c.file, c.line);
        EXPECT_EQ(LayerOrder::violations(copy), QStringList{c.reported});
    }
    // Downward includes are what the order is for.
    QTemporaryDir folder;
    const QString copy = scratchCopy(folder);
    addLine(copy + "/RavelsundCore/Git/GitError.h", "#include \"Foundation/Error.h\"");
    addLine(copy + "/RavelsundDuvadid/Window/MainWindow.cpp", "#include \"Platform/Workspace.h\"");
    // The parts' own headers may include what their coordinator may not.
    addLine(copy + "/RavelsundDuvadid/Model/Git/GitWorkspace.h", "#include \"Sync/SiteRepository.h\"");
    EXPECT_EQ(LayerOrder::violations(copy), QStringList());
}

TEST(LayerOrder, ACoroutineLambdaInTheApplicationIsFound)
{
    QTemporaryDir folder;
    const QString copy = scratchCopy(folder);
    addLine(copy + "/RavelsundDuvadid/Window/MainWindow.cpp",
            "void later(int n) {\n    [](QPointer<QWidget> window,\n       int n) -> QCoro::Task<> { co_return; }(nullptr, n);\n}");
    const QStringList found = LayerOrder::coroutineLambdas(copy);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().startsWith("RavelsundDuvadid/Window/MainWindow.cpp:")) << found.first().toStdString();
}

TEST(LayerOrder, WorkAndProgramsStartOnlyTheOneWay)
{
    EXPECT_EQ(LayerOrder::sourceRuleViolations(sources), QStringList())
        << "start work with launch(), programs with ChildProcess, the keychain through AsyncKeychain";
}

// Each rule finds its fault in a copy of the sources, and only there.
TEST(LayerOrder, ASixthLauncherInACopyOfTheSourcesIsFound)
{
    struct Case
    {
        const char *file;
        const char *line;
        const char *rule;
    } cases[] = {
        {"RavelsundDuvadid/Window/MainWindow.cpp", "void later() { runDetached(work(), {}); }",
         "runDetached outside launch"},
        {"RavelsundCore/Assistant/CLIBackend.cpp", "static QProcess *spare = nullptr;", "QProcess outside ChildProcess"},
        {"RavelsundDuvadid/Model/SiteModel.cpp", "void wait(QFuture<void> f) { f.waitForFinished(); }",
         "blocking wait in the application"},
        {"RavelsundDuvadid/Setup/SetupWizard.cpp", "bool stored() { return Keychain::contains(\"a\", \"b\"); }",
         "keychain call on the GUI thread"},
        {"RavelsundDuvadid/Model/SiteModel+GitHub.cpp", "QStringList logins() { return StoredAccounts::gitHubLogins(); }",
         "keychain call on the GUI thread"},
        {"RavelsundCore/Media/MediaImport.cpp", "QCoro::Task<> f() { co_await QtConcurrent::run([] {}); }",
         "co_await on a temporary QtConcurrent::run"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir folder;
        const QString copy = scratchCopy(folder);
        addLine(copy + "/" + c.file, c.line);
        const QStringList found = LayerOrder::sourceRuleViolations(copy);
        ASSERT_EQ(found.size(), 1) << found.join('\n').toStdString();
        EXPECT_TRUE(found.first().startsWith(QString(c.file) + ":")) << found.first().toStdString();
        EXPECT_TRUE(found.first().endsWith(QString(": ") + c.rule)) << found.first().toStdString();
    }
}

// A keychain call belongs inside the work handed to the keychain's worker,
// however long that work is; the same call after it is on the GUI thread.
TEST(LayerOrder, AKeychainCallCountsAsOffTheGuiThreadOnlyInsideTheWorkersJob)
{
    QTemporaryDir folder;
    const QString copy = scratchCopy(folder);
    const QString file = "RavelsundDuvadid/Window/GitAccessSheet.cpp";
    const QStringList before = QString::fromUtf8([&] {
                                   QFile in(copy + "/" + file);
                                   in.open(QIODevice::ReadOnly);
                                   return in.readAll();
                               }())
                                   .split('\n');
    addLine(copy + "/" + file, "QCoro::Task<> forget()\n{\n    QCoro::Task<> removing = AsyncKeychain::run([] {\n"
                               "        const int first = 1;\n        const int second = 2;\n"
                               "        const int third = first + second;\n        (void)third;\n"
                               "        Keychain::remove(\"dienst\", \"anna\");\n    });\n"
                               "    co_await std::move(removing);\n    Keychain::remove(\"dienst\", \"bert\");\n}");
    // The appended text starts on the line after the file's last one.
    const qsizetype bertLine = before.size() + 10;
    EXPECT_EQ(LayerOrder::sourceRuleViolations(copy),
              QStringList{QString("%1:%2: keychain call on the GUI thread").arg(file).arg(bertLine)});
}
