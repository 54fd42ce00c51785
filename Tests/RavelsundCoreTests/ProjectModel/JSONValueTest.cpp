#include "ProjectModel/JSONValue.h"
#include "ProjectModel/JSONError.h"

#include <QHash>
#include <cmath>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

struct WriteCase
{
    const char *input;
    const char *written;
    friend void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.input; }
};

class JSONValueWriting : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(JSONValueWriting, WritesNumbersByTheIntegerRule)
{
    const auto &c = GetParam();
    EXPECT_EQ(JSONValue::parse(c.input).toJson(), QByteArray(c.written)) << c.input;
}

INSTANTIATE_TEST_SUITE_P(Cases, JSONValueWriting,
                         ::testing::Values(WriteCase{"3.0", "3"}, WriteCase{"2.5", "2.5"}, WriteCase{"-0.0", "0"},
                                           WriteCase{"999999999999999", "999999999999999"},
                                           WriteCase{"-999999999999999", "-999999999999999"},
                                           WriteCase{"1000000000000000", "1e+15"},
                                           WriteCase{"12345678901234567890", "12345678901234567168"},
                                           WriteCase{"0.1", "0.1"}, WriteCase{"[true,null,\"a\"]", "[true,null,\"a\"]"},
                                           WriteCase{"{\"b\":1,\"a\":[]}", "{\"a\":[],\"b\":1}"}));

} // namespace

TEST(JSONValue, LargeNumbersReadBackToTheSameDouble)
{
    for (double x : {1e15, 1.2345678901234567e19, 0.1 + 0.2, -1e300, 5e-324}) {
        const JSONValue written(x);
        EXPECT_EQ(*JSONValue::parse(written.toJson()).numberValue(), x);
    }
}

TEST(JSONValue, NonFiniteNumbersCannotBeWritten)
{
    EXPECT_THROW(JSONValue(std::nan("")).toJson(), JSONError);
    EXPECT_THROW(JSONValue(HUGE_VAL).toJson(), JSONError);
}

TEST(JSONValue, StringWriterIsTotal)
{
    QString text = QStringLiteral("a\"b\\c\n\x01");
    text += QChar(0xD800); // lone surrogate
    text += QStringLiteral("😀é");
    const QByteArray json = JSONValue(text).toJson();
    EXPECT_EQ(json, QByteArray("\"a\\\"b\\\\c\\n\\u0001\\ud800") + QStringLiteral("😀é").toUtf8() + "\"");
    EXPECT_TRUE(JSONValue::tryParse(json).has_value());
}

// Strings and keys come back as written, U+FEFF included wherever it stands
// inside them, raw or escaped; outside strings the text is read as before.
TEST(JSONValue, ByteOrderMarksInsideStringsAreKept)
{
    const QString bom(QChar(0xFEFF));
    const QByteArray raw("\xEF\xBB\xBF");
    struct Case
    {
        QByteArray json;
        JSONValue expected;
    };
    const std::vector<Case> cases{
        {"\"" + raw + "a\"", JSONValue(bom + "a")},
        {"\"" + raw + "\"", JSONValue(bom)},
        {"\"a" + raw + raw + "\"", JSONValue("a" + bom + bom)},
        {R"("\ufeffa")", JSONValue(bom + "a")},
        {"{\"" + raw + "k\": \"" + raw + "\\\"" + raw + "\"}",
         JSONValue(JSONValue::Object{{bom + "k", JSONValue(bom + "\"" + bom)}})},
        {"[\"\\\\\", \"" + raw + "\"]", JSONValue(JSONValue::Array{JSONValue("\\"), JSONValue(bom)})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JSONValue::parse(c.json), c.expected) << c.json.constData();
    // Written and read again: the same value.
    const JSONValue value(JSONValue::Object{{bom, JSONValue(bom + bom + "x" + bom)}});
    EXPECT_EQ(JSONValue::parse(value.toJson()), value);
    // A mark between values is still no JSON.
    EXPECT_FALSE(JSONValue::tryParse("[" + raw + "1]"));
}

TEST(JSONValue, EqualityAndHashing)
{
    EXPECT_NE(JSONValue::parse("true"), JSONValue::parse("1"));
    EXPECT_EQ(JSONValue::parse("1"), JSONValue::parse("1.0"));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_EQ(qHash(JSONValue(0.0)), qHash(JSONValue(-0.0)));
    const JSONValue a = JSONValue::parse(R"({"x":1,"y":{"p":[1,2]},"z":null})");
    const JSONValue b = JSONValue::parse(R"({"z":null,"y":{"p":[1,2]},"x":1.0})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(JSONValue::parse("[1,2]"), JSONValue::parse("[2,1]"));
}

TEST(JSONValue, Accessors)
{
    const JSONValue object = JSONValue::parse(R"({"a":null,"b":"t"})");
    EXPECT_EQ(object["a"], JSONValue());
    EXPECT_FALSE(object["missing"].has_value());
    EXPECT_EQ(object["b"]->stringValue(), QStringLiteral("t"));
    for (const char *json : {"[1]", "\"a\"", "null", "3"})
        EXPECT_FALSE(JSONValue::parse(json)["a"].has_value()) << json;
    EXPECT_EQ(JSONValue::parse("[1]").arrayValue()->size(), 1u);
    EXPECT_EQ(JSONValue::parse("4").numberValue(), 4.0);
    EXPECT_FALSE(JSONValue::parse("\"4\"").numberValue());
    EXPECT_THROW(JSONValue::parse("{"), JSONError);
    EXPECT_THROW(JSONValue::parse("1 2"), JSONError);
}

namespace {

struct TitleCase
{
    const char *json;
    QStringList languages;
    std::optional<QString> title;
    friend void PrintTo(const TitleCase &c, std::ostream *os)
    {
        *os << c.json;
        if (!c.languages.isEmpty())
            *os << " for " << c.languages.join(QStringLiteral(", ")).toStdString();
    }
};

class JSONValueDisplayTitle : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(JSONValueDisplayTitle, FollowsKeysAndLanguages)
{
    const auto &c = GetParam();
    EXPECT_EQ(JSONValue::parse(c.json).displayTitle(c.languages), c.title) << c.json;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONValueDisplayTitle,
    ::testing::Values(TitleCase{R"({"title":"","titel":"Über uns"})", {}, QStringLiteral("Über uns")},
                      TitleCase{R"({"title":5,"name":"Team"})", {}, QStringLiteral("Team")},
                      TitleCase{R"({"title":{"fr":"Accueil","en":"Home"}})", {"fr-CH"}, QStringLiteral("Accueil")},
                      TitleCase{R"({"title":{"fr":"Accueil","en":"Home"}})", {}, QStringLiteral("Home")},
                      TitleCase{R"({"title":{"it":"Ciao","es":"Hola"}})", {"fr"}, QStringLiteral("Hola")},
                      TitleCase{R"({"title":{"de":""},"label":"Menü"})", {}, QStringLiteral("Menü")},
                      TitleCase{R"({"title":"  "})", {}, QStringLiteral("  ")}, TitleCase{R"(["a"])", {}, std::nullopt},
                      TitleCase{R"("a")", {}, std::nullopt}, TitleCase{R"({})", {}, std::nullopt},
                      TitleCase{R"({"x":"y"})", {}, std::nullopt}));

} // namespace
