#include "Merge/DataMerge.h"

#include "Foundation/TextOrder.h"
#include "Merge/MergeEquality.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace Ravelsund {

namespace {

using MergeEquality::same;

QString positionStep(size_t position)
{
    return QCoreApplication::translate("DataMerge", "Nr. ") + QString::number(position);
}

QString orderStep()
{
    return QCoreApplication::translate("DataMerge", "Reihenfolge");
}

QStringList extended(const QStringList &path, const QString &step)
{
    QStringList result = path;
    result << step;
    return result;
}

bool containsValue(const JSONValue::Array &list, const JSONValue &value)
{
    return std::any_of(list.begin(), list.end(), [&](const JSONValue &element) { return same(element, value); });
}

// The keys of a pair list in order, each once (its first occurrence), and a
// map from key to its first value.
struct KeyedList
{
    QStringList keys;
    QHash<QString, const JSONValue *> values;

    explicit KeyedList(const DataMerge::Pairs &pairs)
    {
        keys.reserve(qsizetype(pairs.size()));
        values.reserve(qsizetype(pairs.size()));
        for (const auto &[key, value] : pairs) {
            if (values.contains(key))
                continue;
            values.insert(key, &value);
            keys << key;
        }
    }

    std::optional<JSONValue> value(const QString &key) const
    {
        const JSONValue *found = values.value(key, nullptr);
        return found ? std::optional<JSONValue>(*found) : std::nullopt;
    }
};

} // namespace

DataMerge::DataMerge(Choose choose) : m_choose(std::move(choose)) {}

const QStringList &DataMerge::identityKeys()
{
    static const QStringList keys = {QStringLiteral("id"),   QStringLiteral("slug"),  QStringLiteral("href"),
                                     QStringLiteral("name"), QStringLiteral("label"), QStringLiteral("title")};
    return keys;
}

QString DataMerge::location(const QStringList &path)
{
    return path.join(QStringLiteral(" › "));
}

bool DataMerge::decide(const QString &location, const std::optional<JSONValue> &base,
                       const std::optional<JSONValue> &server, const std::optional<JSONValue> &local)
{
    const std::optional<MergeChoice> choice = m_choose ? m_choose(location) : std::nullopt;
    Conflict conflict{location, base, server, local};
    if (!choice) {
        m_conflicts.push_back(std::move(conflict));
        return false;
    }
    m_resolved.push_back(std::move(conflict));
    return *choice == MergeChoice::local;
}

std::optional<JSONValue> DataMerge::merge(const std::optional<JSONValue> &base, const std::optional<JSONValue> &server,
                                          const std::optional<JSONValue> &local, const QStringList &path)
{
    if (same(server, local))
        return server;
    if (same(local, base))
        return server;
    if (same(server, base)) {
        m_autoMerged << location(path);
        return local;
    }
    if (server && local && server->isArray() && local->isArray()) {
        static const JSONValue::Array empty;
        const JSONValue::Array &baseList = (base && base->isArray()) ? *base->arrayValue() : empty;
        return JSONValue(mergeList(baseList, *server->arrayValue(), *local->arrayValue(), path));
    }
    if (server && local && server->isObject() && local->isObject()) {
        static const JSONValue::Object none;
        const JSONValue::Object &b = (base && base->isObject()) ? *base->objectValue() : none;
        const JSONValue::Object &s = *server->objectValue();
        const JSONValue::Object &l = *local->objectValue();
        QStringList keys;
        for (const JSONValue::Object *object : {&b, &s, &l}) {
            for (const auto &member : *object)
                keys << member.first;
        }
        std::sort(keys.begin(), keys.end(), TextOrder::codePointLess);
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        JSONValue::Object result;
        for (const QString &key : keys) {
            auto valueIn = [&key](const JSONValue::Object &object) -> std::optional<JSONValue> {
                const auto found = object.find(key);
                return found == object.end() ? std::nullopt : std::optional<JSONValue>(found->second);
            };
            if (std::optional<JSONValue> merged = merge(valueIn(b), valueIn(s), valueIn(l), extended(path, key)))
                result.emplace(key, std::move(*merged));
        }
        return JSONValue(std::move(result));
    }
    return decide(location(path), base, server, local) ? local : server;
}

std::optional<QString> DataMerge::identityKey(const std::vector<const JSONValue::Array *> &lists)
{
    bool anyElement = false;
    for (const JSONValue::Array *list : lists) {
        for (const JSONValue &element : *list) {
            if (!element.isObject())
                return std::nullopt;
            anyElement = true;
        }
    }
    if (!anyElement)
        return std::nullopt;
    for (const QString &candidate : identityKeys()) {
        const bool passes = std::all_of(lists.begin(), lists.end(), [&](const JSONValue::Array *list) {
            QSet<QString> seen;
            for (const JSONValue &element : *list) {
                const JSONValue *value = element.find(candidate);
                const std::optional<QString> text = value ? value->stringValue() : std::nullopt;
                if (!text || text->isEmpty() || seen.contains(*text))
                    return false;
                seen.insert(*text);
            }
            return true;
        });
        if (passes)
            return candidate;
    }
    return std::nullopt;
}

JSONValue::Array DataMerge::mergeList(const JSONValue::Array &base, const JSONValue::Array &server,
                                      const JSONValue::Array &local, const QStringList &path)
{
    if (const std::optional<QString> key = identityKey({&base, &server, &local})) {
        auto pairs = [&key](const JSONValue::Array &list) {
            Pairs result;
            result.reserve(list.size());
            for (const JSONValue &element : list)
                result.emplace_back(*element.find(*key)->stringValue(), element);
            return result;
        };
        JSONValue::Array result;
        for (auto &pair : mergeKeyed(pairs(base), pairs(server), pairs(local), path))
            result.push_back(std::move(pair.second));
        return result;
    }

    auto isComposite = [](const JSONValue &v) { return v.isArray() || v.isObject(); };
    const bool composite = std::any_of(base.begin(), base.end(), isComposite) ||
                           std::any_of(server.begin(), server.end(), isComposite) ||
                           std::any_of(local.begin(), local.end(), isComposite);
    if (composite) {
        if (base.size() == server.size() && server.size() == local.size()) {
            JSONValue::Array result;
            for (size_t i = 0; i < server.size(); ++i) {
                if (std::optional<JSONValue> merged =
                        merge(base[i], server[i], local[i], extended(path, positionStep(i + 1))))
                    result.push_back(std::move(*merged));
            }
            return result;
        }
        return decide(location(path), JSONValue(base), JSONValue(server), JSONValue(local)) ? local : server;
    }

    // Scalars: a set merge, which never conflicts.
    JSONValue::Array removed, added;
    for (const JSONValue &element : base) {
        if (!containsValue(local, element))
            removed.push_back(element);
    }
    for (const JSONValue &element : local) {
        if (!containsValue(base, element))
            added.push_back(element);
    }
    if (!removed.empty() || !added.empty())
        m_autoMerged << location(path);
    JSONValue::Array result;
    for (const JSONValue &element : server) {
        if (!containsValue(removed, element))
            result.push_back(element);
    }
    for (const JSONValue &element : added) {
        if (!containsValue(result, element))
            result.push_back(element);
    }
    return result;
}

DataMerge::Pairs DataMerge::mergeKeyed(const Pairs &basePairs, const Pairs &serverPairs, const Pairs &localPairs,
                                       const QStringList &path)
{
    const KeyedList b(basePairs), s(serverPairs), l(localPairs);

    QStringList walk;
    QSet<QString> walked;
    for (const KeyedList *list : {&s, &l, &b}) {
        for (const QString &key : list->keys) {
            if (!walked.contains(key)) {
                walked.insert(key);
                walk << key;
            }
        }
    }

    QHash<QString, JSONValue> merged;
    for (const QString &key : walk) {
        const std::optional<JSONValue> bv = b.value(key), sv = s.value(key), lv = l.value(key);
        const QStringList place = extended(path, key);
        if (!sv && !lv)
            continue;
        if (!sv) {
            if (!bv) {
                merged.insert(key, *lv);
                m_autoMerged << location(place) + QCoreApplication::translate("DataMerge", " (neu)");
            } else if (!same(lv, bv) && decide(location(place), bv, sv, lv)) {
                merged.insert(key, *lv);
            }
            continue;
        }
        if (!lv) {
            if (!bv) {
                merged.insert(key, *sv);
            } else if (same(sv, bv)) {
                m_autoMerged << location(place) + QCoreApplication::translate("DataMerge", " (entfernt)");
            } else if (!decide(location(place), bv, sv, lv)) {
                merged.insert(key, *sv);
            }
            continue;
        }
        if (std::optional<JSONValue> value = merge(bv, sv, lv, place))
            merged.insert(key, std::move(*value));
    }

    // The order: the relative order of the keys all three hold decides which
    // side leads; the other side's keys are then put in beside their neighbours.
    auto commonOrder = [&](const KeyedList &list) {
        QStringList order;
        for (const QString &key : list.keys) {
            if (b.values.contains(key) && s.values.contains(key) && l.values.contains(key))
                order << key;
        }
        return order;
    };
    const QStringList baseOrder = commonOrder(b), serverOrder = commonOrder(s), localOrder = commonOrder(l);
    bool localLeads = false;
    if (serverOrder == baseOrder && localOrder != baseOrder) {
        localLeads = true;
        m_autoMerged << location(extended(path, orderStep()));
    } else if (serverOrder != baseOrder && localOrder != baseOrder && serverOrder != localOrder) {
        auto identifiers = [](const QStringList &order) {
            JSONValue::Array array;
            for (const QString &key : order)
                array.emplace_back(key);
            return JSONValue(std::move(array));
        };
        localLeads = decide(location(extended(path, orderStep())), identifiers(baseOrder), identifiers(serverOrder),
                            identifiers(localOrder));
    }
    const KeyedList &leading = localLeads ? l : s;
    const KeyedList &other = localLeads ? s : l;

    QStringList order;
    QSet<QString> placed;
    for (const QString &key : leading.keys) {
        if (merged.contains(key)) {
            order << key;
            placed.insert(key);
        }
    }
    for (qsizetype i = 0; i < other.keys.size(); ++i) {
        const QString &key = other.keys[i];
        if (!merged.contains(key) || placed.contains(key))
            continue;
        qsizetype at = 0;
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (placed.contains(other.keys[j])) {
                at = order.indexOf(other.keys[j]) + 1;
                break;
            }
        }
        while (at < order.size() && !other.values.contains(order[at]))
            ++at;
        order.insert(at, key);
        placed.insert(key);
    }

    Pairs result;
    result.reserve(size_t(order.size()));
    for (const QString &key : order)
        result.emplace_back(key, merged.value(key));
    return result;
}

} // namespace Ravelsund
