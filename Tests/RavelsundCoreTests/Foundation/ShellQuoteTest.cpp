/*
 * Checks shell quoting in two ways: against fixed expected strings, and by sending quoted words
 * through real shells and comparing what they print with the input.
 */
#include "Foundation/ShellQuote.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(ShellQuote, wrapsInSingleQuotesAndEscapesQuotes)
{
    EXPECT_EQ(shellQuoted(QString()), QStringLiteral("''"));
    EXPECT_EQ(shellQuoted(QStringLiteral("mdx")), QStringLiteral("'mdx'"));
    // The inner quote ends the quoted part, adds an escaped quote and starts a new part: 'it', \'
    // and 's' stand side by side, so the shell joins them into one word.
    EXPECT_EQ(shellQuoted(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(shellQuoted(QStringList{"a b", "c"}), QStringLiteral("'a b' 'c'"));
}

// The real shells read every quoted word back unchanged, as one word, and run
// nothing that it holds.
TEST(ShellQuote, shellsReadTheWordsBackUnchanged)
{
    const QStringList words{QStringLiteral("plain"),
                            QStringLiteral("it's"),
                            QStringLiteral("'"),
                            QStringLiteral("''\\'"),
                            QStringLiteral("$(touch /tmp/ravelsund-never) `id` ; rm -rf x | y & z"),
                            QStringLiteral("*.astro ~ $HOME ${PATH} !! \\n"),
                            QStringLiteral("line\nbreak\ttab"),
                            QStringLiteral("Ümläut – „quotes“"),
                            QString()};
    for (const QString &shell : {QStringLiteral("/bin/sh"), QStringLiteral("/bin/zsh")}) {
        QProcess process;
        // Each word is printed with a NUL after it, a byte that no command argument can hold, so
        // words with line breaks in them still come apart correctly.
        process.start(shell, {QStringLiteral("-c"),
                              QStringLiteral("for w in ") + shellQuoted(words) + QStringLiteral("; do printf '%s\\0' \"$w\"; done")});
        ASSERT_TRUE(process.waitForFinished(10000)) << shell.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << shell.toStdString();
        QList<QByteArray> printed = process.readAllStandardOutput().split('\0');
        // The output ends with a NUL, so the split yields one empty piece too many. Only that one
        // goes; the empty last word of the list stays.
        printed.removeLast();
        QStringList read;
        for (const QByteArray &word : printed)
            read << QString::fromUtf8(word);
        EXPECT_EQ(read, words) << shell.toStdString();
    }
}
