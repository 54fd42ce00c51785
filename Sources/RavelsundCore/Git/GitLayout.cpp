#include "Git/GitLayout.h"

#include "Foundation/SiteWalk.h"
#include "Git/Git.h"
#include "Git/GitHandle.h"
#include "Git/GitProgramKeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <git2.h>

#include <functional>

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

// The findings of unusual(); `nested` walks the site (or hands on a walk
// made already) only when everything else is plain.
std::optional<QString> unusualLayout(const QString &workingFolder,
                                     const std::function<std::optional<QString>(const QString &root)> &nested)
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
    if (const std::optional<QString> repository = nested(root))
        return tr("Repository in „%1“").arg(*repository);
    return std::nullopt;
}

} // namespace

std::optional<QString> unusual(const QString &workingFolder)
{
    return unusualLayout(workingFolder, [](const QString &root) { return SiteWalk::of(root).nestedRepository(); });
}

std::optional<QString> unusual(const QString &workingFolder, const SiteWalk &walk)
{
    return unusualLayout(workingFolder, [&walk](const QString &) { return walk.nestedRepository(); });
}

} // namespace Ravelsund::GitLayout
