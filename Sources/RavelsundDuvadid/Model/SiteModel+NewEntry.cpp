#include "Model/SiteModel.h"
#include "Model/MenuLinks.h"

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/Error.h"
#include "Foundation/SiteFiles.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace Ravelsund {

namespace {

QString describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

} // namespace

bool SiteModel::hasURLPattern(const QString &collection) const
{
    const auto found = m_projectConfig.collections.find(collection);
    return found != m_projectConfig.collections.end() && found->second.url.has_value();
}

bool SiteModel::slugInUse(const QString &slug, const QString &collection) const
{
    const auto list = m_entries->find(collection);
    if (list == m_entries->end())
        return false;
    static const QRegularExpression datePrefix(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-.+$"));
    for (const EntryRef &entry : list->second) {
        if (entry.slug == slug)
            return true;
        const QString file = splitEntryPath(entry.relativePath).file;
        const QFileInfo info(file);
        const QString fileName = info.fileName();
        const qsizetype dot = fileName.lastIndexOf(u'.');
        QString name = dot < 0 ? fileName : fileName.left(dot);
        if (name == u"index")
            name = QFileInfo(info.path()).fileName();
        if (datePrefix.match(name).hasMatch())
            name = name.mid(11);
        if (name == slug)
            return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> SiteModel::dateSample(QString collection, CollectionSchema schema)
{
    const auto list = m_entries->find(collection);
    if (!m_engine || list == m_entries->end() || list->second.empty())
        co_return std::nullopt;
    const EntryRef first = list->second.front();
    std::optional<QString> field;
    for (const Field &each : schema.fields) {
        if (each.kind.tag() == FieldKind::Tag::Date) {
            field = each.name;
            break;
        }
    }
    if (!field)
        co_return std::nullopt;
    const std::optional<QString> text = SiteFiles::readUtf8(fileURL(first.relativePath));
    if (!text)
        throw Error(tr("%1 lässt sich nicht als UTF-8-Text lesen").arg(first.relativePath));
    const JSONValue data = co_await readEntry(*text, first.relativePath);
    if (const JSONValue *value = data.find(*field))
        co_return value->stringValue();
    co_return std::nullopt;
}

std::optional<SiteModel::ServingPage> SiteModel::pageServingNewEntry(const QString &collection, const QString &path,
                                                                     const JSONValue::Object &data) const
{
    if (!m_routes || source(collection).loader.kind != CollectionSource::Loader::Kind::Glob)
        return std::nullopt;
    const QString id = AstroID::glob(path, data);
    const std::optional<QString> url = m_routes->url(SiteRoutes::Entry{collection, id, data});
    if (!url)
        return std::nullopt;
    const std::optional<QString> page = m_routes->pageFile(*url);
    if (!page)
        return std::nullopt;
    return ServingPage{*url, *page};
}

QCoro::Task<> SiteModel::createEntry(QString collection, QString title, QString slug, QString path,
                                     std::optional<MenuPlace> menu)
{
    if (hasChanges()) {
        co_await save();
        if (hasChanges())
            co_return;
    }
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    if (!engine || !m_root)
        co_return;
    std::optional<CollectionSchema> schema;
    for (const CollectionSchema &candidate : *m_schemas) {
        if (candidate.name == collection) {
            schema = candidate;
            break;
        }
    }
    if (!schema)
        co_return;

    // The path comes from a typed title: it must name a file inside the
    // collection's folder.
    if (!EntryTemplate::isSafePath(path)) {
        setErrorMessage(tr("„%1“ taugt nicht als Pfad eines Eintrags: Er muss im Ordner der Collection bleiben und "
                           "darf keine leeren Teile, „.“, „..“ oder „#“ enthalten.")
                            .arg(QString(path).replace(QChar(0), u'?')));
        co_return;
    }
    const CollectionSource src = source(collection);
    if (!src.matches(path)) {
        const QString patterns = src.patterns ? src.patterns->join(QStringLiteral(", ")) : tr("direkt im Ordner");
        setErrorMessage(tr("„%1“ würde die Website nicht anzeigen: Die Collection liest nur Dateien nach dem Muster %2.")
                            .arg(path, patterns));
        co_return;
    }
    const QString sitePath = src.base + u'/' + path;
    QString absolute;
    try {
        absolute = SiteFiles::writeTarget(m_root.value_or(QString()), sitePath);
    } catch (const std::exception &error) {
        setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    if (QFileInfo::exists(absolute) || QFileInfo(absolute).isSymLink()) {
        setErrorMessage(tr("Unter %1 gibt es schon einen Eintrag. Bitte einen anderen Titel oder Kurznamen wählen.")
                            .arg(sitePath));
        co_return;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<QString> sample;
    try {
        sample = co_await dateSample(collection, *schema);
    } catch (const std::exception &error) {
        setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    const ScriptEngine::Pairs values = EntryTemplate::initialValues(*schema, title, slug, now, sample);
    JSONValue::Object data;
    for (const auto &[key, value] : values)
        data.emplace(key, value); // the first value of a key wins

    if (const std::optional<ServingPage> page = pageServingNewEntry(collection, path, data)) {
        setErrorMessage(tr("„%1“ würde die Website nicht anzeigen: Die Adresse %2 bedient schon %3. Astro baut dann "
                           "diese Seite, nicht den Eintrag. Bitte einen anderen Namen wählen.")
                            .arg(path, page->url, page->pageFile));
        co_return;
    }

    QString text;
    try {
        if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(path)) {
            std::optional<QString> example;
            const auto list = m_entries->find(collection);
            if (list != m_entries->end() && !list->second.empty())
                example = SiteFiles::readUtf8(fileURL(list->second.front().relativePath));
            text = co_await engine->newDocumentText(values, *format, example, schema->raw);
        } else {
            text = co_await engine->newEntryText(values, schema->raw);
        }
        // A file made under the path meanwhile (by another window or
        // program) is never replaced: the file is only created new.
        if (!SiteFiles::createInside(m_root.value_or(QString()), sitePath, text.toUtf8())) {
            setErrorMessage(tr("Unter %1 gibt es schon einen Eintrag. Bitte einen anderen Titel oder Kurznamen wählen.")
                                .arg(sitePath));
            co_return;
        }
    } catch (const std::exception &error) {
        setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    noteOwnWrites({sitePath});

    try {
        co_await reloadAfterChange();
    } catch (const std::exception &error) {
        setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    reveal(sitePath);

    const bool draft = data.count(QStringLiteral("draft")) > 0;
    const QString created = draft ? tr("Neu angelegt als Entwurf: ") + sitePath : tr("Neu angelegt: ") + sitePath;
    setStatus(created);

    if (!menu)
        co_return;
    const QString id = AstroID::glob(path, data);
    const std::optional<QString> url = m_routes ? m_routes->urlOfEntry(collection, id) : std::nullopt;
    if (!url) {
        setErrorMessage(tr("Angelegt, aber nicht ins Menü aufgenommen: Für „%1“ fehlt das URL-Muster in .ravelsund.json.")
                            .arg(collection));
        co_return;
    }
    co_await m_menuLinks->addToMenu(title, *url, *menu);
    // The menu addition's own status follows; one that did nothing leaves none.
    if (m_status != created)
        setStatus(created + QStringLiteral(" · ") + m_status);
}

} // namespace Ravelsund
