#include "Assistant/AgentPolicy.h"

#include "Assistant/ClaudeCode.h"
#include "Assistant/CommandGrammar.h"
#include "Git/GitLayout.h"
#include "Git/GitProgramKeys.h"
#include "ProjectModel/PathText.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <fnmatch.h>
#include <sys/stat.h>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AgentPolicy", text);
}

QString normalisedFolder(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QStringList words(const QString &command)
{
    return command.split(u' ', Qt::SkipEmptyParts);
}

bool isInside(const QString &location, const QString &folder)
{
    if (location == folder)
        return true;
    return location.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The tools astro runs without asking: they check and build the site but
// install nothing.
bool isQuietAstroCommand(const QString &word)
{
    return word == QLatin1String("check") || word == QLatin1String("sync") || word == QLatin1String("build");
}

// The program of a command as the question names it: with its subcommand
// for git and npx ("git log", "npx astro").
QString programName(const QStringList &words)
{
    const QString program = words.value(0);
    if (program == QLatin1String("git") || program == QLatin1String("npx") || program == QLatin1String("npm"))
        return program + u' ' + words.value(1);
    return program;
}

// Characters with which the shell turns a word into a file name pattern.
bool hasPattern(const QString &text)
{
    return text.contains(u'[') || text.contains(u'*') || text.contains(u'?');
}

// How many names a pattern may stand for before the command is refused.
constexpr qsizetype patternMatchLimit = 256;

// The name a copied or moved source gets in a target folder: its last
// component (trailing "/" left aside), "." and ".." as they are.
QString sourceName(const QString &text)
{
    QString path = text;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return PathText::lastComponent(path);
}

// A path text with a name appended.
QString joined(const QString &path, const QString &name)
{
    return path.endsWith(u'/') ? path + name : path + u'/' + name;
}

// How many names below a copied or moved folder are judged before the
// command is refused.
constexpr qsizetype copiedNamesLimit = 10000;

bool isPathKind(const QString &kind)
{
    static const QStringList pathKinds{QStringLiteral("edit"), QStringLiteral("read"), QStringLiteral("search"),
                                       QStringLiteral("delete"), QStringLiteral("move")};
    return pathKinds.contains(kind);
}

// The option of an astro command that points it at another configuration
// file or project folder ("--config", "--root", "--tsconfig", in any
// spelling), by its name; nothing for any other word.
std::optional<QString> choosesConfiguration(const QString &word)
{
    if (!word.startsWith(u'-'))
        return std::nullopt;
    const QString name = word.section(u'=', 0, 0);
    QString folded = name.toLower();
    folded.remove(u'-');
    folded.remove(u'_');
    if (folded.contains(QLatin1String("config")) || folded.contains(QLatin1String("root")))
        return name;
    return std::nullopt;
}

} // namespace

AgentPolicy::AgentPolicy(const QString &root, ClaudeScope scope, const QStringList &extraReadable, Access access,
                         std::optional<SiteFingerprint> projectState)
    : m_root(normalisedFolder(root)), m_scope(std::move(scope)), m_access(access),
      m_projectState(std::move(projectState))
{
    for (const QString &folder : extraReadable)
        m_extraReadable << normalisedFolder(folder);
}

const QSet<QChar> &AgentPolicy::forbiddenCharacters()
{
    static const QSet<QChar> characters{u';', u'&', u'|', u'<', u'>', u'$', u'`', u'(', u')', u'{', u'}',
                                        u'\\', u'*', u'?', u'~', u'!', u'#', u'"', u'\'', u'\n', u'\r', u'\t'};
    return characters;
}

AgentPolicy::Decision AgentPolicy::decide(const Request &request) const
{
    switch (m_access) {
    case Access::free:
        return Decision::allow();
    case Access::strict:
        return strictDecision(request);
    case Access::ask: {
        const Decision strict = strictDecision(request);
        if (strict.kind != Decision::Kind::allow)
            return Decision::ask(strict.message);
        return Decision::allow();
    }
    }
    return Decision::reject(QString());
}

AgentPolicy::Decision AgentPolicy::strictDecision(const Request &request) const
{
    // A path under a key this policy does not read could lie anywhere: it is
    // judged as one outside the site.
    const QString unknown = request.unknownPaths.value(0);
    if (request.kind == QLatin1String("edit")) {
        const Decision decision = writeDecision(request.paths);
        if (decision.isAllowed() && !request.unknownPaths.isEmpty())
            return Decision::reject(tr("Schreiben nur im erlaubten Bereich: ") + unknown);
        // Astro runs its configuration as a program: the running preview
        // at once, and sync, check and build later. The person decides
        // before the agent writes it, in every mode.
        if (decision.isAllowed()) {
            for (const QString &path : request.paths) {
                const std::optional<QString> location = resolve(path);
                if (location && isRunConfiguration(*location))
                    return Decision::ask(runConfigurationQuestion(path));
            }
        }
        return decision;
    }
    if (request.kind == QLatin1String("read") || request.kind == QLatin1String("search")) {
        for (const QString &path : request.paths) {
            const std::optional<QString> location = resolve(path);
            if (!location || !isReadable(*location))
                return Decision::reject(tr("Lesen außerhalb der Website ist nicht erlaubt: ") + path);
            if (isSecret(*location))
                return Decision::reject(tr("Zugangsdaten sind gesperrt: ") + path);
        }
        if (!request.unknownPaths.isEmpty())
            return Decision::reject(tr("Lesen außerhalb der Website ist nicht erlaubt: ") + unknown);
        return Decision::allow();
    }
    if (request.kind == QLatin1String("execute")) {
        if (!m_scope.isSite())
            return Decision::reject(tr("Befehle sind nur im Modus „ganze Website“ erlaubt."));
        const Decision decision = commandDecision(request.command.value_or(QString()));
        if (decision.isAllowed() && !request.unknownPaths.isEmpty())
            return Decision::reject(tr("Pfad außerhalb der Website: ") + unknown);
        return decision;
    }
    return Decision::reject(tr("„%1“ ist nicht erlaubt.").arg(request.kind));
}

AgentPolicy::Decision AgentPolicy::writeDecision(const QStringList &paths) const
{
    if (paths.isEmpty())
        return Decision::reject(tr("Kein Pfad angegeben."));
    QString area = m_root;
    if (!m_scope.isSite()) {
        const QString folder = m_scope.trimmedFolder();
        if (folder.isEmpty())
            return Decision::reject(tr("Collection ohne Ordner."));
        area = QDir::cleanPath(m_root + u'/' + folder);
    }
    for (const QString &path : paths) {
        const std::optional<QString> location = resolve(path);
        if (!location || !isInside(*location, area))
            return Decision::reject(tr("Schreiben nur im erlaubten Bereich: ") + path);
        if (isSecret(*location) || isInsideGit(*location))
            return Decision::reject(tr("Gesperrt (Zugangsdaten oder .git): ") + path);
        if (isInsideInstalled(*location))
            return Decision::reject(tr("Gesperrt (node_modules): ") + path);
    }
    return Decision::allow();
}

AgentPolicy::Decision AgentPolicy::commandDecision(const QString &command) const
{
    const QString trimmed = trimmedBlanks(command);
    if (trimmed.isEmpty())
        return Decision::reject(tr("Leerer Befehl."));
    for (const QChar c : trimmed) {
        if (forbiddenCharacters().contains(c))
            return Decision::reject(tr("Verkettete oder zusammengesetzte Befehle sind nicht erlaubt."));
    }
    const QStringList list = words(trimmed);
    // zsh turns a word "=name" into the path of the program "name".
    for (const QString &word : list) {
        if (word.startsWith(u'='))
            return Decision::reject(tr("Verkettete oder zusammengesetzte Befehle sind nicht erlaubt."));
    }
    if (!matchesAllowlist(trimmed))
        return Decision::reject(tr("Der Befehl steht nicht auf der Liste der erlaubten Befehle."));

    const QString program = list.value(0);
    const QString sub = list.value(1);
    if (program == QLatin1String("npm") && sub == QLatin1String("install") && list.size() > 2)
        return Decision::reject(tr("Weitere Pakete werden nur nach Rückfrage installiert."));
    if (program == QLatin1String("npx")) {
        // npx would download a tool the site has not installed and run it.
        const QString tool = m_root + QStringLiteral("/node_modules/.bin/") + sub;
        const std::optional<QString> location = resolve(tool);
        if (!location || !QFileInfo::exists(*location) || !isInside(*location, m_root))
            return Decision::reject(tr("„%1“ ist in dieser Website nicht installiert.").arg(sub));
        // "astro add" and the like install packages and run their scripts.
        if (sub == QLatin1String("astro") && !isQuietAstroCommand(list.value(2)))
            return Decision::reject(tr("Nur „astro check“, „astro sync“ und „astro build“ laufen ohne Rückfrage."));
        // Astro runs the configuration it is pointed at: another
        // configuration file or project folder makes any file its code.
        if (sub == QLatin1String("astro")) {
            for (const QString &word : list.mid(3)) {
                if (const std::optional<QString> option = choosesConfiguration(word))
                    return Decision::reject(
                        tr("Astro mit einer anderen Konfiguration oder einem anderen Ordner (%1) läuft nur nach "
                           "Rückfrage.")
                            .arg(*option));
            }
        }
    }
    // git runs the programs the repository's own configuration names
    // (core.fsmonitor on "git status", diff.*.textconv on "git diff", …):
    // only with the user when that configuration names any.
    if (program == QLatin1String("git")) {
        // Git also reads the configuration of a repository above the site,
        // of shared Git data and of submodules, and works on a working tree
        // elsewhere: only the site's own plain repository is read here.
        if (const std::optional<QString> unusual = GitLayout::unusual(m_root))
            return Decision::reject(tr("Git liest hier mehr als den eigenen .git-Ordner der Website (%1); "
                                       "Git-Befehle laufen nur nach Rückfrage.")
                                        .arg(*unusual));
        const std::optional<QStringList> keys = GitProgramKeys::inRepository(m_root);
        if (!keys)
            return Decision::reject(
                tr("Die Git-Konfiguration der Website lässt sich nicht prüfen; Git-Befehle laufen nur nach Rückfrage."));
        QStringList programs = *keys;
        if (GitProgramKeys::setsHooksPathOutside())
            programs << QStringLiteral("core.hooksPath");
        if (!programs.isEmpty())
            return Decision::reject(tr("Die Git-Konfiguration der Website nennt Programme (%1); Git-Befehle laufen nur "
                                       "nach Rückfrage.")
                                        .arg(programs.join(QStringLiteral(", "))));
        // git status and git diff write the index and run its hook; any
        // hook is left to the person.
        const QStringList hooks = GitProgramKeys::executableHooks(m_root);
        if (!hooks.isEmpty())
            return Decision::reject(
                tr("Im Git-Ordner der Website liegen ausführbare Hooks (%1); Git-Befehle laufen nur "
                   "nach Rückfrage.")
                    .arg(hooks.join(QStringLiteral(", "))));
    }
    // Installing runs the packages' scripts, and the site's own scripts run
    // with the configuration: after either changed, only with the user.
    const bool installsOrRuns =
        (program == QLatin1String("npm")
         && (sub == QLatin1String("ci") || sub == QLatin1String("install") || sub == QLatin1String("run")))
        || program == QLatin1String("npx");
    if (installsOrRuns && projectChanged())
        return Decision::reject(tr("package.json, Lockfile, Konfiguration oder Code der Website wurden in diesem "
                                   "Gespräch geändert; Installieren, Skripte und Astro laufen nur nach Rückfrage."));

    // Every option must be one the program's grammar knows, and none that
    // makes or reads names by rules of its own.
    const CommandGrammar::Reading reading = CommandGrammar::read(list);
    if (reading.ownRulesOption)
        return Decision::reject(tr("„%1“ legt Namen nach eigenen Regeln an oder folgt Verweisen; der Befehl läuft nur "
                                   "nach Rückfrage.")
                                    .arg(*reading.ownRulesOption));
    if (reading.unknownOption)
        return Decision::reject(tr("Die Option „%1“ ist für „%2“ nicht bekannt; der Befehl läuft nur nach Rückfrage.")
                                    .arg(*reading.unknownOption, programName(list)));
    using Role = CommandGrammar::Role;
    for (const CommandGrammar::Argument &argument : reading.arguments) {
        if (argument.text.isEmpty())
            continue;
        // The shell expands a pattern before the command sees it: every
        // name it stands for is judged (the word itself when it matches
        // nothing, as the shell then passes it on).
        const std::optional<QStringList> expanded = expansions(argument.text);
        if (!expanded)
            return Decision::reject(tr("Zu viele Treffer für das Muster: ") + argument.text);
        for (const QString &path : *expanded) {
            const std::optional<QString> location = resolve(path);
            const bool allowed = location
                                 && (argument.role == Role::readable || argument.role == Role::source
                                         ? isReadable(*location)
                                         : isInside(*location, m_root));
            if (!allowed)
                return Decision::reject(tr("Pfad außerhalb der Website: ") + argument.text);
            const bool barredSource = argument.role == Role::source && (isInsideGit(*location) || holdsGit(*location));
            if (isSecret(*location) || barredSource || (argument.role == Role::written && isInsideGit(*location)))
                return Decision::reject(tr("Gesperrt (Zugangsdaten oder .git): ") + argument.text);
            if (argument.role == Role::written && isInsideInstalled(*location))
                return Decision::reject(tr("Gesperrt (node_modules): ") + argument.text);
            if (argument.role == Role::written && isRunConfiguration(*location))
                return Decision::reject(runConfigurationQuestion(argument.text));
        }
    }
    if (reading.target) {
        QStringList sources;
        for (const qsizetype index : reading.sources)
            sources << reading.arguments[size_t(index)].text;
        return copyDecision(sources, reading.arguments[size_t(*reading.target)].text, reading);
    }
    return Decision::allow();
}

AgentPolicy::Decision AgentPolicy::copyDecision(const QStringList &sources, const QString &targetText,
                                                const CommandGrammar::Reading &reading) const
{
    // cp and mv create names the target word does not show: a source's own
    // name in a target folder, and every name below a folder they copy or
    // move. Each is judged as the file it becomes.
    const std::optional<QStringList> targets = expansions(targetText);
    if (!targets || targets->size() != 1)
        return Decision::reject(tr("Zu viele Treffer für das Muster: ") + targetText);
    const QString targetPath = targets->first();
    QStringList sourcePaths;
    for (const QString &text : sources) {
        const std::optional<QStringList> expanded = expansions(text);
        if (!expanded)
            return Decision::reject(tr("Zu viele Treffer für das Muster: ") + text);
        sourcePaths << *expanded;
    }
    const std::optional<QString> targetLocation = resolve(targetPath);
    const bool intoFolder =
        reading.parents || (!reading.targetIsNoFolder && (reading.targetIsFolder || sourcePaths.size() > 1 ||
                                                          (targetLocation && QFileInfo(*targetLocation).isDir())));
    const auto judge = [this](const QString &path) -> std::optional<Decision> {
        const std::optional<QString> location = resolve(path);
        if (!location || !isInside(*location, m_root))
            return Decision::reject(tr("Pfad außerhalb der Website: ") + path);
        if (isSecret(*location) || isInsideGit(*location))
            return Decision::reject(tr("Gesperrt (Zugangsdaten oder .git): ") + path);
        if (isInsideInstalled(*location))
            return Decision::reject(tr("Gesperrt (node_modules): ") + path);
        if (isRunConfiguration(*location))
            return Decision::reject(runConfigurationQuestion(QDir(m_root).relativeFilePath(*location)));
        return std::nullopt;
    };
    for (const QString &source : sourcePaths) {
        // With --parents the source arrives with the whole path it was
        // given with, folders on the way included.
        const QString own = reading.parents ? QDir::cleanPath(source).remove(QRegularExpression(QStringLiteral("^/+")))
                                            : sourceName(source);
        const QString destination = !intoFolder || own == QLatin1String(".") ? targetPath : joined(targetPath, own);
        if (const std::optional<Decision> refusal = judge(destination))
            return *refusal;
        const std::optional<QString> from = resolve(source);
        if (!from || !QFileInfo(*from).isDir())
            continue;
        const QDir folder(*from);
        QDirIterator found(*from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        QStringList names;
        while (found.hasNext()) {
            if (names.size() >= copiedNamesLimit)
                return Decision::reject(tr("Zu viele Dateien zum Prüfen: ") + source);
            names << folder.relativeFilePath(found.next());
        }
        // In a fixed order, so that the same command is always refused for
        // the same name.
        names.sort();
        for (const QString &name : std::as_const(names)) {
            if (const std::optional<Decision> refusal = judge(joined(destination, name)))
                return *refusal;
        }
    }
    return Decision::allow();
}

std::optional<QStringList> AgentPolicy::expansions(const QString &text) const
{
    if (!hasPattern(text))
        return QStringList{text};
    const bool absolute = text.startsWith(u'/');
    // Candidates as path texts in the form the word has (absolute, or
    // relative to the site).
    QStringList candidates{absolute ? QStringLiteral("/") : QString()};
    const auto joined = [](const QString &base, const QString &name) {
        if (base.isEmpty())
            return name;
        return base.endsWith(u'/') ? base + name : base + u'/' + name;
    };
    for (const QString &piece : text.split(u'/', Qt::SkipEmptyParts)) {
        QStringList next;
        if (!hasPattern(piece)) {
            for (const QString &candidate : std::as_const(candidates))
                next << joined(candidate, piece);
        } else {
            const QByteArray pattern = QFile::encodeName(piece);
            for (const QString &candidate : std::as_const(candidates)) {
                const QString folder = absolute ? candidate : candidate.isEmpty() ? m_root : m_root + u'/' + candidate;
                const QStringList names =
                    QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString &name : names) {
                    // As the shell: a leading "." is matched only by a "."
                    // in the pattern.
                    if (fnmatch(pattern.constData(), QFile::encodeName(name).constData(), FNM_PERIOD) == 0)
                        next << joined(candidate, name);
                }
                if (next.size() > patternMatchLimit)
                    return std::nullopt;
            }
        }
        candidates = std::move(next);
        if (candidates.isEmpty())
            break;
    }
    if (candidates.isEmpty())
        return QStringList{text};
    return candidates;
}

bool AgentPolicy::matchesAllowlist(const QString &command)
{
    const QString normalised = words(command).join(u' ');
    for (const QString &pattern : ClaudeCode::allowedCommands()) {
        if (pattern.endsWith(QLatin1String(" *"))) {
            const QString prefix = pattern.left(pattern.size() - 1);
            if (normalised.startsWith(prefix) && normalised.size() > prefix.size())
                return true;
        } else if (normalised == pattern) {
            return true;
        }
    }
    return false;
}

std::optional<QString> AgentPolicy::rememberKey(const Request &request)
{
    if (request.kind == QLatin1String("execute")) {
        const QString trimmed = trimmedBlanks(request.command.value_or(QString()));
        if (trimmed.isEmpty())
            return std::nullopt;
        for (const QChar c : trimmed) {
            if (forbiddenCharacters().contains(c))
                return std::nullopt;
        }
        if (!request.unknownPaths.isEmpty())
            return std::nullopt;
        const QStringList list = words(trimmed);
        if (std::any_of(list.begin(), list.end(), [](const QString &word) { return word.startsWith(u'='); }))
            return std::nullopt;
        // Exactly this command: "cp -r a b" never stands for "cp -r .git x".
        return QStringLiteral("execute:") + list.join(u' ');
    }
    if (isPathKind(request.kind)) {
        if (request.paths.isEmpty() || !request.unknownPaths.isEmpty())
            return std::nullopt;
        // Every folder the request touches, so that an "always" for one
        // folder never lets a second path elsewhere pass along.
        QStringList folders;
        for (const QString &path : request.paths) {
            const QString folder = QDir::cleanPath(parentFolder(path));
            if (!folders.contains(folder))
                folders << folder;
        }
        return request.kind + u':' + folders.join(u'\n');
    }
    return request.kind;
}

QString AgentPolicy::rememberScope(const Request &request)
{
    if (!rememberKey(request))
        return QString();
    if (request.kind == QLatin1String("execute"))
        return tr("„Immer erlauben“ gilt in diesem Gespräch nur für genau diesen Befehl.");
    if (isPathKind(request.kind)) {
        QStringList folders;
        for (const QString &path : request.paths) {
            const QString folder = QDir::cleanPath(parentFolder(path));
            if (!folders.contains(folder))
                folders << folder;
        }
        QString action = tr("das Ändern");
        if (request.kind == QLatin1String("read"))
            action = tr("das Lesen");
        else if (request.kind == QLatin1String("search"))
            action = tr("das Durchsuchen");
        else if (request.kind == QLatin1String("delete"))
            action = tr("das Löschen");
        else if (request.kind == QLatin1String("move"))
            action = tr("das Verschieben");
        return tr("„Immer erlauben“ gilt in diesem Gespräch für %1 jeder Datei in: %2")
            .arg(action, folders.join(QStringLiteral(", ")));
    }
    return tr("„Immer erlauben“ gilt in diesem Gespräch für jede Anfrage der Art „%1“.").arg(request.kind);
}

std::optional<QString> AgentPolicy::resolve(const QString &path) const
{
    // "~" is the shell's and some tools' home folder: never the site.
    if (path.isEmpty() || path.startsWith(u'~'))
        return std::nullopt;
    QString current = path.startsWith(u'/') ? QStringLiteral("/") : m_root;
    // Components are followed one by one as the system does: a link is
    // replaced by its target before a following ".." goes up from there.
    for (const QString &piece : PathText::pieces(path)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            current = parentFolder(current);
            continue;
        }
        const QString next = current == QLatin1String("/") ? u'/' + piece : current + u'/' + piece;
        const QFileInfo info(next);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty())
                return std::nullopt; // a dangling link leads who knows where
            current = target;
        } else {
            current = next;
        }
    }
    return current;
}

bool AgentPolicy::isSecret(const QString &location)
{
    const QString name = PathText::lastComponent(location);
    const QString extension = PathText::pathExtension(name).toLower();
    if (name == QLatin1String(".env") || name.startsWith(QLatin1String(".env.")))
        return true;
    if (extension == QLatin1String("pem") || extension == QLatin1String("key"))
        return true;
    if (name == QLatin1String(".npmrc") || name == QLatin1String(".git-credentials")
        || name.startsWith(QLatin1String("id_")))
        return true;
    return name == QLatin1String("config") && PathText::lastComponent(parentFolder(location)) == QLatin1String(".git");
}

bool AgentPolicy::isReadable(const QString &location) const
{
    if (isInside(location, m_root))
        return true;
    for (const QString &folder : m_extraReadable) {
        if (isInside(location, folder))
            return true;
    }
    return false;
}

bool AgentPolicy::isInsideGit(const QString &location) const
{
    const QString prefix = m_root.endsWith(u'/') ? m_root : m_root + u'/';
    const QString relative = location.startsWith(prefix) ? location.mid(prefix.size()) : location;
    return PathText::pieces(relative).contains(QStringLiteral(".git"));
}

bool AgentPolicy::isInsideInstalled(const QString &location) const
{
    const QString prefix = m_root.endsWith(u'/') ? m_root : m_root + u'/';
    const QString relative = location.startsWith(prefix) ? location.mid(prefix.size()) : location;
    return PathText::pieces(relative).contains(QStringLiteral("node_modules"));
}

bool AgentPolicy::isRunConfiguration(const QString &location) const
{
    if (!isInside(location, m_root))
        return false;
    static const QRegularExpression pattern(
        QStringLiteral("^(astro\\.config\\.[^/]+|src/content\\.config\\.[^/]+|src/content/config\\.[^/]+)$"));
    if (pattern.match(QDir(m_root).relativeFilePath(location)).hasMatch())
        return true;
    // A file with a second name may be a configuration under another name
    // (a hard link): writing either name changes both. Any file with more
    // than one link is judged as a configuration, whose other names need
    // not be searched for.
    struct stat info;
    return ::stat(QFile::encodeName(location).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
}

QString AgentPolicy::runConfigurationQuestion(const QString &path)
{
    return tr("„%1“ ist Programmcode, den Astro ausführt – die laufende Vorschau sofort, „astro sync“ und Bauen "
              "später. Soll Claude die Datei ändern?")
        .arg(path);
}

bool AgentPolicy::holdsGit(const QString &location) const
{
    return isInside(m_root + QStringLiteral("/.git"), location);
}

bool AgentPolicy::projectChanged() const
{
    return !m_projectState || m_projectState->changedIn(m_root);
}

} // namespace Ravelsund
