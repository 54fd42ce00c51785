#include "Support/LayerOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace Ravelsund::Testing::LayerOrder {

QStringList coreOrder()
{
    return {
        // Shared value types (text ranges among them) and platform helpers.
        QStringLiteral("Foundation"),
        // The project's own description: configuration, schemas, fields.
        QStringLiteral("ProjectModel"),
        // Running the site's tools, the shell, reading package.json.
        QStringLiteral("Tooling"),
        // Addresses, routes, Markdown links and link finding.
        QStringLiteral("SiteStructure"),
        // Entry documents, their validation, reference and alt-text checks.
        QStringLiteral("EntryDocuments"),
        QStringLiteral("Git"),
        QStringLiteral("Merge"),
        // Synchronising a site (SiteSync lives here whole).
        QStringLiteral("Sync"),
        QStringLiteral("Hosting"),
        QStringLiteral("Media"),
        QStringLiteral("Collections"),
        QStringLiteral("Components"),
        QStringLiteral("Assistant"),
        // Checks of a site folder that need Git, Tooling and Components.
        QStringLiteral("Setup"),
    };
}

QStringList applicationOrder()
{
    return {
        // Workspace, dialog presenter, launch, icons, colours, shared widgets.
        QStringLiteral("Platform"),
        // The stored settings.
        QStringLiteral("Settings"),
        // The assistant's sessions and backends, which the model drives.
        QStringLiteral("Assistant"),
        QStringLiteral("Model"),
        QStringLiteral("Editors"),
        // The areas the window shows, each above the editors it uses.
        QStringLiteral("Media"),
        QStringLiteral("Collections"),
        // The site's tool commands: building, adding integrations.
        QStringLiteral("Tooling"),
        QStringLiteral("Components"),
        QStringLiteral("Pages"),
        QStringLiteral("Preview"),
        QStringLiteral("Publishing"),
        QStringLiteral("Setup"),
        QStringLiteral("Help"),
        // The assistant's panel in the window's inspector column.
        QStringLiteral("AssistantPanel"),
        QStringLiteral("Window"),
        // The settings window, a single window the application makes.
        QStringLiteral("SettingsWindow"),
        // The application object, which owns the windows.
        QStringLiteral("App"),
    };
}

namespace {

enum class Library { Core, Syntax, Application };

struct Place
{
    Library library;
    QString folder; // first folder below the library; empty at its top
};

const QString coreName = QStringLiteral("RavelsundCore");
const QString syntaxName = QStringLiteral("RavelsundSyntax");
const QString applicationName = QStringLiteral("RavelsundDuvadid");

// Where a file of the sources lies, by its path relative to sources.
std::optional<Place> placeOf(const QString &relative)
{
    const QStringList parts = relative.split(u'/');
    if (parts.size() < 2)
        return std::nullopt;
    const QString folder = parts.size() > 2 ? parts.at(1) : QString();
    if (parts.first() == coreName)
        return Place{Library::Core, folder};
    if (parts.first() == syntaxName)
        return Place{Library::Syntax, folder};
    if (parts.first() == applicationName)
        return Place{Library::Application, folder};
    return std::nullopt;
}

// Which library's file an include names: the libraries' include folders are
// their own tops, searched in the order the targets list them.
std::optional<Place> placeOfInclude(const QDir &sources, const Place &from, const QString &include)
{
    QList<QPair<QString, Library>> searched;
    switch (from.library) {
    case Library::Application:
        searched << qMakePair(applicationName, Library::Application);
        [[fallthrough]];
    case Library::Syntax:
        searched << qMakePair(syntaxName, Library::Syntax);
        [[fallthrough]];
    case Library::Core:
        searched << qMakePair(coreName, Library::Core);
        break;
    }
    // A library may name a file of one above it only by mistake; find it
    // anyway so the check can say so.
    for (const auto &[name, library] :
         {qMakePair(applicationName, Library::Application), qMakePair(syntaxName, Library::Syntax)})
        if (!searched.contains(qMakePair(name, library)))
            searched << qMakePair(name, library);
    for (const auto &[name, library] : searched) {
        if (QFileInfo::exists(sources.filePath(name + u'/' + include))) {
            const QStringList parts = include.split(u'/');
            return Place{library, parts.size() > 1 ? parts.first() : QString()};
        }
    }
    return std::nullopt;
}

int rank(const QStringList &order, const QString &folder)
{
    return int(order.indexOf(folder));
}

} // namespace

namespace {

const QString coordinatorHeader = QStringLiteral("RavelsundDuvadid/Model/SiteModel.h");

// The folders whose headers the window's coordinator never includes, in
// either library.
const QStringList &coordinatorKeepsOut()
{
    static const QStringList folders{QStringLiteral("Sync"), QStringLiteral("Hosting"), QStringLiteral("Media"),
                                     QStringLiteral("Assistant"), QStringLiteral("Preview")};
    return folders;
}

// The model's rooms whose headers the coordinator never includes: it holds
// those parts by pointer.
const QStringList &coordinatorKeepsOutRooms()
{
    static const QStringList rooms{QStringLiteral("Git"), QStringLiteral("Media"), QStringLiteral("Assistant"),
                                   QStringLiteral("Preview")};
    return rooms;
}

// The rooms of the window's model: each family of parts with the value
// types it owns. The coordinator, the per-site value and the parts' common
// base sit directly in Model/.
const QStringList &modelRooms()
{
    static const QStringList rooms{QStringLiteral("Assistant"), QStringLiteral("Document"), QStringLiteral("Git"),
                                   QStringLiteral("Lists"),     QStringLiteral("Media"),    QStringLiteral("Menus"),
                                   QStringLiteral("Opening"),   QStringLiteral("Preview"),  QStringLiteral("ProjectFiles"),
                                   QStringLiteral("Scaffolding")};
    return rooms;
}

// The room of a path below the application's Model/ folder ("Model/Git/…"
// gives "Git"); empty for files directly in Model/ and for other folders.
QString modelRoom(const QString &pathInApplication)
{
    const QStringList parts = pathInApplication.split(u'/');
    return parts.size() > 2 && parts.first() == QLatin1String("Model") ? parts.at(1) : QString();
}

} // namespace

QStringList violations(const QString &sources)
{
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    const QDir top(sources);
    QStringList found;
    QDirIterator it(sources, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = top.relativeFilePath(path);
        const std::optional<Place> from = placeOf(relative);
        if (!from)
            continue;
        const QStringList &order = from->library == Library::Core ? coreOrder() : applicationOrder();
        // Files at a library's top (the syntax library's own, the
        // application's none) sit with the library; folders must be placed.
        if (from->library != Library::Syntax && !from->folder.isEmpty() && rank(order, from->folder) < 0) {
            found << relative + QStringLiteral(": the folder has no place in the layer order");
            continue;
        }
        const QString inApplication = relative.mid(applicationName.size() + 1);
        if (from->library == Library::Application && !modelRoom(inApplication).isEmpty()
            && !modelRooms().contains(modelRoom(inApplication))) {
            found << relative + QStringLiteral(": the model has no such room");
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            const QRegularExpressionMatch match = includeLine.match(line);
            if (!match.hasMatch())
                continue;
            const QString include = match.captured(1);
            const std::optional<Place> to = placeOfInclude(top, *from, include);
            if (!to)
                continue; // a generated file, a test helper, a local file
            bool allowed = false;
            switch (from->library) {
            case Library::Core:
                allowed = to->library == Library::Core && rank(coreOrder(), to->folder) >= 0
                          && rank(coreOrder(), to->folder) <= rank(coreOrder(), from->folder);
                break;
            case Library::Syntax:
                allowed = to->library == Library::Syntax
                          || (to->library == Library::Core && to->folder == QLatin1String("Foundation"));
                break;
            case Library::Application:
                allowed = to->library != Library::Application
                          || (rank(applicationOrder(), to->folder) >= 0
                              && rank(applicationOrder(), to->folder) <= rank(applicationOrder(), from->folder));
                break;
            }
            // The window's coordinator takes the Git side, the media, the
            // assistant and the preview through its parts' own objects,
            // never their headers.
            if (relative == coordinatorHeader
                && (coordinatorKeepsOut().contains(to->folder)
                    || (to->library == Library::Application && coordinatorKeepsOutRooms().contains(modelRoom(include)))))
                allowed = false;
            if (!allowed)
                found << relative + QStringLiteral(": ") + include;
        }
    }
    found.sort();
    return found;
}

QStringList coroutineLambdas(const QString &sources)
{
    // A capture list, a parameter list (nested parentheses allowed, over
    // several lines) and a coroutine's return type.
    static const QRegularExpression lambda(
        QStringLiteral(R"(\[[^\]\[]*\]\s*\((?:[^()]|\([^()]*\))*\)\s*(?:mutable\s*)?->\s*QCoro::Task)"));
    QStringList found;
    const QDir top(sources);
    QDirIterator it(top.filePath(applicationName), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = lambda.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found1 = match.next();
            // Only a lambda called where it is written: its body's closing
            // brace is followed by an argument list.
            qsizetype at = text.indexOf(u'{', found1.capturedEnd());
            if (at < 0)
                continue;
            int depth = 0;
            for (; at < text.size(); ++at) {
                if (text.at(at) == u'{')
                    ++depth;
                else if (text.at(at) == u'}' && --depth == 0)
                    break;
            }
            qsizetype next = at + 1;
            while (next < text.size() && text.at(next).isSpace())
                ++next;
            if (next < text.size() && text.at(next) == u'(')
                found << top.relativeFilePath(path) + u':'
                             + QString::number(text.left(found1.capturedStart()).count(u'\n') + 1);
        }
    }
    return found;
}

QStringList sourceRuleViolations(const QString &sources)
{
    struct Rule
    {
        QString name;
        QRegularExpression pattern;
        // Where the rule applies: the application only, or all sources.
        bool applicationOnly;
        // Files that may (relative to the sources).
        QStringList allowed;
    };
    static const QString application = applicationName + u'/';
    static const std::vector<Rule> rules = {
        {QStringLiteral("runDetached outside launch"), QRegularExpression(QStringLiteral(R"(\brunDetached\s*\()")), false,
         {QStringLiteral("RavelsundCore/Foundation/DetachedTask.h"),
          QStringLiteral("RavelsundCore/Foundation/DetachedTask.cpp"),
          QStringLiteral("RavelsundDuvadid/Platform/Launch.cpp"),
          // Below the application, where launch does not reach: a question
          // to the GUI thread whose answer nobody awaits there.
          QStringLiteral("RavelsundCore/Foundation/GuiQuestion.h")}},
        {QStringLiteral("QProcess outside ChildProcess"), QRegularExpression(QStringLiteral(R"(\bQProcess\b)")), false,
         {QStringLiteral("RavelsundCore/Tooling/ChildProcess.h"), QStringLiteral("RavelsundCore/Tooling/ChildProcess.cpp"),
          // The file manager, started detached and never waited for.
          QStringLiteral("RavelsundDuvadid/Platform/Workspace.cpp")}},
        {QStringLiteral("blocking wait in the application"),
         QRegularExpression(QStringLiteral(R"((->|\w\.)waitFor(Started|Finished)\s*\()")), true, {}},
        {QStringLiteral("keychain call on the GUI thread"),
         QRegularExpression(QStringLiteral(
             R"(\bKeychain::|TokenStore::(load|save|remove)\s*\(|GitCredentials::(fromKeychain|hasKeychainEntry)\s*\(|\bsaveToKeychain\s*\(|StoredAccounts::(gitHubLogins|migratedGitHubLogin|forServer)\s*\()")),
         true, {}},
        {QStringLiteral("co_await on a temporary QtConcurrent::run"),
         QRegularExpression(QStringLiteral(R"(co_await\s+QtConcurrent::run\b)")), false, {}},
    };
    // A keychain call is fine inside work for the keychain's worker, a pool
    // job, or a credential source that the Git thread calls: from the line
    // that hands the work over to the end of the braces opened there.
    static const QRegularExpression offThread(
        QStringLiteral(R"(AsyncKeychain::run|runInPool|QtConcurrent::run|fallback\s*=)"));
    const auto offThreadLines = [](const QStringList &lines) {
        std::vector<bool> inside(size_t(lines.size()), false);
        int depth = 0;
        std::optional<int> regionDepth;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (!regionDepth && offThread.match(line).hasMatch())
                regionDepth = depth;
            if (regionDepth)
                inside[size_t(i)] = true;
            for (const QChar c : line) {
                if (c == u'{')
                    ++depth;
                else if (c == u'}')
                    --depth;
            }
            if (regionDepth && depth <= *regionDepth)
                regionDepth.reset();
        }
        return inside;
    };
    QStringList found;
    const QDir top(sources);
    QDirIterator it(sources, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = top.relativeFilePath(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        const std::vector<bool> inWorker = offThreadLines(lines);
        for (const Rule &rule : rules) {
            if ((rule.applicationOnly && !relative.startsWith(application)) || rule.allowed.contains(relative))
                continue;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString line = lines.at(i).trimmed();
                if (line.startsWith(QLatin1String("//")) || !rule.pattern.match(line).hasMatch())
                    continue;
                if (rule.name.startsWith(QLatin1String("keychain")) && inWorker[size_t(i)])
                    continue;
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(rule.name);
            }
        }
    }
    found.sort();
    return found;
}

} // namespace Ravelsund::Testing::LayerOrder
