/*
 * Media side of the open site: which files an entry can show, which it refers to, and where new
 * ones go. The state lives in the model's m_open, so getters hand out references into it and
 * setters pass the field, the new value and a change signal to writeEqual. Lookups take the
 * selected entry, gather link targets from the session's body and strings from its draft, turn
 * them into site-relative paths and join these to the root. Without a root or a selected entry
 * they mostly answer with an empty result. The methods dereference m_open untested, so it must be
 * set before they are called.
 */
#include "Model/SiteMedia.h"

#include "Model/OpenSite.h"
#include "Model/SiteModel.h"

#include "SiteStructure/MarkdownLinks.h"
#include "EntryDocuments/RelativeFiles.h"
#include "Foundation/SiteFiles.h"
#include "Media/MediaLibrary.h"
#include "ProjectModel/JSONStrings.h"
#include "SiteStructure/SiteRoutes.h"
#include "Sync/PublicFiles.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace Ravelsund {

// Keeps a reference to the model, which must outlive this object.
SiteMedia::SiteMedia(SiteModel &model)
    : m_model(model)
{
}

SiteMedia::~SiteMedia() = default;

// The result refers into the open site's state: copy it if it must survive a setter call or
// another site being opened.
const SiteMedia::MediaFiles &SiteMedia::mediaFiles() const
{
    return m_model.m_open->mediaFiles;
}

const SiteMedia::MediaTable &SiteMedia::mediaUsage() const
{
    return m_model.m_open->mediaUsage;
}

const SiteMedia::MediaTable &SiteMedia::mediaAlts() const
{
    return m_model.m_open->mediaAlts;
}

const std::map<QString, QString> &SiteMedia::mediaEntryTitles() const
{
    return m_model.m_open->mediaEntryTitles;
}

const std::optional<QString> &SiteMedia::selectedMedia() const
{
    return m_model.m_open->selectedMedia;
}

const std::vector<MediaItem> &SiteMedia::entryMedia() const
{
    return m_model.m_open->entryMedia;
}

void SiteMedia::setMediaFiles(MediaFiles value)
{
    writeEqual(m_model.m_open->mediaFiles, std::move(value), &SiteMedia::mediaFilesChanged);
}

// SiteModel's reading sets usage, alts and entry titles one after another without suspending in
// between, since mediaSearchFields joins the three. A reading that finds nothing changed leaves
// them as they are.
void SiteMedia::setMediaUsage(MediaTable value)
{
    writeEqual(m_model.m_open->mediaUsage, std::move(value), &SiteMedia::mediaUsageChanged);
}

void SiteMedia::setMediaAlts(MediaTable value)
{
    writeEqual(m_model.m_open->mediaAlts, std::move(value), &SiteMedia::mediaAltsChanged);
}

void SiteMedia::setMediaEntryTitles(std::map<QString, QString> value)
{
    writeEqual(m_model.m_open->mediaEntryTitles, std::move(value), &SiteMedia::mediaEntryTitlesChanged);
}

// Takes the path unchecked. SiteModel's reading clears the selection when the path is missing from
// the newly scanned files.
void SiteMedia::setSelectedMedia(std::optional<QString> value)
{
    writeEqual(m_model.m_open->selectedMedia, std::move(value), &SiteMedia::selectedMediaChanged);
}

void SiteMedia::setEntryMedia(std::vector<MediaItem> value)
{
    writeEqual(m_model.m_open->entryMedia, std::move(value), &SiteMedia::entryMediaChanged);
}


// Built once and shared. The lookup is exact, so callers pass the extension in lower case and
// without its dot.
const QSet<QString> &SiteMedia::nonMediaExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("md"),   QStringLiteral("mdx"),  QStringLiteral("markdown"), QStringLiteral("mdoc"),
        QStringLiteral("json"), QStringLiteral("jsonc"), QStringLiteral("json5"),   QStringLiteral("yaml"),
        QStringLiteral("yml"),  QStringLiteral("toml"), QStringLiteral("csv"),      QStringLiteral("ts"),
        QStringLiteral("js"),   QStringLiteral("mjs"),  QStringLiteral("astro"),
    };
    return extensions;
}

bool SiteMedia::canImportMedia() const
{
    if (!m_model.m_open->selectedEntry)
        return false;
    using Kind = SidebarItem::Kind;
    if (!m_model.m_open->sidebarSelection || (m_model.m_open->sidebarSelection->kind != Kind::Collection && m_model.m_open->sidebarSelection->kind != Kind::Folder))
        return false;
    // An entry path that carries an id names one item within a data file, so it is turned down
    // here, as are trashed and TOML entries.
    return !m_model.splitEntryPath(*m_model.m_open->selectedEntry).id && !m_model.isTrash() && !m_model.isTOMLEntry();
}

// Empty as long as the model has no route map.
QString SiteMedia::siteBase() const
{
    return m_model.m_routes ? m_model.m_routes->settings().base : QString();
}

// Bare names sorted by name, with folders and hidden files included, so callers filter. An empty
// folder means the site root itself; one that isn't confined to the site gives an empty list.
QStringList SiteMedia::siteFiles(const QString &folder) const
{
    if (!m_model.root() || (!folder.isEmpty() && !SiteFiles::isConfinedRelative(folder)))
        return {};
    return QDir(QDir(*m_model.root()).filePath(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

void SiteMedia::refreshEntryMedia()
{
    if (!canImportMedia() || !m_model.m_open->selectedEntry || !m_model.m_root) {
        // Clearing here keeps the previous entry's files from staying listed.
        setEntryMedia({});
        return;
    }
    const QString folder = MediaLibrary::folder(*m_model.m_open->selectedEntry);
    std::vector<MediaItem> items;
    for (const QString &name : siteFiles(folder)) {
        if (name.startsWith(u'.'))
            continue;
        const qsizetype dot = name.lastIndexOf(u'.');
        // "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz". A name without a dot gives an empty
        // extension, which is not in the set, so such a file is listed.
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
        if (nonMediaExtensions().contains(extension))
            continue;
        const QString path = folder.isEmpty() ? name : folder + u'/' + name;
        const QString location = QDir(*m_model.m_root).filePath(path);
        const QFileInfo info(location);
        // Folders are dropped here, as are links whose target is gone.
        if (!info.exists() || info.isDir())
            continue;
        items.push_back({path, location, std::nullopt});
    }
    setEntryMedia(std::move(items));
}

std::vector<MediaItem> SiteMedia::publicMediaUsed() const
{
    std::vector<MediaItem> items;
    if (!m_model.m_root || !m_model.m_open->selectedEntry || m_model.splitEntryPath(*m_model.m_open->selectedEntry).id)
        return items;
    QStringList references;
    for (const MarkdownLink &link : MarkdownLinks::extract(m_model.m_open->session->body))
        references << link.target;
    // The body's targets come first, so for a file named in both places the item carries the
    // body's spelling.
    JSONStrings::append(m_model.m_open->session->draft, references);
    const QString base = siteBase();
    QSet<QString> met;
    for (const QString &reference : references) {
        const std::optional<QString> path = PublicFiles::sitePath(reference, base, nonMediaExtensions());
        if (!path || met.contains(*path))
            continue;
        // Marked before the file is looked up, so a missing file is looked up once however often
        // it is referred to.
        met.insert(*path);
        if (const std::optional<QString> location = mediaURL(*path))
            items.push_back({*path, *location, reference});
    }
    return items;
}

// Gives a file system path, not a URL. Existence is the sole test on the disk, so a folder passes
// too, and an empty path gives the root.
std::optional<QString> SiteMedia::mediaURL(const QString &path) const
{
    if (!m_model.m_root || (!path.isEmpty() && !SiteFiles::isConfinedRelative(path)))
        return std::nullopt;
    const QString location = QDir(*m_model.m_root).filePath(path);
    const QFileInfo info(location);
    if (!info.exists())
        return std::nullopt;
    return location;
}

std::optional<QString> SiteMedia::mediaReference(const QString &mediaPath) const
{
    if (!m_model.m_open->selectedEntry || m_model.splitEntryPath(*m_model.m_open->selectedEntry).id)
        return std::nullopt;
    return MediaLibrary::reference(mediaPath, *m_model.m_open->selectedEntry, siteBase());
}

QStringList SiteMedia::mediaSearchFields(const QString &path) const
{
    QStringList fields{path};
    if (const auto alts = m_model.m_open->mediaAlts.find(path); alts != m_model.m_open->mediaAlts.end())
        fields << alts->second;
    if (const auto users = m_model.m_open->mediaUsage.find(path); users != m_model.m_open->mediaUsage.end()) {
        for (const QString &entry : users->second) {
            const auto title = m_model.m_open->mediaEntryTitles.find(entry);
            // A using entry without a known title is searchable by its path instead.
            fields << (title != m_model.m_open->mediaEntryTitles.end() ? title->second : entry);
        }
    }
    return fields;
}

QString SiteMedia::mediaUploadFolder(const QString &open) const
{
    // Without a root both inputs fall back, to false and to no configured folder, and uploadFolder
    // decides from the open folder alone.
    const bool hasSrcAssets = m_model.m_root && QFileInfo::exists(QDir(*m_model.m_root).filePath(QStringLiteral("src/assets")));
    const std::optional<QString> configured =
        m_model.m_root ? MediaLibrary::importFolder(m_model.m_projectConfig.media, *m_model.m_root) : std::nullopt;
    return MediaLibrary::uploadFolder(open, configured, hasSrcAssets);
}

std::optional<QString> SiteMedia::mediaFile(const QString &value) const
{
    if (!m_model.m_open->selectedEntry || m_model.isDataEntry())
        return std::nullopt;
    const std::optional<QString> relative = RelativeFiles::relativePath(value);
    if (!relative)
        return std::nullopt;
    // The value is resolved against the entry's own path, so the same text can lead to different
    // files from different entries.
    const std::optional<QString> path = RelativeFiles::resolve(*relative, *m_model.m_open->selectedEntry);
    if (!path || !m_model.siteFileExists(*path))
        return std::nullopt;
    // Shown from inside the site only, also where a link leads elsewhere.
    if (!SiteFiles::resolveInside(*m_model.root(), *path))
        return std::nullopt;
    return m_model.fileURL(*path);
}

// Paths the entry refers to, whether or not a file exists there. Links to other documents can be
// among them, so compare the set with known media files. Repeated references collapse into one
// path.
QSet<QString> SiteMedia::usedMediaPaths() const
{
    QSet<QString> used;
    if (!m_model.m_open->selectedEntry)
        return used;
    QStringList candidates;
    for (const MarkdownLink &link : MarkdownLinks::extract(m_model.m_open->session->body))
        candidates << link.target;
    JSONStrings::append(m_model.m_open->session->draft, candidates);
    // Resolved from the entry's file (a data entry's data file).
    const QString from = SiteModel::splitEntryPath(*m_model.m_open->selectedEntry).file;
    for (const QString &candidate : candidates) {
        const std::optional<QString> relative = RelativeFiles::relativePath(candidate);
        if (!relative)
            continue;
        if (const std::optional<QString> resolved = RelativeFiles::resolve(*relative, from))
            used.insert(*resolved);
    }
    return used;
}

} // namespace Ravelsund
