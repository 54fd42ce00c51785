#include "Merge/MergeEquality.h"

namespace Ravelsund::MergeEquality {

namespace {

bool isLatin1Only(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x300) // below U+0300 nothing composes or decomposes differently
            return false;
    }
    return true;
}

} // namespace

bool sameText(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Texts that hold nothing a normal form could change differ as they are.
    if (isLatin1Only(a) && isLatin1Only(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool same(const JSONValue &a, const JSONValue &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::String:
        return sameText(*a.stringValue(), *b.stringValue());
    case JSONValue::Kind::Array: {
        const JSONValue::Array &x = *a.arrayValue();
        const JSONValue::Array &y = *b.arrayValue();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i]))
                return false;
        }
        return true;
    }
    case JSONValue::Kind::Object: {
        const JSONValue::Object &x = *a.objectValue();
        const JSONValue::Object &y = *b.objectValue();
        if (x.size() != y.size())
            return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
            if (i->first != j->first || !same(i->second, j->second))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

bool same(const std::optional<JSONValue> &a, const std::optional<JSONValue> &b)
{
    if (!a || !b)
        return !a && !b;
    return same(*a, *b);
}

} // namespace Ravelsund::MergeEquality
