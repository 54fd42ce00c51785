#include "Foundation/SiteWalk.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace Ravelsund {

namespace {

struct Listed
{
    QByteArray name;
    bool folder;
    bool link;
};

// The entries of one folder without "." and "..", sorted by name; the kind
// from the folder listing where the file system gives it.
std::vector<Listed> listing(const QByteArray &folder)
{
    std::vector<Listed> entries;
    DIR *directory = ::opendir(folder.constData());
    if (!directory)
        return entries;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::lstat((folder + '/' + name).constData(), &info) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        entries.push_back({name, type == DT_DIR, type == DT_LNK});
    }
    ::closedir(directory);
    std::sort(entries.begin(), entries.end(), [](const Listed &a, const Listed &b) { return a.name < b.name; });
    return entries;
}

} // namespace

SiteWalk SiteWalk::of(const QString &root)
{
    SiteWalk walk;
    walk.m_root = root;
    while (walk.m_root.size() > 1 && walk.m_root.endsWith(u'/'))
        walk.m_root.chop(1);
    const QByteArray base = QFile::encodeName(walk.m_root);
    // Depth first, a folder's entries in name order: the first nested
    // repository is the same on every walk. Folders relative to the root,
    // the root itself empty.
    std::vector<QByteArray> pending{QByteArray()};
    while (!pending.empty()) {
        const QByteArray relative = std::move(pending.back());
        pending.pop_back();
        const std::vector<Listed> entries = listing(relative.isEmpty() ? base : base + '/' + relative);
        std::vector<QByteArray> folders;
        for (const Listed &entry : entries) {
            const QByteArray path = relative.isEmpty() ? entry.name : relative + '/' + entry.name;
            if (entry.name == ".git") {
                if (!relative.isEmpty() && !walk.m_nestedRepository)
                    walk.m_nestedRepository = QFile::decodeName(relative);
                continue;
            }
            if (entry.folder) {
                if (entry.name != "node_modules")
                    folders.push_back(path);
                continue;
            }
            walk.m_files.push_back({QFile::decodeName(path), entry.link});
        }
        // Last pushed is walked first: the folders in name order.
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
    std::sort(walk.m_files.begin(), walk.m_files.end(), [](const File &a, const File &b) { return a.path < b.path; });
    return walk;
}

} // namespace Ravelsund
