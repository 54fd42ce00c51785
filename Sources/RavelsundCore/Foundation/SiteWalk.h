#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace Ravelsund {

// One walk over the files of a site folder, for everything that judges the
// site by its files: installed packages ("node_modules") and Git data
// (".git") are left aside wherever they lie, links are listed but never
// followed into folders.
class SiteWalk
{
public:
    struct File
    {
        QString path; // relative to the site, "/" between components
        bool link = false;
    };

    static SiteWalk of(const QString &root);

    const QString &root() const { return m_root; }
    // Every file (anything that is no folder) in code-point order of the
    // paths.
    const std::vector<File> &files() const { return m_files; }
    // The first folder below the root, relative to it, that holds a ".git"
    // entry of its own (a repository inside the site); nothing when none
    // does.
    const std::optional<QString> &nestedRepository() const { return m_nestedRepository; }

private:
    QString m_root;
    std::vector<File> m_files;
    std::optional<QString> m_nestedRepository;
};

} // namespace Ravelsund
