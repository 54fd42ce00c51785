#include "Collections/LayoutProps.h"

#include "Collections/CollectionScaffold.h"
#include "ProjectModel/ContentConfig.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LayoutProps", text);
}

void add(std::vector<LayoutProps::Prop> &props, const QString &name, std::optional<bool> required,
         std::optional<LayoutProps::PropType> type)
{
    for (LayoutProps::Prop &prop : props) {
        if (prop.name != name)
            continue;
        if (!prop.required && required) {
            prop.required = required;
            if (type)
                prop.type = type;
        }
        return;
    }
    props.push_back({name, required, std::move(type)});
}

} // namespace

QString LayoutProps::PropType::label() const
{
    switch (kind) {
    case Kind::Other:
        return text;
    case Kind::String:
        return tr("Text");
    case Kind::Number:
        return tr("Zahl");
    case Kind::Boolean:
        return tr("Ja/Nein");
    case Kind::Date:
        return tr("Datum");
    case Kind::Image:
        return tr("Bild");
    case Kind::Array:
        return tr("Liste");
    }
    return text;
}

LayoutProps::PropType LayoutProps::PropType::parse(const QString &typeScript)
{
    QString joined = typeScript;
    joined.replace(u'|', u',');
    std::vector<PropType> classes;
    for (const QStringView raw : ContentConfig::splitTopLevel(joined)) {
        const QString part = raw.trimmed().toString();
        if (part.isEmpty() || part == u"undefined" || part == u"null")
            continue;
        PropType type;
        if (part == u"string")
            type = of(Kind::String);
        else if (part == u"number")
            type = of(Kind::Number);
        else if (part == u"boolean" || part == u"true" || part == u"false")
            type = of(Kind::Boolean);
        else if (part == u"Date")
            type = of(Kind::Date);
        else if (part == u"ImageMetadata")
            type = of(Kind::Image);
        else if (part.endsWith(QLatin1String("[]")) || part.startsWith(QLatin1String("Array<"))
                 || part.startsWith(QLatin1String("ReadonlyArray<")))
            type = of(Kind::Array);
        else if (part.startsWith(u'\'') || part.startsWith(u'"') || part.startsWith(u'`'))
            type = of(Kind::String);
        else
            type = other(part);
        if (std::find(classes.begin(), classes.end(), type) == classes.end())
            classes.push_back(type);
    }
    if (classes.size() == 1 && classes.front().kind != Kind::Other)
        return classes.front();
    return other(typeScript.trimmed());
}

std::optional<LayoutProps::PropType> LayoutProps::PropType::fromField(const Field &field, bool isImage)
{
    if (isImage)
        return of(Kind::Image);
    switch (field.kind.tag()) {
    case FieldKind::Tag::Text:
    case FieldKind::Tag::Choice:
        return of(Kind::String);
    case FieldKind::Tag::Number:
    case FieldKind::Tag::Integer:
        return of(Kind::Number);
    case FieldKind::Tag::Boolean:
        return of(Kind::Boolean);
    case FieldKind::Tag::Date:
        return of(Kind::Date);
    case FieldKind::Tag::List:
        return of(Kind::Array);
    default:
        return std::nullopt;
    }
}

QStringList LayoutProps::requiredNames() const
{
    QStringList names;
    for (const Prop &prop : props)
        if (prop.required == true)
            names << prop.name;
    return names;
}

QStringList LayoutProps::members(const QString &body)
{
    QStringList result;
    int depth = 0;
    QString current;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'{' || c == u'(' || c == u'[' || c == u'<')
            ++depth;
        else if (c == u'}' || c == u')' || c == u']')
            --depth;
        else if (c == u'>' && !(i > 0 && body[i - 1] == u'='))
            --depth;
        if (depth == 0 && (c == u';' || c == u',' || c == u'\n')) {
            if (!current.trimmed().isEmpty())
                result << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        result << current;
    return result;
}

LayoutProps LayoutProps::parse(const QString &text, const std::map<QString, std::vector<Field>> &fields,
                               const std::map<QString, std::set<QString>> &images)
{
    LayoutProps result;
    const QString plain = CollectionScaffold::masked(text);

    QString frontmatter;
    if (const qsizetype open = plain.indexOf(QLatin1String("---")); open >= 0) {
        const qsizetype close = plain.indexOf(QLatin1String("\n---"), open + 3);
        if (close >= 0)
            frontmatter = plain.mid(open + 3, close - open - 3);
    }

    static const QRegularExpression declaration(
        QStringLiteral("(?:interface\\s+Props(?:\\s+extends\\s+[^{]+)?|type\\s+Props\\s*=)\\s*\\{"));
    static const QRegularExpression member(
        QStringLiteral("\\A\\s*(?:readonly\\s+)?([A-Za-z_$][\\w$]*)(\\?)?\\s*:([\\s\\S]*)\\z"));
    bool declared = false;
    if (const QRegularExpressionMatch match = declaration.match(frontmatter); match.hasMatch()) {
        if (const auto body = ContentConfig::balanced(frontmatter, match.capturedEnd() - 1, u'{', u'}')) {
            declared = true;
            for (const QString &text : members(body->toString())) {
                const QRegularExpressionMatch m = member.match(text);
                if (!m.hasMatch())
                    continue;
                add(result.props, m.captured(1), !m.hasCaptured(2), PropType::parse(m.captured(3)));
            }
        }
    }
    if (!declared) {
        static const QRegularExpression entryData(QStringLiteral(
            "type\\s+Props\\s*=\\s*CollectionEntry\\s*<\\s*['\"]([^'\"]+)['\"]\\s*>\\s*\\[\\s*['\"]data['\"]\\s*\\]"));
        if (const QRegularExpressionMatch match = entryData.match(frontmatter); match.hasMatch()) {
            const QString collection = match.captured(1);
            result.collectionData = collection;
            const auto found = fields.find(collection);
            const auto imageNames = images.find(collection);
            if (found != fields.end()) {
                for (const Field &field : found->second) {
                    const bool isImage = imageNames != images.end() && imageNames->second.contains(field.name);
                    add(result.props, field.name, field.required, PropType::fromField(field, isImage));
                }
            }
        }
    }

    static const QRegularExpression destructured(QStringLiteral("\\{([^{}]*)\\}\\s*=\\s*Astro\\.props\\b"));
    static const QRegularExpression leadingName(QStringLiteral("\\A([A-Za-z_$][\\w$]*)"));
    for (auto it = destructured.globalMatch(frontmatter); it.hasNext();) {
        for (const QString &piece : it.next().captured(1).split(u',')) {
            const QString trimmed = piece.trimmed();
            if (trimmed.startsWith(QLatin1String("...")))
                continue;
            if (const QRegularExpressionMatch name = leadingName.match(trimmed); name.hasMatch())
                add(result.props, name.captured(1), std::nullopt, std::nullopt);
        }
    }
    static const QRegularExpression used(QStringLiteral("Astro\\.props\\.([A-Za-z_$][\\w$]*)"));
    for (auto it = used.globalMatch(frontmatter); it.hasNext();)
        add(result.props, it.next().captured(1), std::nullopt, std::nullopt);

    static const QRegularExpression slot(QStringLiteral("<slot(\\s[^>]*)?/?>"));
    result.hasSlot = slot.match(plain).hasMatch();
    return result;
}

bool LayoutProps::fits(const Prop &prop, const Field &field, bool isImage)
{
    if (!prop.type || field.kind.tag() == FieldKind::Tag::Unknown)
        return true;
    const std::optional<PropType> fieldType = PropType::fromField(field, isImage);
    if (prop.type->kind != PropType::Kind::Other)
        return fieldType == prop.type;

    // A type of several parts: the kinds it takes, and whether it takes
    // objects. A part this reading cannot judge takes everything.
    static const QRegularExpression namedType(QStringLiteral("\\A[A-Z][\\w$]*(?:<[\\s\\S]*>)?\\z"));
    QString joined = prop.type->text;
    joined.replace(u'|', u',');
    std::vector<PropType> kinds;
    bool objects = false;
    for (const QStringView raw : ContentConfig::splitTopLevel(joined)) {
        const QString part = raw.trimmed().toString();
        if (part.isEmpty() || part == u"undefined" || part == u"null")
            continue;
        const PropType type = PropType::parse(part);
        if (type.kind != PropType::Kind::Other)
            kinds.push_back(type);
        else if (part.startsWith(u'{') || part.startsWith(QLatin1String("Record<")) || part == u"object" ||
                 namedType.match(part).hasMatch())
            objects = true;
        else
            return true;
    }
    if (fieldType)
        return std::find(kinds.begin(), kinds.end(), *fieldType) != kinds.end();
    return objects;
}

QString LayoutProps::fieldTypeLabel(const Field &field, bool isImage)
{
    if (const std::optional<PropType> type = PropType::fromField(field, isImage))
        return type->label();
    switch (field.kind.tag()) {
    case FieldKind::Tag::Object:
        return tr("Objekt");
    case FieldKind::Tag::Dictionary:
        return tr("Zuordnung");
    case FieldKind::Tag::Reference:
        return tr("Verweis");
    default:
        return tr("unbekannt");
    }
}

std::optional<QString> LayoutProps::mismatch(const Prop &prop, const Field &field, bool isImage)
{
    const std::optional<PropType> fieldType = PropType::fromField(field, isImage);
    if (prop.type && prop.type->kind != PropType::Kind::Other && fieldType && *fieldType != *prop.type)
        return tr("Das Layout erwartet ") + prop.type->label() + tr(", „") + field.name + tr("“ ist ")
             + fieldType->label() + u'.';
    if (prop.required == true && !field.required && !field.defaultValue)
        return tr("„") + field.name + tr("“ ist freiwillig, das Layout verlangt ") + prop.name
             + tr(": Fehlt es in einem Eintrag, kann die Seite leer bleiben oder der Build abbrechen.");
    return std::nullopt;
}

} // namespace Ravelsund
