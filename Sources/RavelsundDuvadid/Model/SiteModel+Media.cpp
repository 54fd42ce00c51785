#include "Model/SiteModel.h"

#include "SiteStructure/MarkdownLinks.h"
#include "Foundation/SiteFiles.h"
#include "Media/MediaLibrary.h"
#include "SiteStructure/SiteRoutes.h"
#include "Sync/PublicFiles.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace Ravelsund {

const QSet<QString> &SiteModel::nonMediaExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("md"),   QStringLiteral("mdx"),  QStringLiteral("markdown"), QStringLiteral("mdoc"),
        QStringLiteral("json"), QStringLiteral("jsonc"), QStringLiteral("json5"),   QStringLiteral("yaml"),
        QStringLiteral("yml"),  QStringLiteral("toml"), QStringLiteral("csv"),      QStringLiteral("ts"),
        QStringLiteral("js"),   QStringLiteral("mjs"),  QStringLiteral("astro"),
    };
    return extensions;
}

bool SiteModel::canImportMedia() const
{
    if (!m_open->selectedEntry)
        return false;
    using Kind = SidebarItem::Kind;
    if (!m_open->sidebarSelection || (m_open->sidebarSelection->kind != Kind::Collection && m_open->sidebarSelection->kind != Kind::Folder))
        return false;
    return !splitEntryPath(*m_open->selectedEntry).id && !isTrash() && !isTOMLEntry();
}

QString SiteModel::siteBase() const
{
    return m_routes ? m_routes->settings().base : QString();
}

void SiteModel::refreshEntryMedia()
{
    if (!canImportMedia() || !m_open->selectedEntry || !m_root) {
        setEntryMedia({});
        return;
    }
    const QString folder = MediaLibrary::folder(*m_open->selectedEntry);
    std::vector<MediaItem> items;
    for (const QString &name : siteFiles(folder)) {
        if (name.startsWith(u'.'))
            continue;
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
        if (nonMediaExtensions().contains(extension))
            continue;
        const QString path = folder.isEmpty() ? name : folder + u'/' + name;
        const QString location = QDir(*m_root).filePath(path);
        const QFileInfo info(location);
        if (!info.exists() || info.isDir())
            continue;
        items.push_back({path, location, std::nullopt});
    }
    setEntryMedia(std::move(items));
}

namespace {

void collectTexts(const JSONValue &value, QStringList &into)
{
    if (value.isString()) {
        into << value.stringValue().value_or(QString());
    } else if (const JSONValue::Array *array = value.arrayValue()) {
        for (const JSONValue &item : *array)
            collectTexts(item, into);
    } else if (const JSONValue::Object *object = value.objectValue()) {
        for (const auto &[key, item] : *object)
            collectTexts(item, into);
    }
}

} // namespace

std::vector<MediaItem> SiteModel::publicMediaUsed() const
{
    std::vector<MediaItem> items;
    if (!m_root || !m_open->selectedEntry || splitEntryPath(*m_open->selectedEntry).id)
        return items;
    QStringList references;
    for (const MarkdownLink &link : MarkdownLinks::extract(m_open->session->body))
        references << link.target;
    collectTexts(JSONValue(m_open->session->draft), references);
    const QString base = siteBase();
    QSet<QString> met;
    for (const QString &reference : references) {
        const std::optional<QString> path = PublicFiles::sitePath(reference, base, nonMediaExtensions());
        if (!path || met.contains(*path))
            continue;
        met.insert(*path);
        if (const std::optional<QString> location = mediaURL(*path))
            items.push_back({*path, *location, reference});
    }
    return items;
}

std::optional<QString> SiteModel::mediaURL(const QString &path) const
{
    if (!m_root || (!path.isEmpty() && !SiteFiles::isConfinedRelative(path)))
        return std::nullopt;
    const QString location = QDir(*m_root).filePath(path);
    const QFileInfo info(location);
    if (!info.exists())
        return std::nullopt;
    return location;
}

std::optional<QString> SiteModel::mediaReference(const QString &mediaPath) const
{
    if (!m_open->selectedEntry || splitEntryPath(*m_open->selectedEntry).id)
        return std::nullopt;
    return MediaLibrary::reference(mediaPath, *m_open->selectedEntry, siteBase());
}

QStringList SiteModel::mediaSearchFields(const QString &path) const
{
    QStringList fields{path};
    if (const auto alts = m_open->mediaAlts.find(path); alts != m_open->mediaAlts.end())
        fields << alts->second;
    if (const auto users = m_open->mediaUsage.find(path); users != m_open->mediaUsage.end()) {
        for (const QString &entry : users->second) {
            const auto title = m_open->mediaEntryTitles.find(entry);
            fields << (title != m_open->mediaEntryTitles.end() ? title->second : entry);
        }
    }
    return fields;
}

QString SiteModel::mediaUploadFolder(const QString &open) const
{
    const bool hasSrcAssets = m_root && QFileInfo::exists(QDir(*m_root).filePath(QStringLiteral("src/assets")));
    const std::optional<QString> configured =
        m_root ? MediaLibrary::importFolder(m_projectConfig.media, *m_root) : std::nullopt;
    return MediaLibrary::uploadFolder(open, configured, hasSrcAssets);
}

} // namespace Ravelsund
