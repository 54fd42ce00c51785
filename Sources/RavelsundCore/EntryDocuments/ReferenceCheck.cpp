#include "EntryDocuments/ReferenceCheck.h"

#include "Foundation/TextOrder.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace Ravelsund::ReferenceCheck {

namespace {

struct Walk
{
    const std::map<QString, QString> &targets;
    const std::map<QString, QSet<QString>> &ids;
    std::vector<Finding> result;

    void examine(const JSONValue &value, const FieldKind &kind, const QString &name, const QString &path)
    {
        switch (kind.tag()) {
        case FieldKind::Tag::List:
            if (const JSONValue::Array *array = value.arrayValue()) {
                for (size_t i = 0; i < array->size(); ++i)
                    examine((*array)[i], *kind.element(), name, path + u'/' + QString::number(i));
            }
            return;
        case FieldKind::Tag::Object:
            if (const JSONValue::Object *object = value.objectValue()) {
                for (const Field &field : kind.fields()) {
                    if (const auto member = object->find(field.name); member != object->end())
                        examine(member->second, field.kind, field.name, path + u'/' + field.name);
                }
            }
            return;
        case FieldKind::Tag::Dictionary:
            if (const JSONValue::Object *object = value.objectValue()) {
                QStringList keys;
                for (const auto &member : *object)
                    keys << member.first;
                std::sort(keys.begin(), keys.end(), TextOrder::codePointLess);
                for (const QString &key : keys)
                    examine(object->at(key), *kind.element(), name, path + u'/' + key);
            }
            return;
        case FieldKind::Tag::Reference: {
            const auto target = targets.find(name);
            if (target == targets.end())
                return;
            const auto known = ids.find(target->second);
            if (known == ids.end())
                return;
            const std::optional<QString> named = id(value);
            if (named && !known->second.contains(*named))
                result.push_back(Finding{path, *named, target->second});
            return;
        }
        default:
            return;
        }
    }
};

} // namespace

std::optional<QString> Finding::field() const
{
    for (const QString &piece : path.split(u'/')) {
        if (!piece.isEmpty())
            return piece;
    }
    return std::nullopt;
}

QString Finding::message() const
{
    return QCoreApplication::translate("ReferenceCheck", "Eintrag „%1“ gibt es in %2 nicht").arg(id, collection);
}

std::vector<Finding> findings(const std::vector<Field> &fields, const std::map<QString, JSONValue> &data,
                              const std::map<QString, QString> &targets, const std::map<QString, QSet<QString>> &ids)
{
    Walk walk{targets, ids, {}};
    for (const Field &field : fields) {
        if (const auto value = data.find(field.name); value != data.end())
            walk.examine(value->second, field.kind, field.name, u'/' + field.name);
    }
    return walk.result;
}

std::optional<QString> id(const JSONValue &value)
{
    if (const std::optional<QString> text = value.stringValue())
        return text->isEmpty() ? std::nullopt : text;
    if (!value.isObject())
        return std::nullopt;
    for (const char *key : {"id", "slug"}) {
        if (const JSONValue *member = value.find(key); member && member->isString())
            return member->stringValue();
    }
    return std::nullopt;
}

} // namespace Ravelsund::ReferenceCheck
