#pragma once

#include "ProjectModel/ProjectConfig.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Ravelsund {

class JSONValue;

// Which files of a site are media, how entries refer to them, which entries
// use each one with which alternative texts, and where uploads go.
namespace MediaLibrary {

// The 21 media extensions (the first 12 are images), lower case.
const QStringList &extensions();
// Folder names the scan never enters.
const QStringList &skippedFolders();

// One media file, by its site path ("src/…" or "public/…").
struct File
{
    QString path;

    const QString &id() const { return path; }
    QString name() const;
    bool isPublic() const { return path.startsWith(QLatin1String("public/")); }
    bool isImage() const;

    friend bool operator==(const File &, const File &) = default;
};

// One place where an entry names a media file.
struct Mention
{
    QString target; // as written
    std::optional<QString> alt; // never empty

    friend bool operator==(const Mention &, const Mention &) = default;
};

struct Subfolder
{
    QString name;
    QString path;
    int count = 0;

    friend bool operator==(const Subfolder &, const Subfolder &) = default;
};

// Targets (or mentions) of one entry, named by its site path.
using EntryTargets = std::pair<QString, QStringList>;
using EntryMentions = std::pair<QString, std::vector<Mention>>;

// The media files under "src" and "public", hidden and skipped folders left
// out (and never entered), symbolic links not followed, the exclusion globs
// applied, in the file browser's order.
std::vector<File> scan(const QString &siteRoot, const QStringList &exclude);

// How the entry at entryPath refers to the file: the address of a public file
// under the base path, else a path relative to the entry's folder.
QString reference(const QString &mediaPath, const QString &entryPath, const QString &base);

// Whether a link target can name a media file at all: its own extension is
// a media file's (or it holds an escape that could make it one). What
// cannot is never looked up, nor kept for looking up later.
bool mayNameMedia(const QString &target);

// The media file a link target in the entry points to.
std::optional<QString> file(const QString &target, const QString &entryPath, const QString &base);

// Media path to the entries (code-point order) that point to it.
std::map<QString, QStringList> usage(const std::vector<EntryTargets> &entries, const QString &base);

// Media path to the distinct alternative texts (code-point order) given for it.
std::map<QString, QStringList> altTexts(const std::vector<EntryMentions> &entries, const QString &base);

// The folder of a site path ("" for a single component).
QString folder(const QString &path);

// The direct subfolders of folder ("" for the site folder) that hold media,
// with the number of media files anywhere below each.
std::vector<Subfolder> subfolders(const QString &folder, const std::vector<File> &files);

bool isMedia(const QString &name);

// Where uploads go: the open folder, else the configured one, when under
// "src" or "public" without ".." or hidden steps; else "src/assets" when it
// exists, else "public".
QString uploadFolder(const QString &open, const std::optional<QString> &configured, bool hasSrcAssets);

// The folder of ".ravelsund.json" that imported media go into, as a site path,
// or nothing (beside the entry) when none is set or it is not acceptable: it
// must lie under "src" or "public", contain no hidden or ".." step, and what
// exists of it must resolve inside the site folder (no link leading out).
std::optional<QString> importFolder(const ProjectConfig::Media &media, const QString &siteRoot);

// ---- mentions ----

// Fenced code emptied and inline code blanked; the number of lines stays.
QString withoutCode(const QString &text);
// Markdown images, then image tags (img, Image, Picture), in text order.
std::vector<Mention> mentions(const QString &body);
// String members of the data that carry an alternative text beside them.
std::vector<Mention> mentions(const JSONValue &data);
// Every string value inside the value.
QStringList strings(const JSONValue &value);

} // namespace MediaLibrary

} // namespace Ravelsund
