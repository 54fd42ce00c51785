#pragma once

#include "Foundation/Error.h"
#include "ProjectModel/Field.h"
#include "ProjectModel/JSONValue.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace Ravelsund {

// A content collection's schema as Astro's type generation writes it to
// ".astro/collections/<name>.schema.json": the fields of one entry in display
// order, whether one data file holds all entries, and the entry schema itself
// for validation.
struct CollectionSchema
{
    // Property names per object of a schema, in the file's order: "" for the
    // top level, dot-joined field names below it ("seo", "seo.image").
    using PropertyOrder = std::map<QString, QStringList>;

    struct WithoutNull
    {
        JSONValue schema;
        bool admitsNull = false;
    };

    // A schema file that cannot be listed, read or parsed.
    class LoadError : public Error
    {
    public:
        LoadError(QString message, QString path) : Error(std::move(message)), m_path(std::move(path)) {}
        const QString &path() const { return m_path; }
        QString description() const override { return message() + QStringLiteral(" (") + m_path + QLatin1Char(')'); }

    private:
        QString m_path;
    };

    CollectionSchema() = default;
    // Never fails: what is not recognised becomes an unknown kind.
    CollectionSchema(QString name, const JSONValue &json);

    // Every "*.schema.json" of the site's ".astro/collections", sorted by file
    // name; empty when the folder does not exist. Throws LoadError for the
    // first file that cannot be read or parsed.
    static std::vector<CollectionSchema> loadAll(const QString &siteRoot);
    // One schema file; throws LoadError.
    static CollectionSchema contentsOf(const QString &file);

    // The fields of an object schema, sorted by name.
    static std::vector<Field> fieldsOf(const JSONValue &objectSchema);
    static FieldKind kindOf(const JSONValue &propertySchema);
    // The schema of one entry when the file describes a data file holding
    // several entries, else nothing.
    static std::optional<JSONValue> entrySchemaOfDataFile(const JSONValue &file);
    // The schema with its null alternative taken out.
    static WithoutNull withoutNull(const JSONValue &propertySchema);

    // A copy whose fields, nested ones too, follow the given order; fields
    // not listed keep their previous order after the listed ones.
    CollectionSchema ordered(const PropertyOrder &order) const;

    QString name;
    std::vector<Field> fields;
    JSONValue raw; // handed unchanged to validation
    bool isDataFile = false;

private:
    static std::vector<Field> reorder(std::vector<Field> fields, const QString &path, const PropertyOrder &order);
};

} // namespace Ravelsund
