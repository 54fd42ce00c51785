/*
 * Runs small queries over JSON to check how Query evaluates predicates, stores properties and
 * offsets and rejects broken source. The helper drives the tree-sitter parser and cursor directly
 * and asks Query about each match, because tree-sitter finds matches by structure and leaves text
 * predicates to its caller.
 */
#include "Layer/Query.h"
#include "Layer/Grammar.h"
#include "SyntaxError.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// The texts of the nodes that a query's first capture takes in a JSON text,
// counting only matches that pass the predicates.
QStringList passing(const char *querySource, const QString &json)
{
    const TSLanguage *grammar = tsLanguage(SyntaxLanguage::json);
    Query query(grammar, querySource, "test.scm");
    TSParser *parser = ts_parser_new();
    ts_parser_set_language(parser, grammar);
    // The parser reads the QString's own UTF-16 units, so the length is given in bytes: 5 units
    // are 10 bytes.
    TSTree *tree = ts_parser_parse_string_encoding(parser, nullptr, reinterpret_cast<const char *>(json.utf16()),
                                                   uint32_t(json.size() * 2), TSInputEncodingUTF16LE);
    TSQueryCursor *cursor = ts_query_cursor_new();
    ts_query_cursor_exec(cursor, query.handle(), ts_tree_root_node(tree));
    QStringList texts;
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor, &match)) {
        if (!query.satisfies(match, json))
            continue;
        // Reads the first capture without checking the count, so a query passed to this helper
        // needs at least one.
        const TSNode node = match.captures[0].node;
        // Node positions are bytes and QString counts two-byte units, hence the halves. The first
        // key of {"a": ...} spans bytes 2 to 8, which gives mid(1, 3), the text "a" with its
        // quotes.
        texts << json.mid(ts_node_start_byte(node) / 2, (ts_node_end_byte(node) - ts_node_start_byte(node)) / 2);
    }
    // The nodes belong to the tree, so it is freed only after the loop has copied their texts. The
    // query itself outlives the cursor that runs it.
    ts_query_cursor_delete(cursor);
    ts_tree_delete(tree);
    ts_parser_delete(parser);
    return texts;
}

} // namespace

TEST(Query, EvaluatesTextPredicates)
{
    // A string node includes its quotes, so the expected texts have them too. "a" is both a key
    // and a value, which is why the first case finds it twice, and the emoji takes two UTF-16
    // units, so a wrong conversion of positions would cut the texts after it.
    const QString json = QString::fromUtf8(R"({"a": "a", "b": "😀b", "c": "x"})");
    const std::vector<std::pair<const char *, QStringList>> cases = {
        {R"(((string) @s (#eq? @s "\"a\"")))", {"\"a\"", "\"a\""}},
        {R"(((pair value: (string) @s) (#not-eq? @s "\"a\"")))", {"\"😀b\"", "\"x\""}},
        {R"(((pair value: (string) @s) (#match? @s "^\"😀")))", {"\"😀b\""}},
        {R"(((pair value: (string) @s) (#not-match? @s "[a-b]")))", {"\"x\""}},
        {R"(((pair key: (string) @k) (#any-of? @k "\"b\"" "\"c\"" "\"z\"")))", {"\"b\"", "\"c\""}},
        {R"(((pair key: (string) @k) (#not-any-of? @k "\"b\"" "\"c\"")))", {"\"a\""}},
        // One capture compared with another: the pair whose key equals its value.
        {R"(((pair key: (_) @k value: (_) @v) (#eq? @k @v)))", {"\"a\""}},
        // Predicates the highlighter does not know hold.
        {R"(((pair value: (string) @s) (#is-not? local)))", {"\"a\"", "\"😀b\"", "\"x\""}},
    };
    for (const auto &[source, expected] : cases)
        EXPECT_EQ(passing(source, json), expected) << source;
}

TEST(Query, ReadsPropertiesAndOffsets)
{
    Query query(tsLanguage(SyntaxLanguage::json),
                R"(((string) @injection.content (#set! injection.language "x") (#set! injection.combined)
                    (#offset! @injection.content 0 1 0 -1)))",
                "test.scm");
    // Three states are told apart: set with a value, set without one, and not set at all, which
    // gives nullopt.
    EXPECT_EQ(query.property(0, "injection.language"), QString("x"));
    EXPECT_EQ(query.property(0, "injection.combined"), QString());
    EXPECT_EQ(query.property(0, "injection.include-children"), std::nullopt);
    ASSERT_EQ(query.offsets(0).size(), 1u);
    // The order is start row, start column, end row, end column. Here the range starts one column
    // later and ends one earlier, which takes the quotes off a string.
    const Query::Offset offset = query.offsets(0).front();
    EXPECT_EQ(std::tie(offset.startRow, offset.startColumn, offset.endRow, offset.endColumn),
              std::make_tuple(0, 1, 0, -1));
}

TEST(Query, RejectsBrokenSourceAndPredicates)
{
    // The first two are refused as queries; the others are well-formed patterns whose predicates
    // have wrong arguments, so compiling the pattern alone would not find them.
    const char *broken[] = {
        "(string @s",                                // syntax
        "(no_such_node) @s",                         // unknown node type
        R"(((string) @s (#eq? @s)))",                // missing argument
        R"(((string) @s (#match? @s "(unclosed")))", // bad regular expression
        R"(((string) @s (#any-of? @s)))",            // nothing to compare with
        R"(((string) @s (#offset! @s 0 x 0 0)))",    // not a number
    };
    for (const char *source : broken) {
        try {
            Query(tsLanguage(SyntaxLanguage::json), source, "json/highlights.scm");
            // Records the failure without leaving the loop, so the remaining sources are still
            // tried.
            ADD_FAILURE() << "compiled: " << source;
        } catch (const SyntaxError &error) {
            EXPECT_EQ(error.kind(), SyntaxError::Kind::query);
            // The name given to the constructor must appear in the message, so that an error leads
            // to its query file.
            EXPECT_TRUE(error.message().contains("json/highlights.scm")) << error.message().toStdString();
        }
    }
}
