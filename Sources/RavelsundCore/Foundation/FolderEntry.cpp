#include "Foundation/FolderEntry.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Ravelsund {

namespace {

FolderEntry::Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderEntry::Kind::File;
    if (S_ISDIR(mode))
        return FolderEntry::Kind::Folder;
    if (S_ISLNK(mode))
        return FolderEntry::Kind::Link;
    return FolderEntry::Kind::Other;
}

} // namespace

std::vector<FolderEntry> FolderEntry::list(const QString &folder)
{
    std::vector<FolderEntry> entries;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        Kind kind = Kind::Other;
        switch (entry->d_type) {
        case DT_REG:
            kind = Kind::File;
            break;
        case DT_DIR:
            kind = Kind::Folder;
            break;
        case DT_LNK:
            kind = Kind::Link;
            break;
        case DT_UNKNOWN: {
            // Some file systems leave the type out of the listing.
            struct stat info;
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            kind = kindOfMode(info.st_mode);
            break;
        }
        default:
            break;
        }
        entries.push_back({QFile::decodeName(name), kind});
    }
    ::closedir(dir);
    return entries;
}

} // namespace Ravelsund
