#include "Model/SiteModel.h"
#include "EntryDocuments/EntryPath.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/OpenSite.h"

#include "Model/Lists/EntryListing.h"

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/EntryFolderPath.h"
#include "SiteStructure/AstroID.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <set>

namespace Ravelsund {

namespace {

QString readFileText(const QString &path, const QString &absolute)
{
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QCoreApplication::translate("Ravelsund::SiteModel", "%1 lässt sich nicht lesen: %2").arg(path, file.errorString()));
    const std::optional<QString> text = SiteFiles::decodeUtf8(file.readAll());
    if (!text)
        throw FileError(QCoreApplication::translate("Ravelsund::SiteModel", "%1 ist kein gültiger UTF-8-Text").arg(path));
    return *text;
}

} // namespace

CollectionSource SiteModel::source(const QString &collection) const
{
    const auto found = m_open->sources.find(collection);
    if (found != m_open->sources.end())
        return found->second;
    return CollectionSource(QStringLiteral("src/content/") + collection, std::nullopt, true);
}

std::optional<QString> SiteModel::outsideReason(const QString &collection) const
{
    if (!m_root)
        return std::nullopt;
    const CollectionSource src = source(collection);
    QString path;
    switch (src.loader.kind) {
    case CollectionSource::Loader::Kind::Glob:
        path = src.base;
        break;
    case CollectionSource::Loader::Kind::File:
        path = src.loader.text;
        break;
    case CollectionSource::Loader::Kind::Other:
        return std::nullopt;
    }
    // By its text, or through a link that leads out of the site.
    const bool outside = !SiteFiles::isConfinedRelative(path)
        || (QFileInfo::exists(QDir(*m_root).filePath(path)) && !SiteFiles::resolveInside(*m_root, path));
    if (!outside)
        return std::nullopt;
    return tr("Die Einträge liegen in %1, außerhalb des Website-Ordners. Damit die App nichts außerhalb der "
              "Website liest oder schreibt, bleibt die Collection gesperrt.")
        .arg(path);
}

QString SiteModel::pathInCollection(const EntryRef &entry) const
{
    const QString base = source(entry.collection).base;
    if (!base.isEmpty() && entry.relativePath.startsWith(base + u'/'))
        return entry.relativePath.mid(base.size() + 1);
    return entry.relativePath;
}

QCoro::Task<JSONValue> SiteModel::readEntry(QString text, QString path)
{
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    if (!engine)
        co_return JSONValue(JSONValue::Object());
    if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(path))
        co_return JSONValue(co_await engine->readDocument(text, *format));
    co_return co_await engine->data(text);
}

QString SiteModel::fileURL(const QString &path) const
{
    const QString file = EntryPath::split(path).file;
    if (m_workRoot) {
        const QString copy = QDir(*m_workRoot).filePath(file);
        if (QFileInfo::exists(copy))
            return copy;
    }
    return QDir(m_root.value_or(QString())).filePath(file);
}

bool SiteModel::isChanged(const QString &path) const
{
    if (m_mode != SiteMode::Git)
        return false;
    return m_git->unpublished().contains(EntryPath::split(path).file);
}

bool SiteModel::siteFileExists(const QString &path) const
{
    return m_root && QFileInfo::exists(QDir(*m_root).filePath(path));
}

bool SiteModel::isDocumentEntry() const
{
    if (!m_open->selectedEntry || EntryPath::split(*m_open->selectedEntry).id)
        return false;
    return DataFile::formatOfPath(*m_open->selectedEntry).has_value();
}

std::optional<QString> SiteModel::astroID(const EntryRef &entry) const
{
    if (const std::optional<QString> id = EntryPath::split(entry.relativePath).id)
        return id;
    const QString base = source(entry.collection).base;
    if (!entry.relativePath.startsWith(base + u'/'))
        return std::nullopt;
    std::map<QString, JSONValue> data;
    if (entry.slug)
        data.emplace(QStringLiteral("slug"), JSONValue(*entry.slug));
    return AstroID::glob(entry.relativePath.mid(base.size() + 1), data);
}

QStringList SiteModel::folders(const QString &collection) const
{
    const auto list = m_open->entries->find(collection);
    if (list == m_open->entries->end())
        return {};
    const bool glob = source(collection).loader.kind == CollectionSource::Loader::Kind::Glob;
    std::set<QString> found;
    for (const EntryRef &entry : list->second) {
        if (!glob)
            continue;
        const QString folder = EntryFolderPath::folder(pathInCollection(entry), entry.relativePath);
        const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
        for (qsizetype n = 1; n <= parts.size(); ++n)
            found.insert(parts.mid(0, n).join(u'/'));
    }
    QStringList result(found.begin(), found.end());
    std::stable_sort(result.begin(), result.end(), TextOrder::localizedStandardLess);
    return result;
}

EntryFolder SiteModel::tree(const QString &collection) const
{
    const auto list = m_open->entries->find(collection);
    if (list == m_open->entries->end())
        return EntryFolder{};
    const bool glob = source(collection).loader.kind == CollectionSource::Loader::Kind::Glob;
    std::map<QString, std::vector<EntryRef>> entriesIn;
    std::map<QString, QStringList> childrenOf;
    for (const EntryRef &entry : list->second) {
        const QString folder = glob ? EntryFolderPath::folder(pathInCollection(entry), entry.relativePath) : QString();
        entriesIn[folder].push_back(entry);
        QString current = folder;
        while (!current.isEmpty()) {
            const qsizetype slash = current.lastIndexOf(u'/');
            const QString parent = slash < 0 ? QString() : current.left(slash);
            QStringList &children = childrenOf[parent];
            if (children.contains(current))
                break;
            children << current;
            current = parent;
        }
    }
    std::function<EntryFolder(const QString &)> build = [&](const QString &path) {
        EntryFolder folder;
        folder.path = path;
        QStringList children = childrenOf[path];
        std::stable_sort(children.begin(), children.end(), TextOrder::localizedStandardLess);
        for (const QString &child : children)
            folder.folders.push_back(build(child));
        folder.entries = entriesIn[path];
        return folder;
    };
    return build(QString());
}

QString SiteModel::titleOf(const JSONValue &data, const QString &fallback) const
{
    static const QStringList languages = QLocale::system().uiLanguages();
    return data.displayTitle(languages).value_or(fallback);
}

EntryRef SiteModel::makeRef(const QString &collection, const QString &path, const JSONValue &data,
                            const QString &fallbackTitle) const
{
    return EntryListing::ref(collection, path, data, fallbackTitle, isChanged(path));
}

QCoro::Task<std::vector<SiteModel::DataEntry>> SiteModel::dataEntries(QString collection, QString file)
{
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    const std::optional<DataFile::Format> format = DataFile::formatOfPath(file);
    if (!engine || !format || !m_root)
        co_return {};
    // The data file must lie inside the site (links included).
    if (!SiteFiles::isConfinedRelative(file))
        co_return {};
    const QString absolute = fileURL(file);
    if (!QFileInfo(absolute).isFile())
        co_return {};
    if (!m_workRoot || !absolute.startsWith(*m_workRoot)) {
        if (!SiteFiles::resolveInside(*m_root, file))
            co_return {};
    }
    const QString text = readFileText(file, absolute);
    const DataFile parsed = co_await engine->dataFile(text, *format);
    std::vector<DataEntry> result;
    result.reserve(parsed.entries.size());
    const bool changed = isChanged(file);
    for (const DataFile::Entry &entry : parsed.entries) {
        EntryRef ref;
        ref.collection = collection;
        ref.relativePath = file + u'#' + entry.id;
        ref.title = titleOf(entry.data, entry.id);
        ref.changed = changed;
        result.push_back({std::move(ref), entry});
    }
    co_return result;
}

} // namespace Ravelsund
