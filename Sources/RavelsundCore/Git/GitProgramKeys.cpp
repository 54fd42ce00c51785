#include "Git/GitProgramKeys.h"

#include "Git/Git.h"
#include "Git/GitHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <git2.h>

namespace Ravelsund::GitProgramKeys {

bool isProgramKey(const QString &key)
{
    const QStringList parts = key.split(u'.');
    if (parts.size() < 2)
        return false;
    const QString section = parts.first().toLower();
    const QString name = parts.last().toLower();
    const bool plain = parts.size() == 2; // no subsection
    if (section == QLatin1String("core"))
        return plain && (name == QLatin1String("fsmonitor") || name == QLatin1String("pager") ||
                         name == QLatin1String("sshcommand") || name == QLatin1String("editor") ||
                         name == QLatin1String("askpass") || name == QLatin1String("hookspath"));
    if (section == QLatin1String("diff"))
        return plain ? name == QLatin1String("external")
                     : name == QLatin1String("command") || name == QLatin1String("textconv");
    if (section == QLatin1String("filter") || section == QLatin1String("pager"))
        return true;
    if (section == QLatin1String("gpg"))
        return name == QLatin1String("program");
    if (section == QLatin1String("credential"))
        return name == QLatin1String("helper");
    if (section == QLatin1String("sequence"))
        return plain && name == QLatin1String("editor");
    if (section == QLatin1String("interactive"))
        return plain && name == QLatin1String("difffilter");
    if (section == QLatin1String("include"))
        return plain && name == QLatin1String("path");
    if (section == QLatin1String("includeif"))
        return name == QLatin1String("path");
    return false;
}

namespace {

using Config = GitHandle<git_config, git_config_free>;

// The program keys of one configuration file with its includes; nothing
// when it cannot be read.
std::optional<QStringList> inFile(const QString &path, const std::function<bool(const QString &)> &which)
{
    Config config;
    if (git_config_open_ondisk(config.out(), QFile::encodeName(path).constData()) != 0)
        return std::nullopt;
    struct Found
    {
        const std::function<bool(const QString &)> &which;
        QStringList keys;
    } found{which, {}};
    const int status = git_config_foreach(
        config.get(),
        [](const git_config_entry *entry, void *payload) -> int {
            const QString name = QString::fromUtf8(entry->name);
            auto *found = static_cast<Found *>(payload);
            if (found->which(name) && !found->keys.contains(name))
                found->keys.append(name);
            return 0;
        },
        &found);
    if (status != 0)
        return std::nullopt;
    return found.keys;
}

} // namespace

std::optional<QStringList> inRepository(const QString &workingFolder)
{
    return inRepository(workingFolder, isProgramKey);
}

std::optional<QStringList> inRepository(const QString &workingFolder,
                                        const std::function<bool(const QString &key)> &which)
{
    const QFileInfo gitFolder(workingFolder + QStringLiteral("/.git"));
    if (!gitFolder.exists() && !gitFolder.isSymLink())
        return QStringList();
    if (!gitFolder.isDir() || gitFolder.isSymLink())
        return std::nullopt;
    Git::ensureInitialized();
    QStringList keys;
    for (const char *name : {"config", "config.worktree"}) {
        const QString path = gitFolder.filePath() + u'/' + QLatin1String(name);
        if (!QFileInfo::exists(path))
            continue;
        const std::optional<QStringList> found = inFile(path, which);
        if (!found)
            return std::nullopt;
        for (const QString &key : *found) {
            if (!keys.contains(key))
                keys << key;
        }
    }
    return keys;
}

QStringList executableHooks(const QString &workingFolder)
{
    const QDir hooks(workingFolder + QStringLiteral("/.git/hooks"));
    QStringList found;
    for (const QFileInfo &hook : hooks.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (hook.isExecutable() && !hook.fileName().endsWith(QLatin1String(".sample")))
            found << hook.fileName();
    }
    return found;
}

bool setsHooksPathOutside()
{
    Git::ensureInitialized();
    Config config;
    if (git_config_open_default(config.out()) != 0)
        return false;
    git_config_entry *entry = nullptr;
    if (git_config_get_entry(&entry, config.get(), "core.hooksPath") != 0)
        return false;
    git_config_entry_free(entry);
    return true;
}

} // namespace Ravelsund::GitProgramKeys
