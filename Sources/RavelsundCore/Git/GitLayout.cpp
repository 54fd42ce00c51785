#include "Git/GitLayout.h"

#include "Git/Git.h"
#include "Git/GitHandle.h"
#include "Git/GitProgramKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <git2.h>

namespace Ravelsund::GitLayout {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("GitLayout", text);
}

using Repository = GitHandle<git_repository, git_repository_free>;

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The first folder below `root` (installed packages left aside, links not
// followed) that holds a ".git" entry, relative to `root`.
std::optional<QString> nestedRepository(const QString &root)
{
    const QDir base(root);
    std::vector<QString> pending{root};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            if (name == QLatin1String(".git")) {
                if (folder != root)
                    return base.relativeFilePath(folder);
                continue;
            }
            if (name == QLatin1String("node_modules") || entry.isSymLink() || !entry.isDir())
                continue;
            pending.push_back(entry.filePath());
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> unusual(const QString &workingFolder)
{
    const QString root = QFileInfo(workingFolder).canonicalFilePath();
    if (root.isEmpty())
        return tr("Ordner nicht gefunden");
    const QFileInfo git(root + QStringLiteral("/.git"));
    if (!git.exists() && !git.isSymLink())
        return tr("kein eigener .git-Ordner, Git sucht in den Ordnern darüber");
    if (git.isSymLink() || !git.isDir())
        return tr("„.git“ ist kein Ordner");
    if (QFileInfo::exists(git.filePath() + QStringLiteral("/commondir")))
        return QStringLiteral(".git/commondir");
    const std::optional<QStringList> worktree = GitProgramKeys::inRepository(root, [](const QString &key) {
        return key.compare(QLatin1String("core.worktree"), Qt::CaseInsensitive) == 0;
    });
    if (!worktree)
        return tr("Konfiguration nicht lesbar");
    if (!worktree->isEmpty())
        return QStringLiteral("core.worktree");

    Git::ensureInitialized();
    Repository repository;
    if (git_repository_open_ext(repository.out(), QFile::encodeName(root).constData(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                nullptr)
        != 0)
        return tr("„.git“ ist kein gültiges Repository, Git sucht in den Ordnern darüber");
    const char *workdir = git_repository_workdir(repository.get());
    if (git_repository_is_bare(repository.get()) || git_repository_is_worktree(repository.get()) || !workdir
        || QFileInfo(withoutTrailingSlash(QFile::decodeName(workdir))).canonicalFilePath() != root)
        return QStringLiteral("core.worktree");

    if (QFileInfo::exists(root + QStringLiteral("/.gitmodules")))
        return QStringLiteral(".gitmodules");
    if (QFileInfo::exists(git.filePath() + QStringLiteral("/modules")))
        return QStringLiteral(".git/modules");
    if (const std::optional<QString> nested = nestedRepository(root))
        return tr("Repository in „%1“").arg(*nested);
    return std::nullopt;
}

} // namespace Ravelsund::GitLayout
