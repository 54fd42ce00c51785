#include "Assistant/AgentPolicy.h"

#include "Assistant/ClaudeCode.h"
#include "Git/GitLayout.h"
#include "Git/GitProgramKeys.h"
#include "ProjectModel/PathText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <fnmatch.h>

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

// What a path argument of a command is used for.
enum class Role {
    readable, // read only: inside the site or a further readable folder (ls)
    source,   // copied: readable, but never the Git data or a folder that holds it (sources of cp)
    inside,   // read inside the site (git status/diff/log)
    written,  // may be changed: inside the site, never in .git or node_modules
};

// The tools astro runs without asking: they check and build the site but
// install nothing.
bool isQuietAstroCommand(const QString &word)
{
    return word == QLatin1String("check") || word == QLatin1String("sync") || word == QLatin1String("build");
}

// Characters with which the shell turns a word into a file name pattern.
bool hasPattern(const QString &text)
{
    return text.contains(u'[') || text.contains(u'*') || text.contains(u'?');
}

// How many names a pattern may stand for before the command is refused.
constexpr qsizetype patternMatchLimit = 256;

struct Argument
{
    QString text;
    Role role;
};

// The path arguments of an allowed command, and for cp and mv which of them
// are sources and which the target.
struct Arguments
{
    std::vector<Argument> list;
    std::vector<qsizetype> sources; // indexes into list
    std::optional<qsizetype> target;
    bool targetIsFolder = false;    // "-t DIR": the sources go into it
    bool targetIsNoFolder = false;  // "-T": the target is the new name itself
};

// The path arguments of an allowed command with their roles: plain words,
// values of "--name=value" options, values attached to short options
// ("-oFILE") and the targets of cp and mv ("-t DIR", "--target-directory",
// else the last plain word).
Arguments pathArguments(const QStringList &words)
{
    const QString program = words.value(0);
    const bool copies = program == QLatin1String("cp");
    const bool moves = copies || program == QLatin1String("mv");
    const bool git = program == QLatin1String("git");
    Role plain = Role::written;
    if (program == QLatin1String("ls"))
        plain = Role::readable;
    else if (git)
        plain = Role::inside;
    else if (copies)
        plain = Role::source;

    Arguments result;
    std::vector<Argument> &arguments = result.list;
    std::vector<qsizetype> positional; // indexes into arguments
    bool optionsEnded = false;
    // git: the subcommand itself is no path.
    const qsizetype first = program == QLatin1String("git") || program == QLatin1String("npm")
                                    || program == QLatin1String("npx")
                                ? 2
                                : 1;
    const auto setTarget = [&](const QString &text) {
        result.target = qsizetype(arguments.size());
        arguments.push_back({text, Role::written});
    };
    for (qsizetype i = first; i < words.size(); ++i) {
        const QString &word = words[i];
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(u'=');
            const QString name = equals < 0 ? word : word.left(equals);
            // Long options may be abbreviated ("--target=DIR"); git's
            // "--output" writes the file it names.
            const bool folder = moves && name.size() >= 3 && QStringLiteral("--target-directory").startsWith(name);
            const bool output = git && name.size() >= 4 && QStringLiteral("--output").startsWith(name);
            if (moves && name.size() >= 6 && QStringLiteral("--no-target-directory").startsWith(name))
                result.targetIsNoFolder = true;
            if (equals >= 0) {
                if (folder)
                    setTarget(word.mid(equals + 1));
                else
                    arguments.push_back({word.mid(equals + 1), output ? Role::written : plain});
                result.targetIsFolder = result.targetIsFolder || folder;
            } else if ((folder || output) && i + 1 < words.size()) {
                if (folder)
                    setTarget(words[++i]);
                else
                    arguments.push_back({words[++i], Role::written});
                result.targetIsFolder = result.targetIsFolder || folder;
            }
            continue;
        }
        if (!optionsEnded && word.startsWith(u'-') && word.size() > 1) {
            // A cluster of short options; in "-rtDIR" or "-rt DIR" the
            // letter t of cp and mv takes the target folder.
            // Likewise git's "-o FILE" writes FILE.
            const qsizetype t = moves ? word.indexOf(u't', 1) : git && word[1] == u'o' ? 1 : -1;
            if (moves && word.indexOf(u'T', 1) > 0 && (t < 0 || word.indexOf(u'T', 1) < t))
                result.targetIsNoFolder = true;
            if (t > 0) {
                const QString value = t + 1 < word.size() ? word.mid(t + 1)
                                      : i + 1 < words.size() ? words[++i]
                                                             : QString();
                if (moves) {
                    setTarget(value);
                    result.targetIsFolder = true;
                } else {
                    arguments.push_back({value, Role::written});
                }
            } else if (word.size() > 2) {
                arguments.push_back({word.mid(2), plain});
            }
            continue;
        }
        positional.push_back(qsizetype(arguments.size()));
        arguments.push_back({word, plain});
    }
    if (moves) {
        // Without an explicit target the last plain word of cp and mv is
        // written; the other plain words are the sources.
        if (!result.target && positional.size() >= 2) {
            result.target = positional.back();
            arguments[size_t(positional.back())].role = Role::written;
            positional.pop_back();
        }
        if (result.target)
            result.sources = positional;
    }
    return result;
}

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
                         std::optional<QByteArray> projectState)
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
        if (!keys->isEmpty())
            return Decision::reject(tr("Die Git-Konfiguration der Website nennt Programme (%1); Git-Befehle laufen nur "
                                       "nach Rückfrage.")
                                        .arg(keys->join(QStringLiteral(", "))));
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

    const Arguments arguments = pathArguments(list);
    for (const Argument &argument : arguments.list) {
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
    if (arguments.target) {
        QStringList sources;
        for (const qsizetype index : arguments.sources)
            sources << arguments.list[size_t(index)].text;
        return copyDecision(sources, arguments.list[size_t(*arguments.target)].text, arguments.targetIsFolder,
                            arguments.targetIsNoFolder);
    }
    return Decision::allow();
}

AgentPolicy::Decision AgentPolicy::copyDecision(const QStringList &sources, const QString &targetText,
                                                bool targetIsFolder, bool targetIsNoFolder) const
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
        !targetIsNoFolder
        && (targetIsFolder || sourcePaths.size() > 1 || (targetLocation && QFileInfo(*targetLocation).isDir()));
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
        const QString own = sourceName(source);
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
    return pattern.match(QDir(m_root).relativeFilePath(location)).hasMatch();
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

bool AgentPolicy::isSiteCode(const QString &relativePath)
{
    static const QStringList extensions{"ts", "mts", "cts", "js", "mjs", "cjs", "jsx", "tsx", "astro", "svelte", "vue"};
    const QString name = PathText::lastComponent(relativePath);
    if (name == QLatin1String("package.json") || name == QLatin1String(".npmrc"))
        return true;
    // Declarations are read by the type checker, never run.
    static const QRegularExpression declaration(QStringLiteral("\\.d\\.[mc]?ts$"));
    if (declaration.match(name).hasMatch())
        return false;
    return extensions.contains(PathText::pathExtension(name).toLower());
}

QByteArray AgentPolicy::projectState(const QString &root)
{
    // What installing, the site's scripts and Astro read at the top of the
    // site, present or not: a file that appears or goes changes the state.
    static const QStringList names{
        "package.json",     "package-lock.json", "npm-shrinkwrap.json", "pnpm-lock.yaml",  "pnpm-workspace.yaml",
        "yarn.lock",        ".yarnrc.yml",       ".yarnrc",             "bun.lockb",       "bun.lock",
        "astro.config.mjs", "astro.config.js",   "astro.config.ts",     "astro.config.mts", "astro.config.cjs",
        "astro.config.cts", "tsconfig.json",     ".npmrc"};
    // And every file of the site's code, wherever it lies: the
    // configurations import further modules, which import others, and the
    // build runs the pages, components and integrations. Content (Markdown,
    // data, images) is not code. Installed packages and the Git data are no
    // place the agent writes.
    const QString top = QDir(root).absolutePath();
    QStringList code;
    std::vector<QString> pending{top};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            if (entry.isDir() && !entry.isSymLink()) {
                if (name != QLatin1String("node_modules") && name != QLatin1String(".git"))
                    pending.push_back(entry.filePath());
                continue;
            }
            const QString relative = entry.filePath().mid(top.size() + 1);
            if (isSiteCode(relative) && !names.contains(relative))
                code << relative;
        }
    }
    code.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &name : names + code) {
        QFile file(top + u'/' + name);
        hash.addData(name.toUtf8() + '\0');
        if (!file.open(QIODevice::ReadOnly)) {
            hash.addData(file.exists() ? QByteArrayView("?") : QByteArrayView("-"));
            continue;
        }
        const QByteArray bytes = file.readAll();
        hash.addData(QByteArray::number(bytes.size()) + '\0');
        hash.addData(bytes);
    }
    return hash.result();
}

bool AgentPolicy::projectChanged() const
{
    return !m_projectState || projectState(m_root) != *m_projectState;
}

} // namespace Ravelsund
