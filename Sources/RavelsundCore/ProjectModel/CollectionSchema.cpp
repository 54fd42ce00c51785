/*
 * Turns the JSON Schema files of a site's ".astro/collections" folder into lists of typed fields.
 * loadAll selects the files and contentsOf parses one; the constructor then finds the schema of a
 * single entry, simplifies its generated dates and has fieldsOf build the fields. fieldsOf and
 * kindOf call each other to descend into nested objects, lists and dictionaries, with withoutNull
 * taking the null alternative off first. ordered works afterwards, on a copy of a finished schema.
 * Files that cannot be read or parsed end in a LoadError.
 */
#include "ProjectModel/CollectionSchema.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/JSONError.h"
#include "ProjectModel/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace Ravelsund {

namespace {

const QString kType = QStringLiteral("type");
const QString kAnyOf = QStringLiteral("anyOf");
const QString kProperties = QStringLiteral("properties");
const QString kAdditionalProperties = QStringLiteral("additionalProperties");
const QString kSchema = QStringLiteral("$schema");

bool hasStringMember(const JSONValue &value, const QString &key, const QString &text)
{
    // A missing member and one that is not a string both give false, as an empty optional equals
    // no text.
    const JSONValue *member = value.find(key);
    return member && member->stringValue() == text;
}

bool hasType(const JSONValue &value, const QString &type)
{
    return hasStringMember(value, kType, type);
}

// A length limit as a 64-bit integer, the fraction dropped; numbers outside
// the integer range count as absent.
std::optional<qint64> lengthLimit(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    const std::optional<double> number = value->numberValue();
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // Truncated before the range test, so the test sees the very number that is cast: 12.9 gives
    // 12. The lower bound itself is allowed because -2^63 fits a qint64.
    const double truncated = std::trunc(*number);
    // 2^63 is exactly representable; everything at or beyond it does not fit.
    if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
        return std::nullopt;
    return qint64(truncated);
}

// Astro writes a collection's schema as {"$ref": "#/definitions/<name>",
// "definitions": {…}}: the entry schema is the definition the root points
// to. Follows such root references inside the file (a short chain at most);
// a root with properties of its own keeps them.
const JSONValue &followRootReference(const JSONValue &file)
{
    // The result refers into the given file and lives no longer than it does. The limit of eight
    // hops also ends references that point at each other in a circle.
    const JSONValue *current = &file;
    for (int hop = 0; hop < 8 && !current->find(kProperties); ++hop) {
        const JSONValue *ref = current->find(QStringLiteral("$ref"));
        const std::optional<QString> pointer = ref ? ref->stringValue() : std::nullopt;
        if (!pointer || !pointer->startsWith(QLatin1String("#/")))
            break;
        // A pointer counts from the root of the file, not from the schema that holds it.
        // "#/definitions/blog" is walked as "definitions", then "blog".
        const JSONValue *target = &file;
        for (const QString &encoded : pointer->mid(2).split(QLatin1Char('/'))) {
            QString token = QUrl::fromPercentEncoding(encoded.toUtf8());
            // The percent encoding comes off first, then "~1" before "~0" as JSON Pointer demands:
            // "~01" must become "~1", and the other order would turn it into "/".
            token.replace(QLatin1String("~1"), QLatin1String("/")).replace(QLatin1String("~0"), QLatin1String("~"));
            // In an array the token has to be a number within its bounds; anything else ends the
            // walk like a missing key.
            if (const JSONValue::Array *array = target->arrayValue()) {
                bool ok = false;
                const qsizetype index = token.toLongLong(&ok);
                target = ok && index >= 0 && index < qsizetype(array->size()) ? &(*array)[index] : nullptr;
            } else {
                target = target->find(token);
            }
            if (!target)
                break;
        }
        // A reference that leads nowhere, to something other than an object or back to the same
        // schema is not followed; the last schema reached is the answer.
        if (!target || !target->isObject() || target == current)
            break;
        current = target;
    }
    return *current;
}

// Astro's generator writes a date as the alternatives "date-time" string,
// "date" string and "unix-time" integer. That is the generator's spelling of
// one date: it stands for a date-time string here.
bool isGeneratedDate(const JSONValue::Array &alternatives)
{
    // Both the date-time string and the unix-time integer must be there; the "date" string may be
    // missing. Any other alternative, such as a plain string, makes it an ordinary anyOf, and so
    // does an empty list.
    bool dateTime = false, unixTime = false;
    for (const JSONValue &alternative : alternatives) {
        if (hasType(alternative, QStringLiteral("string")) &&
            hasStringMember(alternative, QStringLiteral("format"), QStringLiteral("date-time")))
            dateTime = true;
        else if (hasType(alternative, QStringLiteral("integer")) &&
                 hasStringMember(alternative, QStringLiteral("format"), QStringLiteral("unix-time")))
            unixTime = true;
        else if (!(hasType(alternative, QStringLiteral("string")) &&
                   hasStringMember(alternative, QStringLiteral("format"), QStringLiteral("date"))))
            return false;
    }
    return dateTime && unixTime;
}

// Rebuilds the schema with generated dates replaced at every depth. This has to happen before
// kindOf sees it, which would report the three alternatives as an unknown "anyOf". Members beside
// the anyOf, such as a default, are kept.
JSONValue withPlainDates(const JSONValue &schema)
{
    if (const JSONValue::Array *array = schema.arrayValue()) {
        JSONValue::Array result;
        result.reserve(array->size());
        for (const JSONValue &element : *array)
            result.push_back(withPlainDates(element));
        return JSONValue(std::move(result));
    }
    const JSONValue::Object *object = schema.objectValue();
    if (!object)
        return schema;
    JSONValue::Object result;
    const JSONValue *anyOf = schema.find(kAnyOf);
    const bool date = anyOf && anyOf->arrayValue() && isGeneratedDate(*anyOf->arrayValue());
    for (const auto &[key, member] : *object) {
        if (date && key == kAnyOf)
            continue;
        result.emplace(key, withPlainDates(member));
    }
    if (date) {
        // Set after the loop, so these win over a type or format copied from the original.
        result[kType] = JSONValue(QStringLiteral("string"));
        result[QStringLiteral("format")] = JSONValue(QStringLiteral("date-time"));
    }
    return JSONValue(std::move(result));
}

// The entry schema with the file's "$schema", "$defs" and "definitions"
// copied in, so references inside it still resolve during validation.
JSONValue withFileDefinitions(const JSONValue &entry, const JSONValue &file)
{
    JSONValue result = entry;
    // Not null: both callers pass an entry whose type they have already found to be "object".
    JSONValue::Object *object = result.objectValue();
    // The file's member replaces one of the same name in the entry, because references starting
    // with "#/" count from the root, which the entry now is.
    for (const QString &key : {kSchema, QStringLiteral("$defs"), QStringLiteral("definitions")}) {
        if (const JSONValue *member = file.find(key))
            (*object)[key] = *member;
    }
    return result;
}

// The name of a schema file without its last two extensions.
QString collectionName(const QString &file)
{
    // "team.schema.json" becomes "team.schema", then "team".
    return PathText::deletingPathExtension(PathText::deletingPathExtension(PathText::lastComponent(file)));
}

QString displayPath(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

} // namespace

// Tries the data file forms first: read as a plain entry, a keyed file would show just its
// "$schema" property and end up without fields. The raw schema is stored before the dates are
// simplified, so it keeps the generator's alternatives; the simplified form goes into the fields
// alone.
CollectionSchema::CollectionSchema(QString name, const JSONValue &json) : name(std::move(name))
{
    JSONValue schema;
    if (std::optional<JSONValue> entry = entrySchemaOfDataFile(json)) {
        isDataFile = true;
        // Copied here, before the next line moves the entry away.
        raw = *entry;
        schema = std::move(*entry);
    } else {
        raw = json;
        schema = followRootReference(json);
    }
    fields = fieldsOf(withPlainDates(schema));
    // "$schema" names the schema a file follows and is no content of the entry. Nested objects are
    // not filtered.
    std::erase_if(fields, [](const Field &field) { return field.name == kSchema; });
}

// Answers the schema of a single entry if the file describes a data file, otherwise none. A root
// with an "anyOf" array is judged by that alone; the second form is tried just for files without
// one.
std::optional<JSONValue> CollectionSchema::entrySchemaOfDataFile(const JSONValue &file)
{
    // An entry list or an object keyed by entry: "anyOf" with an array of
    // objects and an object with "additionalProperties".
    if (const JSONValue *anyOf = file.find(kAnyOf); anyOf && anyOf->arrayValue()) {
        const JSONValue::Array &alternatives = *anyOf->arrayValue();
        // The first array alternative decides; later ones are not looked at if its items turn out
        // not to be objects.
        const auto array = std::find_if(alternatives.begin(), alternatives.end(), [](const JSONValue &a) {
            return a.isObject() && hasType(a, QStringLiteral("array"));
        });
        if (array == alternatives.end())
            return std::nullopt;
        const JSONValue *items = array->find(QStringLiteral("items"));
        if (!items || !items->isObject() || !hasType(*items, QStringLiteral("object")))
            return std::nullopt;
        // The list form alone is not enough: an object alternative with "additionalProperties"
        // must stand beside it. The entry schema is still taken from the list's items.
        const bool keyed = std::any_of(alternatives.begin(), alternatives.end(), [](const JSONValue &a) {
            return a.isObject() && hasType(a, QStringLiteral("object")) && a.find(kAdditionalProperties);
        });
        if (!keyed)
            return std::nullopt;
        return withFileDefinitions(*items, file);
    }

    // Astro's file() collections: the root definition is an object keyed by
    // entry identifier, with no property of its own but "$schema".
    const JSONValue &root = followRootReference(file);
    const JSONValue *entry = root.find(kAdditionalProperties);
    const JSONValue *properties = root.find(kProperties);
    if (!hasType(root, QStringLiteral("object")) || !entry || !hasType(*entry, QStringLiteral("object")) ||
        !properties || !properties->objectValue())
        return std::nullopt;
    // Exactly one property, and that one "$schema". A root with a further property, say "title",
    // is an entry that merely allows extra members, and is left to the ordinary reading.
    const JSONValue::Object &own = *properties->objectValue();
    if (own.size() != 1 || own.begin()->first != kSchema)
        return std::nullopt;
    return withFileDefinitions(*entry, file);
}

// Takes null out of a schema and tells whether it was admitted. Null can be written in the "type"
// list or as an "anyOf" alternative; the list is tried first, and one without null falls through
// to the second test. A schema with neither comes back unchanged.
CollectionSchema::WithoutNull CollectionSchema::withoutNull(const JSONValue &v)
{
    const JSONValue::Object *object = v.objectValue();
    if (!object)
        return {v, false};

    if (const JSONValue *type = v.find(kType); type && type->arrayValue()) {
        QStringList types;
        for (const JSONValue &element : *type->arrayValue()) {
            if (std::optional<QString> text = element.stringValue())
                types << *text;
        }
        if (types.contains(QStringLiteral("null"))) {
            types.removeAll(QStringLiteral("null"));
            JSONValue newType;
            // A single remaining type becomes a plain string, because kindOf reads the type just
            // in that form: ["string","null"] turns into "string". ["string","integer","null"]
            // keeps a list of two, which kindOf reports as unknown.
            if (types.size() == 1) {
                newType = JSONValue(types.first());
            } else {
                JSONValue::Array remaining;
                for (const QString &text : std::as_const(types))
                    remaining.push_back(JSONValue(text));
                newType = JSONValue(std::move(remaining));
            }
            JSONValue result = v;
            (*result.objectValue())[kType] = std::move(newType);
            return {std::move(result), true};
        }
    }

    if (const JSONValue *anyOf = v.find(kAnyOf); anyOf && anyOf->arrayValue()) {
        JSONValue::Array remaining;
        for (const JSONValue &element : *anyOf->arrayValue()) {
            if (!(element.isObject() && hasType(element, QStringLiteral("null"))))
                remaining.push_back(element);
        }
        // Nothing was dropped, so null was not among the alternatives.
        if (remaining.size() == anyOf->arrayValue()->size())
            return {v, false};
        // One alternative left: it takes the place of the whole anyOf, joined by the members that
        // stood beside it. {"anyOf":[{"type":"string"},{"type":"null"}],"default":"x"} becomes
        // {"type":"string","default":"x"}, so kindOf and the limits in fieldsOf find everything on
        // one level.
        if (remaining.size() == 1 && remaining.front().isObject()) {
            JSONValue result = remaining.front();
            JSONValue::Object *merged = result.objectValue();
            for (const auto &[key, member] : *object) {
                if (key != kAnyOf)
                    merged->emplace(key, member); // the alternative's own members win
            }
            return {std::move(result), true};
        }
        // With several alternatives left just the list is replaced; the members beside it stay
        // where they are.
        JSONValue result = v;
        (*result.objectValue())[kAnyOf] = JSONValue(std::move(remaining));
        return {std::move(result), true};
    }

    return {v, false};
}

// Tests in the order enum, anyOf, type, since the more telling form must win: an enum usually has
// the type "string" too and would otherwise become plain text. Null is stripped here as well
// because list items and dictionary values arrive directly, not through fieldsOf.
FieldKind CollectionSchema::kindOf(const JSONValue &propertySchema)
{
    const JSONValue s = withoutNull(propertySchema).schema;
    const JSONValue::Object *object = s.objectValue();
    if (!object || object->empty())
        return FieldKind::unknown(QStringLiteral("ohne type"));

    // Values that are not strings are left out of the options. An enum without a single string,
    // such as [1, 2] with the type "number", goes on to the tests below and becomes a number.
    if (const JSONValue *values = s.find(QStringLiteral("enum")); values && values->arrayValue()) {
        QStringList options;
        for (const JSONValue &value : *values->arrayValue()) {
            if (std::optional<QString> text = value.stringValue())
                options << *text;
        }
        if (!options.isEmpty())
            return FieldKind::choice(options);
    }

    if (const JSONValue *anyOf = s.find(kAnyOf); anyOf && anyOf->arrayValue()) {
        const JSONValue::Array &alternatives = *anyOf->arrayValue();
        QStringList constants;
        // A choice needs a string constant in every alternative; the first one without empties the
        // list and stops. Constants "a" and "b" give a choice of two, "a" and 1 give none.
        for (const JSONValue &alternative : alternatives) {
            const JSONValue *constant = alternative.find(QStringLiteral("const"));
            if (!constant || !constant->isString()) {
                constants.clear();
                break;
            }
            constants << *constant->stringValue();
        }
        if (!constants.isEmpty())
            return FieldKind::choice(constants);
        // A reference to another entry is recognised by its required names: one alternative asking
        // for "collection" together with "id" or "slug" is enough.
        const bool reference = std::any_of(alternatives.begin(), alternatives.end(), [](const JSONValue &a) {
            const JSONValue *required = a.find(QStringLiteral("required"));
            if (!required || !required->arrayValue())
                return false;
            QStringList names;
            for (const JSONValue &name : *required->arrayValue()) {
                if (std::optional<QString> text = name.stringValue())
                    names << *text;
            }
            return names.contains(QStringLiteral("collection")) &&
                   (names.contains(QStringLiteral("id")) || names.contains(QStringLiteral("slug")));
        });
        return reference ? FieldKind::reference() : FieldKind::unknown(QStringLiteral("anyOf"));
    }

    const std::optional<QString> type = s.find(kType) ? s.find(kType)->stringValue() : std::nullopt;
    if (!type)
        return FieldKind::unknown(QStringLiteral("ohne type"));
    // Only the format "date-time" makes a date, which is also what withPlainDates writes for
    // generated dates. A string with the format "date" stays text.
    if (*type == QLatin1String("string"))
        return hasStringMember(s, QStringLiteral("format"), QStringLiteral("date-time")) ? FieldKind::date()
                                                                                         : FieldKind::text();
    if (*type == QLatin1String("number"))
        return FieldKind::number();
    if (*type == QLatin1String("integer"))
        return FieldKind::integer();
    if (*type == QLatin1String("boolean"))
        return FieldKind::boolean();
    // The element kind is found by the same rules, so lists nest to any depth the schema has.
    if (*type == QLatin1String("array")) {
        const JSONValue *items = s.find(QStringLiteral("items"));
        return FieldKind::list(items ? kindOf(*items) : FieldKind::unknown(QStringLiteral("array ohne items")));
    }
    if (*type == QLatin1String("object")) {
        const JSONValue *properties = s.find(kProperties);
        const bool hasProperties = properties && properties->objectValue() && !properties->objectValue()->empty();
        const JSONValue *additional = s.find(kAdditionalProperties);
        // Without named properties, a schema under "additionalProperties" describes the values of
        // free keys. A plain true or false there is no object, so such a schema becomes an object,
        // possibly with no fields.
        if (!hasProperties && additional && additional->isObject())
            return FieldKind::dictionary(kindOf(*additional));
        return FieldKind::object(fieldsOf(s));
    }
    return FieldKind::unknown(*type);
}

namespace {

// The properties and required names of an object schema and of the members
// of its "allOf" (an intersection such as Starlight's docs schema with its
// extension): the first schema that names a property gives it.
void collectProperties(const JSONValue &schema, JSONValue::Object &properties, QStringList &required, int depth = 0)
{
    // The outermost schema has depth 0, so "allOf" members nested up to sixteen levels are read
    // and deeper ones ignored.
    if (depth > 16 || !schema.isObject())
        return;
    // emplace leaves an existing name alone. The own properties are collected before the "allOf"
    // members, so they win over those.
    if (const JSONValue *own = schema.find(kProperties); own && own->objectValue())
        for (const auto &[name, property] : *own->objectValue())
            properties.emplace(name, property);
    // Required names are united rather than taken from the first schema: a property is required as
    // soon as one member of the intersection says so.
    if (const JSONValue *names = schema.find(QStringLiteral("required")); names && names->arrayValue()) {
        for (const JSONValue &name : *names->arrayValue()) {
            if (std::optional<QString> text = name.stringValue(); text && !required.contains(*text))
                required << *text;
        }
    }
    if (const JSONValue *members = schema.find(QStringLiteral("allOf")); members && members->arrayValue())
        for (const JSONValue &member : *members->arrayValue())
            collectProperties(member, properties, required, depth + 1);
}

} // namespace

// Builds one field for each property, in code point order; a schema without properties gives an
// empty list. This order is also what reorder falls back on for names it is not told about.
std::vector<Field> CollectionSchema::fieldsOf(const JSONValue &objectSchema)
{
    JSONValue::Object collected;
    QStringList required;
    collectProperties(objectSchema, collected, required);
    if (collected.empty())
        return {};
    const JSONValue allProperties(std::move(collected));
    const JSONValue *properties = &allProperties;

    std::vector<QString> names;
    for (const auto &[name, property] : *properties->objectValue())
        names.push_back(name);
    std::sort(names.begin(), names.end(), TextOrder::codePointLess);

    std::vector<Field> fields;
    fields.reserve(names.size());
    for (const QString &name : names) {
        // Stripped before anything is read, so that limits inside a nullable alternative are
        // found: a string with maxLength 60 or null gives a nullable field with the limit 60.
        const WithoutNull stripped = withoutNull(properties->objectValue()->at(name));
        const JSONValue &s = stripped.schema;
        Field field;
        field.name = name;
        field.kind = kindOf(s);
        // Independent of nullable: a field may have to be present and still be allowed to hold
        // null.
        field.required = required.contains(name);
        // A property schema may also be a bare true or false, which has no members to read; its
        // kind is then unknown.
        if (s.isObject()) {
            if (const JSONValue *value = s.find(QStringLiteral("default")))
                field.defaultValue = *value;
            field.minLength = lengthLimit(s.find(QStringLiteral("minLength")));
            field.maxLength = lengthLimit(s.find(QStringLiteral("maxLength")));
            if (const JSONValue *pattern = s.find(QStringLiteral("pattern")))
                field.pattern = pattern->stringValue();
        }
        field.nullable = stripped.admitsNull;
        fields.push_back(std::move(field));
    }
    return fields;
}

// Changes the order of the fields in a copy; the raw schema keeps its own.
CollectionSchema CollectionSchema::ordered(const PropertyOrder &order) const
{
    CollectionSchema copy = *this;
    copy.fields = reorder(fields, QString(), order);
    return copy;
}

// Sorts the fields of one object and then those of the objects within. The path is empty at the
// top and joined with dots below, so the fields of "image" inside "seo" are looked up under
// "seo.image".
std::vector<Field> CollectionSchema::reorder(std::vector<Field> fields, const QString &path, const PropertyOrder &order)
{
    if (const auto keys = order.find(path); keys != order.end() && !keys->second.isEmpty()) {
        const QStringList &names = keys->second;
        // Names the order does not list all get the position after the last listed one, and the
        // stable sort keeps them as they were. With the order title, date the fields author, date,
        // title become title, date, author.
        const auto position = [&](const Field &field) {
            const qsizetype index = names.indexOf(field.name);
            return index < 0 ? names.size() : index;
        };
        std::stable_sort(fields.begin(), fields.end(),
                         [&](const Field &a, const Field &b) { return position(a) < position(b); });
    }
    // Goes deeper even where this level had no order of its own. Objects in a list are looked up
    // under the path of the list itself, with nothing added for the element. Dictionaries and
    // lists of lists are left as they are.
    for (Field &field : fields) {
        const QString childPath = path.isEmpty() ? field.name : path + QLatin1Char('.') + field.name;
        if (field.kind.tag() == FieldKind::Tag::Object) {
            field.kind = FieldKind::object(reorder(field.kind.fields(), childPath, order));
        } else if (field.kind.tag() == FieldKind::Tag::List && field.kind.element()->tag() == FieldKind::Tag::Object) {
            field.kind = FieldKind::list(FieldKind::object(reorder(field.kind.element()->fields(), childPath, order)));
        }
    }
    return fields;
}

CollectionSchema CollectionSchema::contentsOf(const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw LoadError(QStringLiteral("Die Schemadatei „%1“ lässt sich nicht lesen: %2")
                            .arg(PathText::lastComponent(file), input.errorString()),
                        displayPath(file));
    const QByteArray text = input.readAll();
    // readAll returns what it got up to a failure, so the error has to be asked for separately.
    // Otherwise a text cut short would be reported as broken JSON.
    if (input.error() != QFileDevice::NoError)
        throw LoadError(QStringLiteral("Die Schemadatei „%1“ lässt sich nicht lesen: %2")
                            .arg(PathText::lastComponent(file), input.errorString()),
                        displayPath(file));
    // A parse error is turned into a LoadError, so callers get the file's name and path along with
    // the reason.
    try {
        return CollectionSchema(collectionName(file), JSONValue::parse(text));
    } catch (const JSONError &error) {
        throw LoadError(QStringLiteral("Die Schemadatei „%1“ ist kein gültiges JSON: %2")
                            .arg(PathText::lastComponent(file), error.message()),
                        displayPath(file));
    }
}

// Reads the schemas of a site in code point order of their file names. One unreadable or invalid
// file fails the whole call.
std::vector<CollectionSchema> CollectionSchema::loadAll(const QString &siteRoot)
{
    namespace fs = std::filesystem;
    const QString folder = QDir(siteRoot).filePath(QStringLiteral(".astro/collections"));
    const fs::path folderPath(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // A missing folder means no schemas and is no error. symlink_status looks at a link itself, so
    // a link to a missing folder counts as present and ends in the LoadError below.
    if (!fs::exists(fs::symlink_status(folderPath, error)))
        return {};

    std::vector<QString> files;
    fs::directory_iterator it(folderPath, error);
    // Both opening and advancing report through the error code, which ends the loop. It is checked
    // afterwards, so a listing that broke off halfway is not taken for the whole folder.
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        files.push_back(QFile::decodeName(QByteArray::fromStdString(it->path().filename().string())));
    if (error)
        throw LoadError(QStringLiteral("Der Ordner „.astro/collections“ lässt sich nicht lesen: %1")
                            .arg(QString::fromLocal8Bit(error.message())),
                        displayPath(folder));

    std::erase_if(files, [](const QString &name) { return !name.endsWith(QLatin1String(".schema.json")); });
    // A directory is listed in no particular order; sorting makes the result the same each time.
    std::sort(files.begin(), files.end(), TextOrder::codePointLess);

    // Schema files are read only where they really lie inside the site: a
    // link that leads out of it is passed over.
    const QString root = QFileInfo(siteRoot).canonicalFilePath();
    std::vector<CollectionSchema> schemas;
    schemas.reserve(files.size());
    for (const QString &name : files) {
        const QString path = QDir(folder).filePath(name);
        // Links are resolved on both sides before comparing, so a site that is itself opened
        // through a link still contains its files. The path is empty if the target does not exist;
        // such a name is not skipped but goes to contentsOf, which reports that it cannot be
        // opened.
        const QString target = QFileInfo(path).canonicalFilePath();
        if (!target.isEmpty() && !SiteFiles::isInside(root, target))
            continue;
        schemas.push_back(contentsOf(path));
    }
    return schemas;
}

} // namespace Ravelsund
