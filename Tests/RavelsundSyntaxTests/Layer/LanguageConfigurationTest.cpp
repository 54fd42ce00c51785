/*
 * Loads query files from a temporary folder to see which missing or broken ones the loader
 * accepts, then builds a highlighter for each bundled language. Failures arrive as SyntaxError,
 * whose kind and text the tests compare.
 */
#include "Layer/LanguageConfiguration.h"
#include "SyntaxError.h"
#include "SyntaxHighlighter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

void write(const QString &path, const QByteArray &content)
{
    // QFile does not create folders, so the language's folder is made first. The file is closed
    // when the function returns, so its content is on disk before a load.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(LanguageConfiguration, MissingQueriesFolderFails)
{
    QTemporaryDir dir;
    try {
        // The temporary folder exists but holds no "Queries". If the load succeeds, FAIL() returns
        // from the test and does not reach the catch.
        LanguageConfiguration::load(SyntaxLanguage::json, dir.filePath("Queries"));
        FAIL() << "loaded without a Queries folder";
    } catch (const SyntaxError &error) {
        EXPECT_EQ(error.kind(), SyntaxError::Kind::missingQueries);
        EXPECT_EQ(error.message(), "Queries fehlt im Bundle");
    }
}

TEST(LanguageConfiguration, MissingInjectionsAreAllowedBrokenQueriesAreNot)
{
    QTemporaryDir dir;
    const QString queries = dir.filePath("Queries");
    write(queries + "/json/highlights.scm", "(number) @number\n");
    write(queries + "/css/highlights.scm", "(comment) @comment\n");
    // The last parenthesis is missing, so the CSS load must fail although its highlights are
    // valid. JSON has no injections.scm at all and still loads.
    write(queries + "/css/injections.scm", "(comment @injection.content\n");
    write(queries + "/json/locals.scm", "this is never read (");

    const auto json = LanguageConfiguration::load(SyntaxLanguage::json, queries);
    EXPECT_EQ(json->name, "json");
    ASSERT_TRUE(json->highlights);
    EXPECT_EQ(json->highlights->captureName(0), "number");
    EXPECT_FALSE(json->injections);

    try {
        LanguageConfiguration::load(SyntaxLanguage::css, queries);
        FAIL() << "a broken injections.scm compiled";
    } catch (const SyntaxError &error) {
        EXPECT_EQ(error.kind(), SyntaxError::Kind::query);
        EXPECT_TRUE(error.message().contains("css/injections.scm"));
        EXPECT_TRUE(error.description().contains("Zeile 1"));
    }
}

TEST(LanguageConfiguration, EveryBundledQueryCompiles)
{
    for (SyntaxLanguage language : allSyntaxLanguages) {
        EXPECT_NO_THROW(SyntaxHighlighter{language}) << toString(language).toStdString();
    }
    // The upper-case extension finds TypeScript too; an extension without a language gives an
    // empty result.
    EXPECT_TRUE(SyntaxHighlighter::fromFileExtension("TS"));
    EXPECT_EQ(SyntaxHighlighter::fromFileExtension("TS")->language(), SyntaxLanguage::typescript);
    EXPECT_FALSE(SyntaxHighlighter::fromFileExtension("md"));
}
