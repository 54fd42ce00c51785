#include "Sync/PublishCheck.h"

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/RelativeFiles.h"
#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/ScriptResult.h"
#include "EntryDocuments/ValidationResult.h"
#include "Foundation/CancellationError.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Git/GitTree.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/ContentConfig.h"

#include <QCoreApplication>
#include <algorithm>
#include <git2.h>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PublishCheck", text);
}

QString unreadable(DataFile::Format format)
{
    return tr("Datei lässt sich nicht lesen (kein gültiges %1)").arg(toString(format).toUpper());
}

// Paths compared as text under canonical equivalence: a name the file system
// gave with a decomposed umlaut is the same as its precomposed form.
QString canonical(const QString &path)
{
    return path.normalized(QString::NormalizationForm_C);
}

// One run of the check over one commit.
class Check
{
public:
    Check(const GitTree &site, const QSet<QString> &changed, ScriptEngine &engine) : m_site(site), m_engine(engine)
    {
        for (const QString &path : changed) {
            m_changed.insert(canonical(path));
            if (!exists(path))
                m_removed.insert(canonical(path));
        }
    }

    void collection(const CollectionSchema &schema, const CollectionSource &source)
    {
        switch (source.loader.kind) {
        case CollectionSource::Loader::Kind::Other:
            return;
        case CollectionSource::Loader::Kind::File:
            dataFileCollection(schema, source.loader.text);
            return;
        case CollectionSource::Loader::Kind::Glob:
            entryCollection(schema, source);
            return;
        }
    }

    std::vector<PublishProblem> problems;

private:
    bool isChanged(const QString &path) const { return m_changed.contains(canonical(path)); }

    // A file or a folder at this site path in the commit.
    bool exists(const QString &path) const { return m_site.entry(path).has_value(); }

    // The file's text when it is a plain file that reads as UTF-8.
    std::optional<QString> text(const QString &path, unsigned int mode) const
    {
        if (mode != GIT_FILEMODE_BLOB && mode != GIT_FILEMODE_BLOB_EXECUTABLE)
            return std::nullopt;
        const std::optional<QByteArray> bytes = m_site.bytes(path);
        return bytes ? SiteFiles::decodeUtf8(*bytes) : std::nullopt;
    }

    // A script call. A failure of the call is its file's or entry's own
    // (none); a cancelled engine ends the whole check.
    std::optional<JSONValue> call(const QString &name, const JSONValue::Array &arguments)
    {
        try {
            return m_engine.callBlocking(name, arguments);
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            return std::nullopt;
        }
    }

    void add(const QString &file, std::optional<QString> entry, QString message)
    {
        problems.push_back(PublishProblem{file, std::move(entry), std::move(message), std::nullopt});
    }

    void validate(const CollectionSchema &schema, const JSONValue &data, const QString &file,
                  const std::optional<QString> &entry)
    {
        const std::optional<JSONValue> result = call(QStringLiteral("validate"), {schema.raw, data});
        if (!result)
            return;
        ValidationResult validation;
        try {
            validation = ValidationResult::fromJSON(*result);
        } catch (...) {
            return;
        }
        for (const ValidationIssue &issue : validation.errors)
            add(file, entry, issue.locatedMessage());
    }

    void dataFileCollection(const CollectionSchema &schema, const QString &path)
    {
        if (!isChanged(path))
            return;
        const std::optional<GitTree::Entry> entry = m_site.entry(path);
        if (!entry)
            return;
        const std::optional<DataFile::Format> format = DataFile::formatOfPath(path);
        if (!format)
            return;
        const std::optional<QString> content = text(path, entry->mode);
        if (!content)
            return;
        std::optional<DataFile> file;
        if (const std::optional<JSONValue> result = call(QStringLiteral("dataFile"), {*content, toString(*format)})) {
            try {
                file = DataFile::fromJSON(*result);
            } catch (...) {
            }
        }
        if (!file) {
            add(path, std::nullopt, unreadable(*format));
            return;
        }
        for (const DataFile::Entry &item : file->entries)
            validate(schema, item.data, path, item.id);
    }

    void entryCollection(const CollectionSchema &schema, const CollectionSource &source)
    {
        const QString folder = source.base + u'/';
        std::vector<GitTree::Entry> files = m_site.files(source.base);
        for (GitTree::Entry &file : files)
            file.path = file.path.mid(folder.size());
        std::sort(files.begin(), files.end(),
                  [](const GitTree::Entry &a, const GitTree::Entry &b) { return TextOrder::codePointLess(a.path, b.path); });
        for (const GitTree::Entry &file : files) {
            if (source.matches(file.path))
                entryFile(schema, folder + file.path, file.mode);
        }
    }

    void entryFile(const CollectionSchema &schema, const QString &path, unsigned int mode)
    {
        const bool changed = isChanged(path);
        // An unchanged entry can only be reported for a link to a file this
        // publication removes: without such a file there is nothing to read.
        if (!changed && m_removed.isEmpty())
            return;
        const std::optional<QString> content = text(path, mode);
        if (!content)
            return;

        JSONValue data;
        QString body;
        if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(path)) {
            std::optional<JSONValue> values = call(QStringLiteral("readDocument"), {*content, toString(*format)});
            try {
                if (values)
                    data = JSONValue(ScriptResult::object(*values, "Dokument"));
            } catch (...) {
                values.reset();
            }
            if (!values) {
                if (changed)
                    add(path, std::nullopt, unreadable(*format));
                return;
            }
        } else {
            std::optional<JSONValue> frontMatter = call(QStringLiteral("data"), {*content});
            if (!frontMatter) {
                if (changed)
                    add(path, std::nullopt, tr("Frontmatter lässt sich nicht lesen"));
                return;
            }
            data = std::move(*frontMatter);
            if (const std::optional<JSONValue> text = call(QStringLiteral("body"), {*content}))
                body = text->stringValue().value_or(QString());
        }

        if (changed)
            validate(schema, data, path, std::nullopt);
        references(data, body, path, changed);
    }

    void references(const JSONValue &data, const QString &body, const QString &path, bool changed)
    {
        const auto exists = [this](const QString &sitePath) { return this->exists(sitePath); };
        const auto noSiblings = [](const QString &) { return QStringList(); };
        for (const LinkFinding &finding : RelativeFiles::findings(data, body, path, exists, noSiblings)) {
            const auto *missing = std::get_if<LinkFinding::MissingFile>(&finding.kind);
            if (!missing || !(changed || isChanged(missing->resolved)))
                continue;
            const QString place = finding.line ? tr("Zeile ") + QString::number(*finding.line)
                                               : finding.path.split(u'/', Qt::SkipEmptyParts).join(QStringLiteral(" › "));
            add(path, std::nullopt, place + QStringLiteral(": ") + finding.message());
        }
    }

    const GitTree &m_site;
    ScriptEngine &m_engine;
    QSet<QString> m_changed;
    QSet<QString> m_removed;
};

} // namespace

std::vector<PublishProblem> PublishCheck::run(const GitTree &site, const QSet<QString> &changed,
                                              const std::vector<CollectionSchema> &schemas, ScriptEngine &engine)
{
    // An engine that cannot start would let every file pass unchecked: its
    // start error ends the check instead, and so the publication.
    engine.waitUntilReady();

    QStringList names;
    for (const CollectionSchema &schema : schemas)
        names << schema.name;
    const std::map<QString, CollectionSource> sources =
        ContentConfig::loadFrom(
        [&site](const QString &path) -> std::optional<QString> {
            const std::optional<QByteArray> bytes = site.bytes(path);
            return bytes ? SiteFiles::decodeUtf8(*bytes) : std::nullopt;
        },
        names);

    Check check(site, changed, engine);
    for (const CollectionSchema &schema : schemas) {
        if (const auto source = sources.find(schema.name); source != sources.end())
            check.collection(schema, source->second);
    }
    return std::move(check.problems);
}

SiteSync::Preflight PublishCheck::preflight(std::vector<CollectionSchema> schemas, std::shared_ptr<ScriptEngine> engine)
{
    return [schemas = std::move(schemas), engine = std::move(engine)](const QStringList &paths, const GitOid &,
                                                                      const GitTree &tree) {
        return run(tree, QSet<QString>(paths.begin(), paths.end()), schemas, *engine);
    };
}

} // namespace Ravelsund
