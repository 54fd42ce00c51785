#include "Editors/FieldValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace Ravelsund {
namespace {

using Change = FieldValues::Change;

Field field(FieldKind kind, bool required = false, bool nullable = false)
{
    return Field(QStringLiteral("feld"), std::move(kind), required, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, nullable);
}

TEST(FieldValues, LabelsMarkRequiredFields)
{
    EXPECT_EQ(FieldValues::label(field(FieldKind::text(), true)), "feld *");
    EXPECT_EQ(FieldValues::spokenLabel(field(FieldKind::text(), true)), "feld, Pflichtfeld");
    EXPECT_EQ(FieldValues::label(field(FieldKind::text())), "feld");
    EXPECT_EQ(FieldValues::spokenLabel(field(FieldKind::text())), "feld");
}

TEST(FieldValues, EmptiedTextAndChoiceFollowRequiredAndNullable)
{
    struct Case
    {
        bool required, nullable;
        Change text, choice;
    };
    const Case cases[] = {
        {false, false, Change::remove(), Change::remove()},
        {false, true, Change::remove(), Change::remove()},
        {true, true, Change::store(nullptr), Change::store(nullptr)},
        {true, false, Change::store(QString()), Change::remove()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "required " << c.required << " nullable " << c.nullable);
        EXPECT_EQ(FieldValues::writeText(field(FieldKind::text(), c.required, c.nullable), {}), c.text);
        EXPECT_EQ(FieldValues::writeChoice(field(FieldKind::choice({"a"}), c.required, c.nullable), {}), c.choice);
    }
    EXPECT_EQ(FieldValues::writeText(field(FieldKind::text()), " a "), Change::store(" a "));
    // A number in a text field shows as empty text.
    EXPECT_EQ(FieldValues::text(JSONValue(3.0)), "");
}

TEST(FieldValues, NumberInputReadsGermanTextAndKeepsBadTextForTheValidation)
{
    struct Case
    {
        const char *text;
        FieldKind kind;
        Change expected;
    };
    const Case cases[] = {
        {"3,5", FieldKind::number(), Change::store(3.5)},
        {" 12\t", FieldKind::number(), Change::store(12.0)},
        {"1e3", FieldKind::number(), Change::store(1000.0)},
        {"-0,25", FieldKind::number(), Change::store(-0.25)},
        {"+4", FieldKind::number(), Change::store(4.0)},
        {"7", FieldKind::integer(), Change::store(7.0)},
        // A fraction in a whole-number field is not rounded behind the
        // user's back: the validation reports it.
        {"9.6", FieldKind::integer(), Change::store(9.6)},
        {"6,5", FieldKind::integer(), Change::store(6.5)},
        // Text that is no number is kept as typed, for the validation.
        {"abc", FieldKind::integer(), Change::store(QString("abc"))},
        {"12 €", FieldKind::number(), Change::store(QString("12 €"))},
        {"inf", FieldKind::number(), Change::store(QString("inf"))},
        {"nan", FieldKind::number(), Change::store(QString("nan"))},
        {"1e400", FieldKind::number(), Change::store(QString("1e400"))},
        {"0x10", FieldKind::number(), Change::store(QString("0x10"))},
        {"1,2,3", FieldKind::number(), Change::store(QString("1,2,3"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FieldValues::writeNumber(field(c.kind), QString::fromUtf8(c.text)), c.expected);
    }
    EXPECT_EQ(FieldValues::writeNumber(field(FieldKind::number()), "  "), Change::remove());
    EXPECT_EQ(FieldValues::writeNumber(field(FieldKind::number(), true, true), ""), Change::store(nullptr));
    EXPECT_EQ(FieldValues::writeNumber(field(FieldKind::number(), true, false), ""), Change::store(QString()));
}

TEST(FieldValues, NumbersShowWholeOrInShortestDoubleForm)
{
    EXPECT_EQ(FieldValues::numberText(JSONValue(3.0)), "3");
    EXPECT_EQ(FieldValues::numberText(JSONValue(-12.0)), "-12");
    EXPECT_EQ(FieldValues::numberText(JSONValue(2.5)), "2.5");
    EXPECT_EQ(FieldValues::numberText(JSONValue(0.1)), "0.1");
    // Text kept for the validation shows as it is.
    EXPECT_EQ(FieldValues::numberText(JSONValue("6,5")), "6,5");
    EXPECT_EQ(FieldValues::numberText(std::nullopt), "");
    // Beyond the 64-bit range the whole number is written out, not wrapped.
    EXPECT_EQ(FieldValues::numberText(JSONValue(1e20)), "100000000000000000000.0");
    EXPECT_EQ(FieldValues::doubleText(3.0), "3.0");
    EXPECT_EQ(FieldValues::doubleText(0.0001), "0.0001");
    EXPECT_EQ(FieldValues::doubleText(0.00001), "1e-05");
}

TEST(FieldValues, SwitchesDatesAndSummaries)
{
    Field withDefault = field(FieldKind::boolean());
    withDefault.defaultValue = JSONValue(true);
    EXPECT_TRUE(FieldValues::boolValue(withDefault, std::nullopt));
    EXPECT_FALSE(FieldValues::boolValue(withDefault, JSONValue(false)));
    EXPECT_FALSE(FieldValues::boolValue(field(FieldKind::boolean()), JSONValue("true")));

    EXPECT_EQ(FieldValues::calendarDate(JSONValue("2024-05-01")), QDate(2024, 5, 1));
    EXPECT_FALSE(FieldValues::calendarDate(JSONValue("2024-05-01T10:00:00Z")));
    EXPECT_FALSE(FieldValues::calendarDate(JSONValue("morgen")));
    EXPECT_FALSE(FieldValues::calendarDate(JSONValue("2024-02-30")));

    const std::pair<std::optional<JSONValue>, QString> summaries[] = {
        {std::nullopt, "—"},
        {JSONValue(JSONValue::Object{}), "0 Felder"},
        {JSONValue(JSONValue::Array{}), "leer"},
        {JSONValue(JSONValue::Array{1, 2}), "2 Einträge"},
        {JSONValue(true), "bool(true)"},
        {JSONValue(3.0), "number(3.0)"},
        {JSONValue("a\"b\\\n"), "string(\"a\\\"b\\\\\\n\")"},
        {JSONValue(nullptr), "null"},
    };
    for (const auto &[value, text] : summaries)
        EXPECT_EQ(FieldValues::summary(value), text);
}

TEST(FieldValues, EditableKindsAndEmptyValues)
{
    const Field unknownMember("x", FieldKind::unknown("ohne type"), false, {}, {}, {}, {}, false);
    const Field requiredText("name", FieldKind::text(), true, {}, {}, {}, {}, false);
    const Field optionalText("rolle", FieldKind::text(), false, {}, {}, {}, {}, false);
    EXPECT_TRUE(FieldValues::editable(FieldKind::list(FieldKind::text())));
    EXPECT_FALSE(FieldValues::editable(FieldKind::list(FieldKind::unknown("anyOf"))));
    EXPECT_FALSE(FieldValues::editable(FieldKind::dictionary(FieldKind::object({unknownMember}))));
    EXPECT_TRUE(FieldValues::editable(FieldKind::object({requiredText})));

    EXPECT_EQ(FieldValues::emptyValue(FieldKind::choice({"news", "reise"})), JSONValue("news"));
    EXPECT_EQ(FieldValues::emptyValue(FieldKind::integer()), JSONValue(0));
    EXPECT_EQ(FieldValues::emptyValue(FieldKind::object({requiredText, optionalText})),
              JSONValue(JSONValue::Object{{"name", ""}}));
}

TEST(FieldValues, KeysAndItemTitles)
{
    EXPECT_EQ(FieldValues::newKey({}), "neu");
    EXPECT_EQ(FieldValues::newKey({"neu", "neu-2"}), "neu-3");
    EXPECT_EQ(FieldValues::keyProblem("  ", "a", {"a"}), "Schlüssel fehlt");
    EXPECT_EQ(FieldValues::keyProblem("b", "a", {"a", "b"}), "Gibt es schon");
    EXPECT_FALSE(FieldValues::keyProblem(" a ", "a", {"a"}));

    const JSONValue::Array items{JSONValue::Object{{"title", "Start"}},
                                 JSONValue::Object{{"label", ""}, {"name", "Impressum"}},
                                 JSONValue::Object{{"title", 3}}, "", 5};
    EXPECT_EQ(FieldValues::itemTitle(items, 0), "Nr. 1 · Start");
    EXPECT_EQ(FieldValues::itemTitle(items, 1), "Nr. 2 · Impressum");
    EXPECT_EQ(FieldValues::itemTitle(items, 2), "Nr. 3");
    EXPECT_EQ(FieldValues::itemTitle(items, 3), "Nr. 4 · ");
    EXPECT_EQ(FieldValues::itemTitle(items, 4), "Nr. 5");
}

TEST(FieldValues, ImageFieldsByConfigurationAndListName)
{
    const std::set<QString> images{"cover", "galerie"};
    const Field cover("cover", FieldKind::text(), false, {}, {}, {}, {}, false);
    const Field wert("Wert", FieldKind::text(), true, {}, {}, {}, {}, false);
    const Field number("cover", FieldKind::number(), false, {}, {}, {}, {}, false);
    EXPECT_TRUE(FieldValues::isImageField(cover, images, 0, std::nullopt));
    EXPECT_FALSE(FieldValues::isImageField(cover, std::nullopt, 0, std::nullopt));
    EXPECT_FALSE(FieldValues::isImageField(number, images, 0, std::nullopt));
    // The element rows of a list of images are found by the list's name,
    // a top-level "Wert" and the elements of another list are not.
    EXPECT_TRUE(FieldValues::isImageField(wert, images, 1, QString("galerie")));
    EXPECT_FALSE(FieldValues::isImageField(wert, images, 1, QString("tags")));
    EXPECT_FALSE(FieldValues::isImageField(wert, images, 0, QString("galerie")));
}

TEST(FieldValues, FileFieldsByImageValueAndNameWords)
{
    struct Case
    {
        const char *name;
        std::optional<JSONValue> value;
        bool image, canImport, readable, expected;
    };
    const Case cases[] = {
        {"cover", std::nullopt, true, true, true, true},
        {"cover", std::nullopt, true, false, true, false},   // nothing can be placed
        {"titel", JSONValue("../a.pdf"), false, true, true, true},
        {"titel", JSONValue("./a.pdf"), false, true, true, true},
        {"titel", JSONValue("https://x.de/a.pdf"), false, true, true, false},
        {"Anhang-Datei", std::nullopt, false, true, true, true},
        {"handbuchPDF", std::nullopt, false, true, true, true},
        {"profilFoto", std::nullopt, false, true, true, false}, // readable: only the file words
        {"profilFoto", std::nullopt, false, true, false, true},
        {"Titelbild", std::nullopt, false, true, false, true},
        {"LOGO", std::nullopt, false, true, false, true},
        {"titel", std::nullopt, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Field text(c.name, FieldKind::text(), false, {}, {}, {}, {}, false);
        EXPECT_EQ(FieldValues::isFileField(text, c.value, c.image, c.canImport, c.readable), c.expected);
    }
    const Field date("datei", FieldKind::date(), false, {}, {}, {}, {}, false);
    EXPECT_FALSE(FieldValues::isFileField(date, std::nullopt, false, true, true));
}

} // namespace
} // namespace Ravelsund
