// Generated three-way merges that check the laws every merge must keep:
// an unchanged side gives the other side; equal sides give that value;
// disjoint changes both survive; what is reported as a conflict is exactly
// what both sides changed differently; and nothing outside the changed
// fields moves in an entry's text. The generator is seeded, and a failure
// names the case's seed so it can be replayed.

#include "FileMergeFixture.h"
#include "Merge/DataMerge.h"
#include "Merge/MergeEquality.h"

#include <random>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

using MergeEquality::same;

// A source of random JSON values whose draws all come from one seeded engine. The same seed gives
// the same case only while the order and number of draws stay the same, so an added draw changes
// the cases after it. The standard does not fix how uniform_int_distribution maps numbers, so
// another standard library may give other cases.
class Generator
{
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return below(100) < percent; }

    JSONValue scalar()
    {
        // The pools are small on purpose of the laws: two sides must often arrive at equal values
        // by chance. Cases 4 and 5 both fall to the default, one of the letters a to d.
        switch (below(6)) {
        case 0:
            return JSONValue(below(3));
        case 1:
            return JSONValue(below(2) == 0);
        case 2:
            return JSONValue();
        case 3: // the same text in two normal forms
            return JSONValue(chance(50) ? QStringLiteral("Caf\u00e9") : QStringLiteral("Cafe\u0301"));
        default:
            return JSONValue(QString(QChar(u'a' + below(4))));
        }
    }

    JSONValue value(int depth)
    {
        // At depth 0 only scalars are possible, which ends the recursion. Above that, half the
        // values are scalars, and the rest are split evenly between lists of scalars, lists of
        // objects with an id, and objects.
        const int kind = depth > 0 ? below(6) : 0;
        if (kind <= 2)
            return scalar();
        if (kind == 3) {
            JSONValue::Array list;
            for (int i = below(4); i > 0; --i)
                list.push_back(scalar());
            return JSONValue(std::move(list));
        }
        if (kind == 4) {
            JSONValue::Array list;
            // An id is taken out of the pool when used, so ids are unique within a list. At most
            // three elements are made from four ids, so the pool never runs empty.
            QStringList ids = {"x", "y", "z", "w"};
            for (int i = below(4); i > 0; --i) {
                JSONValue::Object element = *object(depth - 1).objectValue();
                element["id"] = ids.takeAt(below(int(ids.size())));
                list.push_back(JSONValue(std::move(element)));
            }
            return JSONValue(std::move(list));
        }
        return object(depth - 1);
    }

    JSONValue object(int depth)
    {
        JSONValue::Object result;
        for (const char *key : {"a", "b", "c", "d"}) {
            // Each key is present in 60 of 100 cases, so an object may also be empty.
            if (chance(60))
                result[key] = value(depth);
        }
        return JSONValue(std::move(result));
    }

    // A variant with some places changed, removed or added.
    JSONValue changed(const JSONValue &value, int depth)
    {
        // Each place is left alone in 60 of 100 cases, so many changes of the two sides fall on
        // different places.
        if (!chance(40))
            return value;
        // An object with depth left is edited field by field and stays an object. The data test
        // relies on this when it reads the fields of the server's and the local version.
        if (const JSONValue::Object *object = value.objectValue(); object && depth > 0) {
            JSONValue::Object result = *object;
            for (const char *key : {"a", "b", "c", "d"}) {
                const auto found = result.find(key);
                if (found == result.end()) {
                    // The parameter value hides the method of the same name, hence this->.
                    if (chance(20))
                        result[key] = this->value(depth - 1);
                } else if (chance(20)) {
                    // Erasing is harmless to the loop, which runs over the fixed keys and not over
                    // the map.
                    result.erase(found);
                } else {
                    // The field gets its own draw further down, so it may well stay unchanged.
                    found->second = changed(found->second, depth - 1);
                }
            }
            return JSONValue(std::move(result));
        }
        if (const JSONValue::Array *list = value.arrayValue(); list && chance(60)) {
            JSONValue::Array result = *list;
            // Removes one element or swaps the first with the last. An empty list stays empty, and
            // swapping in a list of one changes nothing, so a "changed" list can equal the old
            // one.
            if (!result.empty() && chance(50))
                result.erase(result.begin() + below(int(result.size())));
            else if (!result.empty())
                std::swap(result.front(), result.back());
            return JSONValue(std::move(result));
        }
        // Replaces the whole value, possibly by another type, and possibly by an equal one.
        return this->value(depth);
    }

private:
    std::mt19937 m_random;
};

// Every recorded conflict is a place both sides changed, and differently.
void expectGenuineConflicts(const DataMerge &merge)
{
    // Answered conflicts are held to the same rule as open ones: an answer does not make a place a
    // conflict.
    for (const auto *list : {&merge.conflicts(), &merge.resolved()}) {
        for (const DataMerge::Conflict &c : *list) {
            EXPECT_FALSE(same(c.server, c.local)) << c.location.toStdString();
            EXPECT_FALSE(same(c.base, c.server)) << c.location.toStdString();
            EXPECT_FALSE(same(c.base, c.local)) << c.location.toStdString();
        }
    }
}

TEST(MergeLaws, tenThousandDataMerges)
{
    for (unsigned seed = 1; seed <= 10000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Generator g(seed);
        const JSONValue base = g.object(3);
        const JSONValue server = g.changed(base, 3);
        const JSONValue local = g.changed(base, 3);

        DataMerge onlyLocal;
        EXPECT_TRUE(same(onlyLocal.merge(base, base, local, {}), local));
        EXPECT_TRUE(onlyLocal.conflicts().empty());
        // Something is reported as taken over exactly when the local side differs from the base.
        EXPECT_EQ(onlyLocal.autoMerged().isEmpty(), same(base, local));

        DataMerge onlyServer;
        EXPECT_TRUE(same(onlyServer.merge(base, server, base, {}), server));
        // autoMerged names only what was taken from the local side, so the server's own changes
        // leave it empty.
        EXPECT_TRUE(onlyServer.autoMerged().isEmpty() && onlyServer.conflicts().empty());

        DataMerge equal;
        EXPECT_TRUE(same(equal.merge(base, local, local, {}), local));
        EXPECT_TRUE(equal.autoMerged().isEmpty() && equal.conflicts().empty());

        DataMerge open;
        // This merge has no callback, so its conflicts stay open and the server's values stand in
        // the result.
        const std::optional<JSONValue> merged = open.merge(base, server, local, {});
        expectGenuineConflicts(open);
        // Answering every conflict for the local side yields local values there.
        DataMerge localWins([](const QString &) { return std::optional<MergeChoice>(MergeChoice::local); });
        localWins.merge(base, server, local, {});
        EXPECT_TRUE(localWins.conflicts().empty());
        // Answering must not change what is found: each conflict left open above appears here as
        // resolved, no more and no fewer.
        EXPECT_EQ(localWins.resolved().size(), open.conflicts().size());

        // Flat fields: the conflicts are exactly the fields both sides changed
        // differently; every other field carries the side that changed it.
        const JSONValue::Object &b = *base.objectValue(), &s = *server.objectValue(), &l = *local.objectValue();
        // The loop below dereferences the merged object, so anything else has to end the test
        // here.
        ASSERT_TRUE(merged && merged->isObject());
        QStringList expectedConflicts, flatKeys;
        for (const char *key : {"a", "b", "c", "d"}) {
            // A missing field becomes nullopt and so stays distinct from a field that holds null.
            auto at = [key](const JSONValue::Object &o) {
                const auto found = o.find(key);
                return found == o.end() ? std::nullopt : std::optional<JSONValue>(found->second);
            };
            const auto bv = at(b), sv = at(s), lv = at(l), mv = at(*merged->objectValue());
            bool composite = false;
            // One list or object among the three versions is enough to leave the key out, since
            // the simple rule below holds for whole values only.
            for (const auto &v : {bv, sv, lv})
                composite = composite || (v && (v->isArray() || v->isObject()));
            if (composite)
                continue; // nested places are held to the laws above
            flatKeys << key;
            // All three differ, for example base 1, server 2, local 3: a conflict, and 2 stays.
            if (!same(bv, sv) && !same(bv, lv) && !same(sv, lv)) {
                expectedConflicts << key;
                EXPECT_TRUE(same(mv, sv)) << key;
            } else {
                // If the local side kept the base, the server's state holds, including a removal.
                // Otherwise the local value holds: base 1, server 1, local 2 gives 2, and where
                // both sides set 3 it is 3 either way.
                EXPECT_TRUE(same(mv, same(bv, lv) ? sv : lv)) << key;
            }
        }
        QStringList flatConflicts;
        for (const DataMerge::Conflict &c : open.conflicts()) {
            // The location of a top-level field is its bare key, so this drops conflicts inside
            // nested values and those of the keys skipped above.
            if (flatKeys.contains(c.location))
                flatConflicts << c.location;
        }
        // If any two of the three versions are equal as a whole, there may be no conflict at all,
        // nested ones included.
        if (!same(base, server) && !same(base, local) && !same(server, local)) {
            EXPECT_EQ(flatConflicts, expectedConflicts);
        } else {
            EXPECT_TRUE(open.conflicts().empty());
        }
        // Stops at the first failing seed, so the output names one case to replay.
        if (HasFailure())
            return;
    }
}

// Entry texts: one line per front-matter field and a body of short lines.
class EntryLaws : public FileMergeFixture
{
protected:
    struct Version
    {
        // The map is sorted, so a generated text has its fields in name order.
        std::map<QString, QString> fields; // key → YAML scalar
        QStringList body;

        QString text() const
        {
            QString result = QStringLiteral("---\n");
            for (const auto &[key, value] : fields)
                result += key + QStringLiteral(": ") + value + u'\n';
            return result + QStringLiteral("---\n") + body.join(u'\n') + u'\n';
        }
    };

    static Version randomVersion(Generator &g)
    {
        Version v;
        for (const char *key : {"alpha", "beta", "gamma", "delta", "eps", "zeta"}) {
            if (g.chance(70))
                v.fields[key] = randomScalar(g);
        }
        // The body has six lines, and changed() keeps that number, which its index below(6) relies
        // on.
        for (int i = 0; i < 6; ++i)
            v.body << QStringLiteral("Zeile %1").arg(i);
        return v;
    }
    static QString randomScalar(Generator &g)
    {
        // Every entry fits on one line. The search for unchanged lines in the test below depends
        // on that.
        static const QStringList pool = {"1", "2", "wort", "\"zwei Worte\"", "true", "Caf\u00e9", "Cafe\u0301"};
        return pool[g.below(int(pool.size()))];
    }
    static Version changed(Generator &g, const Version &v)
    {
        Version result = v;
        for (const char *key : {"alpha", "beta", "gamma", "delta", "eps", "zeta"}) {
            if (!g.chance(30))
                continue;
            // Only an existing field can be removed. Otherwise it gets a new scalar, which may be
            // the old one again.
            if (result.fields.count(key) && g.chance(30))
                result.fields.erase(key);
            else
                result.fields[key] = randomScalar(g);
        }
        // With only two endings, both sides can change the same line in the same way or
        // differently.
        if (g.chance(30))
            result.body[g.below(6)] += QStringLiteral(" geändert%1").arg(g.below(2));
        return result;
    }
};

TEST_F(EntryLaws, generatedEntryMerges)
{
    // A positive number in the environment variable sets the number of cases. If it is unset or
    // not a number, Qt returns 0 and 10000 cases run.
    const int count = qEnvironmentVariableIntValue("RAVELSUND_ENTRY_LAW_CASES") > 0
                          ? qEnvironmentVariableIntValue("RAVELSUND_ENTRY_LAW_CASES")
                          : 10000;
    for (int seed = 1; seed <= count; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Generator g{unsigned(seed)};
        const Version base = randomVersion(g), server = changed(g, base), local = changed(g, base);
        auto data = [this](const QString &text) { return recorder().engine().callBlocking("data", {text}); };

        // The seed picks the law: only the local side changed, then only the server or both
        // equally, then both independently.
        switch (seed % 3) {
        case 0: {
            const auto outcome = sync().mergeEntry("e.md", base.text(), base.text(), local.text(), answering());
            // The fields are compared as data, because local changes are written into the server's
            // text and new fields may stand elsewhere than in the local text. The body is compared
            // exactly.
            EXPECT_TRUE(same(data(outcome.text), data(local.text())));
            EXPECT_TRUE(outcome.text.endsWith(QStringLiteral("---\n") + local.body.join(u'\n') + u'\n'));
            EXPECT_TRUE(outcome.conflicts.empty());
            break;
        }
        case 1: {
            // Here the server's text must come back byte for byte, not merely with equal data.
            EXPECT_EQ(sync().mergeEntry("e.md", base.text(), server.text(), base.text(), answering()).text,
                      server.text());
            EXPECT_EQ(sync().mergeEntry("e.md", base.text(), local.text(), local.text(), answering()).text,
                      local.text());
            break;
        }
        default: {
            const auto outcome = sync().mergeEntry("e.md", base.text(), server.text(), local.text(), answering());
            QStringList expectedConflicts, takenFromLocal;
            const JSONValue::Object b = *data(base.text()).objectValue(), s = *data(server.text()).objectValue(),
                                    l = *data(local.text()).objectValue();
            // These names are in alphabetical order, unlike in the generator, because the
            // conflicts are reported in name order and the lists are compared with their order.
            for (const char *key : {"alpha", "beta", "delta", "eps", "gamma", "zeta"}) {
                auto at = [key](const JSONValue::Object &o) {
                    const auto found = o.find(key);
                    return found == o.end() ? std::nullopt : std::optional<JSONValue>(found->second);
                };
                const auto bv = at(b), sv = at(s), lv = at(l);
                if (!same(bv, sv) && !same(bv, lv) && !same(sv, lv))
                    expectedConflicts << key;
                else if (!same(bv, lv) && !same(sv, lv))
                    takenFromLocal << key;
            }
            QStringList conflicts;
            for (const MergeConflict &c : outcome.conflicts) {
                // A conflict over the body has no field and is left out of this comparison.
                if (c.field)
                    conflicts << *c.field;
            }
            EXPECT_EQ(conflicts, expectedConflicts);
            // The server's lines of every field not taken from the local side stay as they were.
            for (const auto &[key, value] : server.fields) {
                // Fields with an open conflict are checked too, since without an answer the
                // server's line stays.
                if (!takenFromLocal.contains(key)) {
                    // The leading line break ties the key to the start of a line; the opening
                    // fence supplies it for the first field.
                    EXPECT_TRUE(outcome.text.contains(u'\n' + key + QStringLiteral(": ") + value + u'\n'))
                        << key.toStdString();
                }
            }
            // If the local body equals the base's or the server's, the result must end with the
            // server's body. Other bodies go through the line merge and are not checked here.
            const bool bodyChangedLocally = local.body != base.body && local.body != server.body;
            if (!bodyChangedLocally) {
                EXPECT_TRUE(outcome.text.endsWith(QStringLiteral("---\n") + server.body.join(u'\n') + u'\n'));
            }
            break;
        }
        }
        if (HasFailure())
            return;
    }
}

} // namespace
