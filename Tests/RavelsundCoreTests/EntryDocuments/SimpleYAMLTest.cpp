#include "EntryDocuments/SimpleYAML.h"

#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/Error.h"
#include "Support/AwaitTask.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <iostream>
#include <random>
#include <string>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

// Whatever SimpleYAML answers must be what the script reads from the same
// front matter; where the script fails, SimpleYAML must not answer.
class SimpleYAMLTest : public ::testing::Test
{
protected:
    // The script's data of front matter `source`, or its error.
    QString script(const QString &source)
    {
        try {
            return QString::fromUtf8(awaitTask(m_engine->data("---\n" + source + "---\n")).toJson());
        } catch (const Error &error) {
            return "Fehler: " + error.message();
        }
    }

    // Checks one text; true when SimpleYAML answered.
    bool agrees(const QString &source)
    {
        const std::optional<JSONValue> quick = SimpleYAML::read(source);
        if (!quick)
            return false;
        const JSONValue data = quick->isNull() ? JSONValue(JSONValue::Object{}) : *quick;
        EXPECT_EQ(QString::fromUtf8(data.toJson()), script(source)) << source.toStdString();
        return true;
    }

    std::shared_ptr<ScriptEngine> m_engine = std::make_shared<ScriptEngine>();
};

TEST_F(SimpleYAMLTest, ReadsTheUsualFrontMatterAsTheScriptDoes)
{
    const QString answered[] = {
        "title: Hallo Welt\ndate: 2024-01-15\ndraft: false\n",
        "title: 'It''s' # Kommentar\nsubtitle: \"Zitat: ja\"\n\n# Zeile\nempty:\nnothing: ~\n",
        "n: 12\nm: -0\np: +3\nf: 1.50\ne: 1e3\nd: .5\ng: 1.\no: 0o17\nh: 0x1F\ni: .inf\nj: -.Inf\nk: .nan\nbig: 1e400\n",
        "yes: yes\nno: no\non: on\nt: True\nf: FALSE\nnu: NULL\nnum: 1_000\nzeit: 08:15\nver: 1.2.3\n",
        "tags: [verein, \"nummer 1\", 'b', 7, true, ~]\nleer: []\nluft: [ ]\nkomma: [a, ]\n",
        "tags:\n- a\n- b\nmehr:\n  - x\n  -\n  - 3\n",
        "seo:\n  title: S\n  noindex: false\nlinks:\n  - label: Start\n    href: https://e.org/?q=1#frag\n  - label: Zwei\n",
        "tiefer:\n  a:\n    b:\n      - [x, y]\n      - c: 1\n",
        "url: https://e.org/a:b\nslug: c#-tipps\numlaut: Grüße 😀\nstrich: -x\nfrage: ?x\ndoppel: :x\n",
        "title: A\r\nlist:\r\n  - x\r\n",
        "",
        "# nur Kommentar\n\n",
        "title: Nachgestellt   \nquote: \"  Leer  \"\n",
    };
    for (const QString &source : answered)
        EXPECT_TRUE(agrees(source)) << "not answered: " << source.toStdString();
}

// Numbers read the same on a desktop whose locale writes a decimal comma.
TEST_F(SimpleYAMLTest, ReadsNumbersTheSameUnderAGermanLocale)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale here (.ci/run generates one)";
    const std::optional<JSONValue> plain = SimpleYAML::read(
        "rating: 4.5\nhalf: .5\nkilo: 1.5e3\nneg: -0.25\ntiny: 1e-400\nhuge: -1e400\nseo:\n  priority: 0.8\n");
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_TRUE(plain);
    EXPECT_EQ(QString::fromUtf8(plain->toJson()),
              R"({"half":0.5,"huge":null,"kilo":1500,"neg":-0.25,"rating":4.5,"seo":{"priority":0.8},"tiny":0})");
}

TEST_F(SimpleYAMLTest, LeavesWhatItCannotBeSureOfToTheScript)
{
    const QString left[] = {
        "text: |\n  zwei\n  Zeilen\n",             // block scalar
        "text: lang\n  weiter\n",                  // value over two lines
        "a: &x 1\nb: *x\n",                        // anchor and alias
        "a: !!str 1\n",                            // tag
        "a: \"\\u00e4\"\n",                        // escape
        "a: \"x\"#c\n",                            // comment right after a quote
        "a: [x, y]#c\n",                           // … or a bracket
        "a: {b: 1}\n",                             // mapping in braces
        "a: [x, [y]]\n",                           // list in a list in brackets
        "a: [x: y]\n",                             // pair in brackets
        "a: [x,\n  y]\n",                          // brackets over two lines
        "a: 1\na: 2\n",                            // key twice
        "1: x\n",                                  // key that is a number
        "null: x\n",                               // … null
        "__proto__: x\n",                          // … special in the script
        "<<: x\n",
        "? a\n: b\n",                              // explicit key
        "%YAML 1.2\n---\na: 1\n",                  // directive
        "a: 1\n...\n",                             // document end
        "nur ein Text\n",                          // no mapping
        "- a\n",
        "a:\tb\n",                                 // tab
        "a: x\n b: y\n",                           // broken indentation
        "a: 12345678901234567890\n",               // integer beyond exact doubles
        "a: \"ungeschlossen\n",
        "a: b: c\n",
        "a: @x\n",
        "tags: [a, -]\n",                         // lone dash in brackets: an error to the script
        "tags: [-]\n",
    };
    for (const QString &source : left)
        EXPECT_FALSE(SimpleYAML::read(source)) << "answered: " << source.toStdString();
}

// Shapes at the edge of what the script's library takes: a key whose ":"
// stands far from its start, nesting deeper than is usual (and than the
// script's answer can carry), a deep list that once ran the reader out of
// stack. Each is either left to the script or read as the script reads it.
TEST_F(SimpleYAMLTest, LongKeysAndDeepNestingAreTheScriptsOrAgree)
{
    QString astral;
    for (int i = 0; i < 500; ++i)
        astral += QString::fromUcs4(U"\U0001F600", 1);
    const auto nested = [](int depth) {
        QString text = "a:\n";
        for (int i = 1; i < depth; ++i)
            text += QString(2 * i, u' ') + "b:\n";
        return text + QString(2 * depth, u' ') + "c: 1\n";
    };
    const auto dashes = [](int depth) { return "a:\n  " + QString("- ").repeated(depth) + "x\n"; };

    // Beyond the reach of a key: 1000 units of astral characters and 30 blanks.
    EXPECT_FALSE(SimpleYAML::read(astral + QString(30, u' ') + ": x\n"));
    EXPECT_TRUE(script(astral + QString(30, u' ') + ": x\n").startsWith("Fehler: "));
    // Within it: answered as the script does.
    EXPECT_TRUE(agrees(astral + QString(20, u' ') + ": x\n"));
    EXPECT_TRUE(agrees(QString(1020, u'k') + "   : x\n"));
    EXPECT_FALSE(SimpleYAML::read(QString(1022, u'k') + "   : x\n"));

    EXPECT_TRUE(agrees(nested(8)));
    EXPECT_TRUE(agrees(dashes(8)));
    for (const int depth : {100, 1100}) {
        EXPECT_FALSE(SimpleYAML::read(nested(depth))) << depth;
        EXPECT_FALSE(SimpleYAML::read(dashes(depth))) << depth;
    }
    // About 96 KB of dashes: declined at once, and the script answers with
    // its own German refusal instead of running out of stack.
    const QString deep = dashes(48000);
    EXPECT_FALSE(SimpleYAML::read(deep));
    EXPECT_EQ(script(deep), "Fehler: Ungültiges YAML: mehr als 256 Ebenen verschachtelt");
}

// Front matter put together at random from keys, values and layouts that
// are plain and ones that are not: every answer must be the script's.
TEST_F(SimpleYAMLTest, AgreesWithTheScriptOnRandomFrontMatter)
{
    QString astralKey;
    for (int i = 0; i < 505; ++i)
        astralKey += QString::fromUcs4(U"\U0001F600", 1);
    const QStringList keys = {"title", "date", "tags", "a b", "\"quoted\"", "'single'", "k:x", "-k", "1", "true",
                              "null", "~", "__proto__", "<<", "#k", "titel", "x", "ä", QString(1018, u'k'),
                              QString(1030, u'k'), astralKey, "\"" + QString(1020, u'q') + "\""};
    const QStringList scalars = {
        "Hallo Welt", "1", "-0", "+12", "007", "0o17", "0o8", "0x1F", "0xG", "1e3", "1E-2", ".5", "1.", "1_000",
        "12345678901234", "1234567890123456", ".inf", "-.Inf", ".nan", ".NAN", "~", "null", "Null", "nULL", "yes",
        "True", "FALSE", "tRUE", "2024-01-15", "2024-01-15T08:15:00Z", "08:15", "1:20", "c#-tipps", "a #kommentar",
        "https://x.y/z?q=1#frag", "'it''s'", "''", "\"\"", "\"a \"\"", "\"a\"#c", "'a'#c", "\"a\" #c", "'\"#'",
        "\"\\u00e4\"", "\"tab\\there\"", "&anker x", "*alias", "!tag x", "!!str 1", "|", ">", "@at", "`tick", "%pct",
        "-", "- x", ": x", "?", "? x", "x: y", "ä ö ü 😀", "a,b", "[a]", "x  ", "=", "-x", "+", ".", "1.2.3",
        "0.0", "-1.5e+3", "+.inf", "0o", "0x"};
    const QStringList flowItems = {"a", "\"b c\"", "'d'", "1", "true", "~", "", "[x]", "{y: 1}", "e: f", "g h",
                                   "https://x.y", "#c", " ", "-1.5", "-", "- x", "-x", "--", "0.8", ".5"};
    std::mt19937 random(20261216);
    const auto pick = [&](const QStringList &list) { return list[int(random() % unsigned(list.size()))]; };
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };

    std::function<QString(int, int)> value = [&](int indent, int depth) -> QString {
        const QString pad(indent, u' ');
        const int kind = int(random() % 10);
        if (depth < 3 && kind == 0) { // nested mapping
            QString text = "\n";
            const int n = 1 + int(random() % 3);
            for (int i = 0; i < n; ++i)
                text += pad + "  " + pick(keys) + ":" + value(indent + 2, depth + 1);
            return text;
        }
        if (depth < 3 && kind == 4 && chance(5)) { // deep list of lists
            return "\n" + pad + "  " + QString("- ").repeated(chance(50) ? 63 : 70) + "x\n";
        }
        if (depth < 3 && kind == 1) { // block list, indented or not
            const QString itemPad = chance(50) ? pad + "  " : pad;
            QString text = "\n";
            const int n = 1 + int(random() % 3);
            for (int i = 0; i < n; ++i) {
                if (chance(30))
                    text += itemPad + "- " + pick(keys) + ":" + value(itemPad.size() + 2, depth + 1);
                else
                    text += itemPad + "-" + (chance(90) ? " " + pick(scalars) : QString()) + "\n";
            }
            return text;
        }
        if (kind == 2) { // list in brackets
            QStringList items;
            const int n = int(random() % 4);
            for (int i = 0; i < n; ++i)
                items << pick(flowItems);
            return " [" + items.join(chance(80) ? ", " : ",") + "]" + (chance(10) ? " # k" : "") + "\n";
        }
        if (kind == 3)
            return "\n";
        return " " + pick(scalars) + (chance(10) ? "   " : "") + (chance(10) ? " # Kommentar" : "") + "\n";
    };

    int answered = 0;
    const int cases = 1500;
    for (int c = 0; c < cases; ++c) {
        QString source;
        const int n = 1 + int(random() % 5);
        for (int i = 0; i < n; ++i) {
            if (chance(10))
                source += chance(50) ? "# Zeile\n" : "\n";
            source += (chance(3) ? " " : "") + pick(keys) + (chance(5) ? " " : "") + ":" + value(0, 0);
        }
        if (chance(10))
            source.replace("\n", "\r\n");
        if (agrees(source))
            ++answered;
    }
    // Not a goal, a sign: most plain front matter needs no script.
    std::cout << answered << " of " << cases << " answered without the script\n";
}

} // namespace
