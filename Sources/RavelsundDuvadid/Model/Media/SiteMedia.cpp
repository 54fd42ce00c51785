/*
 * Answers the media views' questions about the open site and its selected entry by reading the
 * model afresh on each call. Values live in the model's OpenSite, not here, so the getters hand
 * out references into it and the setters go through writeEqual with the signal that belongs to the
 * value. Methods about the selected entry combine its path with the session's body and draft, then
 * turn the references found there into site paths. Before a site path is looked up on disk it is
 * checked to stay inside the site folder.
 */
#include "Model/Media/SiteMedia.h"
#include "Model/Media/MediaItem.h"
#include "EntryDocuments/EntryPath.h"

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

SiteMedia::SiteMedia(SiteModel &model)
    : SitePart(model)
{
}

SiteMedia::~SiteMedia() = default;

// The reference points into the open site's state, so copy the value if it has to outlive a site
// change or the next setMediaFiles.
const SiteMedia::MediaFiles &SiteMedia::mediaFiles() const
{
    return m_model.openSite().mediaFiles;
}

const SiteMedia::MediaTable &SiteMedia::mediaUsage() const
{
    return m_model.openSite().mediaUsage;
}

const SiteMedia::MediaTable &SiteMedia::mediaAlts() const
{
    return m_model.openSite().mediaAlts;
}

const std::map<QString, QString> &SiteMedia::mediaEntryTitles() const
{
    return m_model.openSite().mediaEntryTitles;
}

const std::optional<QString> &SiteMedia::selectedMedia() const
{
    return m_model.openSite().selectedMedia;
}

const std::vector<MediaItem> &SiteMedia::entryMedia() const
{
    return m_model.openSite().entryMedia;
}

// The slot and its signal must match: this pairing is what tells listeners which value to read
// again.
void SiteMedia::setMediaFiles(MediaFiles value)
{
    writeEqual(m_model.openSite().mediaFiles, std::move(value), &SiteMedia::mediaFilesChanged);
}

void SiteMedia::setMediaUsage(MediaTable value)
{
    writeEqual(m_model.openSite().mediaUsage, std::move(value), &SiteMedia::mediaUsageChanged);
}

void SiteMedia::setMediaAlts(MediaTable value)
{
    writeEqual(m_model.openSite().mediaAlts, std::move(value), &SiteMedia::mediaAltsChanged);
}

void SiteMedia::setMediaEntryTitles(std::map<QString, QString> value)
{
    writeEqual(m_model.openSite().mediaEntryTitles, std::move(value), &SiteMedia::mediaEntryTitlesChanged);
}

void SiteMedia::setSelectedMedia(std::optional<QString> value)
{
    writeEqual(m_model.openSite().selectedMedia, std::move(value), &SiteMedia::selectedMediaChanged);
}

void SiteMedia::setEntryMedia(std::vector<MediaItem> value)
{
    writeEqual(m_model.openSite().entryMedia, std::move(value), &SiteMedia::entryMediaChanged);
}


// Built once and shared by refreshEntryMedia and publicMediaUsed. The lookup is case-sensitive and
// without the dot, so lower-case an extension first.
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
    if (!m_model.openSite().selectedEntry)
        return false;
    using Kind = SidebarItem::Kind;
    // The sidebar selection is optional, so its presence is tested before its kind is read.
    if (!m_model.openSite().sidebarSelection || (m_model.openSite().sidebarSelection->kind != Kind::Collection && m_model.openSite().sidebarSelection->kind != Kind::Folder))
        return false;
    return !EntryPath::split(*m_model.openSite().selectedEntry).id && !m_model.isTrash() && !m_model.isTOMLEntry();
}

// One base serves both directions, reading addresses in publicMediaUsed and writing them in
// mediaReference, so the two agree. It is empty when there are no shared routes.
QString SiteMedia::siteBase() const
{
    return m_model.sharedRoutes() ? m_model.routes()->settings().base : QString();
}

QStringList SiteMedia::siteFiles(const QString &folder) const
{
    // The empty folder means the site's top and skips the confinement check; any other folder must
    // pass it before the disk is read.
    if (!m_model.root() || (!folder.isEmpty() && !SiteFiles::isConfinedRelative(folder)))
        return {};
    // Folders and hidden names are included here, so callers filter out what they do not want.
    return QDir(QDir(*m_model.root()).filePath(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

void SiteMedia::refreshEntryMedia()
{
    // Clearing the list keeps the files of a previously selected entry from staying on show.
    if (!canImportMedia() || !m_model.openSite().selectedEntry || !m_model.root()) {
        setEntryMedia({});
        return;
    }
    const QString folder = MediaLibrary::folder(*m_model.openSite().selectedEntry);
    std::vector<MediaItem> items;
    for (const QString &name : siteFiles(folder)) {
        if (name.startsWith(u'.'))
            continue;
        // Only the last dot counts: "Foto.JPG" gives "jpg", while a name without a dot gives an
        // empty extension, which is not in the set, so the file stays listed.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
        if (nonMediaExtensions().contains(extension))
            continue;
        // The separator is left out at the top of the site, so "a.png" does not become "/a.png",
        // which would no longer be a relative site path.
        const QString path = folder.isEmpty() ? name : folder + u'/' + name;
        const QString location = QDir(*m_model.root()).filePath(path);
        const QFileInfo info(location);
        if (!info.exists() || info.isDir())
            continue;
        // No address is stored, because these files were found by listing the folder and not
        // through a reference.
        items.push_back({path, location, std::nullopt});
    }
    setEntryMedia(std::move(items));
}

// Gathers link targets from the body first and strings from the draft after them, which fixes the
// order of the result.
std::vector<MediaItem> SiteMedia::publicMediaUsed() const
{
    std::vector<MediaItem> items;
    if (!m_model.root() || !m_model.openSite().selectedEntry || EntryPath::split(*m_model.openSite().selectedEntry).id)
        return items;
    QStringList references;
    for (const MarkdownLink &link : MarkdownLinks::extract(m_model.openSite().session->body))
        references << link.target;
    JSONStrings::append(m_model.openSite().session->draft, references);
    const QString base = siteBase();
    QSet<QString> met;
    for (const QString &reference : references) {
        const std::optional<QString> path = PublicFiles::sitePath(reference, base, nonMediaExtensions());
        if (!path || met.contains(*path))
            continue;
        // Marked before the disk lookup, so a missing file is looked up only once. If two
        // spellings lead to the same path, one item results and carries the first spelling.
        met.insert(*path);
        if (const std::optional<QString> location = mediaURL(*path))
            items.push_back({*path, *location, reference});
    }
    return items;
}

// Folders count as existing too, and an empty path gives the site folder itself; callers that need
// a file must check for that.
std::optional<QString> SiteMedia::mediaURL(const QString &path) const
{
    if (!m_model.root() || (!path.isEmpty() && !SiteFiles::isConfinedRelative(path)))
        return std::nullopt;
    const QString location = QDir(*m_model.root()).filePath(path);
    const QFileInfo info(location);
    if (!info.exists())
        return std::nullopt;
    return location;
}

std::optional<QString> SiteMedia::mediaReference(const QString &mediaPath) const
{
    if (!m_model.openSite().selectedEntry || EntryPath::split(*m_model.openSite().selectedEntry).id)
        return std::nullopt;
    return MediaLibrary::reference(mediaPath, *m_model.openSite().selectedEntry, siteBase());
}

// For "a.png" with the text "Hafen", used by "x.md" titled "Reise" and by untitled "y.md", the
// fields are "a.png", "Hafen", "Reise", "y.md". Lookups use find, so a missing key adds nothing to
// the tables.
QStringList SiteMedia::mediaSearchFields(const QString &path) const
{
    QStringList fields{path};
    if (const auto alts = m_model.openSite().mediaAlts.find(path); alts != m_model.openSite().mediaAlts.end())
        fields << alts->second;
    if (const auto users = m_model.openSite().mediaUsage.find(path); users != m_model.openSite().mediaUsage.end()) {
        for (const QString &entry : users->second) {
            const auto title = m_model.openSite().mediaEntryTitles.find(entry);
            fields << (title != m_model.openSite().mediaEntryTitles.end() ? title->second : entry);
        }
    }
    return fields;
}

QString SiteMedia::mediaUploadFolder(const QString &open) const
{
    // Looked up on each call, so a folder created while the site is open counts from the next
    // upload on.
    const bool hasSrcAssets = m_model.root() && QFileInfo::exists(QDir(*m_model.root()).filePath(QStringLiteral("src/assets")));
    const std::optional<QString> configured =
        m_model.root() ? MediaLibrary::importFolder(m_model.projectConfig().media, *m_model.root()) : std::nullopt;
    return MediaLibrary::uploadFolder(open, configured, hasSrcAssets);
}

std::optional<QString> SiteMedia::mediaFile(const QString &value) const
{
    if (!m_model.openSite().selectedEntry || m_model.isDataEntry())
        return std::nullopt;
    const std::optional<QString> relative = RelativeFiles::relativePath(value);
    if (!relative)
        return std::nullopt;
    // The link is resolved against the selected entry first, since the existence check below needs
    // a site path.
    const std::optional<QString> path = RelativeFiles::resolve(*relative, *m_model.openSite().selectedEntry);
    if (!path || !m_model.siteFileExists(*path))
        return std::nullopt;
    // Shown from inside the site only, also where a link leads elsewhere.
    if (!SiteFiles::resolveInside(*m_model.root(), *path))
        return std::nullopt;
    return m_model.fileURL(*path);
}

QSet<QString> SiteMedia::usedMediaPaths() const
{
    QSet<QString> used;
    if (!m_model.openSite().selectedEntry)
        return used;
    QStringList candidates;
    for (const MarkdownLink &link : MarkdownLinks::extract(m_model.openSite().session->body))
        candidates << link.target;
    // Any string of the draft may land here, also plain text; the loop drops those that do not
    // read as a relative path.
    JSONStrings::append(m_model.openSite().session->draft, candidates);
    // Resolved from the entry's file (a data entry's data file).
    const QString from = EntryPath::split(*m_model.openSite().selectedEntry).file;
    for (const QString &candidate : candidates) {
        const std::optional<QString> relative = RelativeFiles::relativePath(candidate);
        if (!relative)
            continue;
        // The disk is not consulted, so the set can name files that do not exist. Repeated
        // references fold into one path.
        if (const std::optional<QString> resolved = RelativeFiles::resolve(*relative, from))
            used.insert(*resolved);
    }
    return used;
}

} // namespace Ravelsund
