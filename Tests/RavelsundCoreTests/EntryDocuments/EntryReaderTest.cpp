#include "EntryDocuments/EntryReader.h"
#include "SiteStructure/MarkdownLinks.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/Error.h"
#include "Support/AwaitTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

class EntryReaderTest : public ::testing::Test
{
protected:
    EntryReader::File add(const QString &path, const QByteArray &text)
    {
        QFile file(m_folder.filePath(path));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return {path, m_folder.filePath(path)};
    }

    // What the single calls give for one file, or the error's text.
    QString single(const EntryReader::File &file)
    {
        QFile f(file.absolute);
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        try {
            if (file.path.endsWith(".md")) {
                const QString body = awaitTask(m_engine->body(text));
                QStringList links;
                for (const MarkdownLink &link : MarkdownLinks::extract(body))
                    links << link.target;
                return QString::fromUtf8(awaitTask(m_engine->data(text)).toJson()) + "|" + body + "|" + links.join(' ');
            }
            const auto format = file.path.endsWith(".json") ? DataFile::Format::Json
                : file.path.endsWith(".toml")               ? DataFile::Format::Toml
                                                            : DataFile::Format::Yaml;
            return QString::fromUtf8(JSONValue(awaitTask(m_engine->readDocument(text, format))).toJson()) + "||";
        } catch (const Error &error) {
            return "Fehler: " + error.message();
        }
    }

    QString batched(EntryReader &reader, const EntryReader::File &file)
    {
        try {
            const auto readings = awaitTask(reader.read({file}));
            return QString::fromUtf8(readings[0].data.toJson()) + "|" + readings[0].body + "|"
                + readings[0].bodyLinks.join(' ');
        } catch (const Error &error) {
            return "Fehler: " + error.message();
        }
    }

    QTemporaryDir m_folder;
    std::shared_ptr<ScriptEngine> m_engine = std::make_shared<ScriptEngine>();
};

TEST_F(EntryReaderTest, GivesWhatTheSingleCallsGive)
{
    EntryReader::forgetAll();
    const std::vector<EntryReader::File> files = {
        add("a.md", "---\ntitle: A\ntags: [x, y]\n---\nText\r\nmit CRLF\n"),
        add("ohne.md", "Nur Text, kein Kopf.\n"),
        add("links.md", "---\ntitle: L\n---\n[Start](/) und [Extern](https://e.org/x)\n\n`[kein](/link)`\n"),
        add("bom.md", "\xef\xbb\xbf---\ntitle: B\n---\n\nKörper\n"),
        add("toml.md", "+++\ntitle = \"T\"\n+++\nKörper\n"),
        add("ort.yaml", "name: Rathaus\n"),
        add("ort.toml", "name = \"Bootshaus\"\n"),
        add("liste.json", "[1, 2]"),
        add("kaputt.md", "---\ntitle: [offen\n---\n"),
        // Front matter read without the script and with it, side by side.
        add("verschachtelt.md", "---\r\ntitle: V # Kommentar\r\nseo:\r\n  title: S\r\n  noindex: false\r\n"
                                "links:\r\n  - label: Start\r\n    href: https://e.org/\r\n---  \r\n\r\nText\r\n"),
        add("leer.md", "---\n---\nNur Körper\n"),
        add("kommentar.md", "---\n# nur ein Kommentar\n\n---\nKörper"),
        add("offen.md", "---\ntitle: Nie geschlossen\n"),
        add("kein-kopf.md", "---x\ntitle: T\n---\n"),
        add("ende.md", "---\ntitle: E\n---"),
        add("block.md", "---\ntitle: B\nsummary: |\n  Zwei\n  Zeilen\n---\nText\n"),
        add("doppelt.md", "---\ntitle: A\ntitle: B\n---\n"),
        add("skalar.md", "---\nnur Text\n---\n"),
    };
    EntryReader reader(m_engine, 1);
    for (const EntryReader::File &file : files)
        EXPECT_EQ(batched(reader, file), single(file)) << file.path.toStdString();
}

TEST_F(EntryReaderTest, ReportsTheFirstFailingFileInOrder)
{
    EntryReader::forgetAll();
    const std::vector<EntryReader::File> files = {
        add("gut.md", "---\ntitle: Gut\n---\n"),
        add("kein-utf8.md", "---\ntitle: \xff\n---\n"),
        add("kaputt.md", "---\ntitle: [offen\n---\n"),
    };
    EntryReader reader(m_engine, 1);
    try {
        awaitTask(reader.read(files));
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_TRUE(error.message().contains("kein-utf8.md")) << error.message().toStdString();
    }
    // Nothing failed is kept, what succeeded is.
    QFile::remove(files[1].absolute);
    EXPECT_ANY_THROW(awaitTask(reader.read({files[1]})));
}

TEST_F(EntryReaderTest, ReadsAChangedFileAgainAndSpreadsLargeReads)
{
    EntryReader::forgetAll();
    std::vector<EntryReader::File> files;
    for (int i = 0; i < 3200; ++i)
        // A block scalar: front matter only the script reads.
        files.push_back(add(QString("e%1.md").arg(i), QString("---\ntitle: E%1\nsummary: |\n  S\n---\nText %1\n").arg(i).toUtf8()));
    EntryReader reader(m_engine, 3);
    const auto first = awaitTask(reader.read(files));
    ASSERT_EQ(first.size(), files.size());
    for (size_t i = 0; i < files.size(); i += 997) {
        EXPECT_EQ(first[i].data.find("title")->stringValue(), QString("E%1").arg(i));
        EXPECT_EQ(first[i].body, QString("Text %1\n").arg(i));
    }
    add("e5.md", "---\ntitle: Neu\n---\nText 5\n");
    const auto second = awaitTask(reader.read(files));
    EXPECT_EQ(second[5].data.find("title")->stringValue(), "Neu");
    EXPECT_EQ(second[6], first[6]);
}

} // namespace

// A file rewritten right after it was read can keep its size and every time
// stamp (they tick coarsely): what was kept must not be served for it.
TEST_F(EntryReaderTest, NeverServesWhatWasKeptForAFileRewrittenInTheSameTick)
{
    EntryReader::forgetAll();
    EntryReader reader(m_engine, 1);
    for (int round = 0; round < 20; ++round) {
        const EntryReader::File file = add("schnell.md", QString("---\ntitle: Alt%1\n---\n").arg(round % 10).toUtf8());
        ASSERT_EQ(awaitTask(reader.read({file}))[0].data.find("title")->stringValue(), QString("Alt%1").arg(round % 10));
        add("schnell.md", QString("---\ntitle: Neu%1\n---\n").arg(round % 10).toUtf8());
        EXPECT_EQ(awaitTask(reader.read({file}))[0].data.find("title")->stringValue(), QString("Neu%1").arg(round % 10))
            << "round " << round;
    }
}

// Read again, every kind of file gives exactly what its first reading gave;
// where the front matter needs no script, the quick reading of its text is
// that very reading.
TEST_F(EntryReaderTest, ReadsEveryKindOfFileAgainExactlyAsBefore)
{
    EntryReader::forgetAll();
    const std::vector<EntryReader::File> files = {
        add("werte.md", "---\nzahl: -0.5\ngross: 12345678901234567890\nbruch: 0.1\nleer: \"\"\nnichts: null\n"
                        "wahr: true\nliste: [1, [2, {a: b}], {}]\nhalb: \"\\ud800\"\n---\nKörper mit [Link](/x/)\n"),
        add("toml.md", "+++\ntitle = \"T\"\nzahl = 3\n+++\nKörper [a](/a/) [b](/b/)\n"),
        add("bom.md", "\xef\xbb\xbf---\ntitle: B\n---\n\nKörper\n"),
        add("crlf.md", "---\r\ntitle: C\r\n---\r\nText\r\n"),
        add("ohne.md", "Nur Text.\n"),
        add("leer.md", ""),
        add("ort.yaml", "name: Rathaus\nplaetze: [1, 2]\n"),
        add("liste.json", "{\"a\": [true, null, -1e300]}"),
    };
    EntryReader reader(m_engine, 1);
    const auto first = awaitTask(reader.read(files));
    const auto second = awaitTask(reader.read(files));
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(second[i], first[i]) << files[i].path.toStdString();
        QFile file(files[i].absolute);
        file.open(QIODevice::ReadOnly);
        const std::optional<EntryReader::Reading> quick = EntryReader::quick(files[i].path, QString::fromUtf8(file.readAll()));
        // (escapes in quotes, TOML front matter and data files are the script's)
        const bool plain = i >= 2 && i < 6;
        EXPECT_EQ(quick.has_value(), plain) << files[i].path.toStdString();
        if (quick)
            EXPECT_EQ(*quick, first[i]) << files[i].path.toStdString();
    }
    EXPECT_EQ(first[0].data.find("halb")->stringValue(), QString(QChar(0xd800)));
    EXPECT_EQ(first[1].bodyLinks, QStringList({"/a/", "/b/"}));
}

// The quick reading answers only where the script would not be asked: a
// document's plain front matter, never a data file's text, nor front matter
// SimpleYAML leaves to the script.
TEST_F(EntryReaderTest, ReadsQuicklyOnlyWhatNeedsNoScript)
{
    const QString text = "---\ntitle: Gelesen\n---\nKörper mit [Link](/a/)\n";
    const std::optional<EntryReader::Reading> quick = EntryReader::quick("e.md", text);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->data.find("title")->stringValue(), "Gelesen");
    EXPECT_EQ(quick->body, "Körper mit [Link](/a/)\n");
    EXPECT_EQ(quick->bodyLinks, QStringList({"/a/"}));
    EXPECT_FALSE(EntryReader::quick("e.json", text));
    EXPECT_FALSE(EntryReader::quick("d.yaml", "name: Anna\n"));
    EXPECT_FALSE(EntryReader::quick("e.md", "---\ntitle: &a Anker\n---\nText\n"));
}

// A caller that kept the readings of an earlier read names their versions:
// what is unchanged it already has, what changed or cannot be read it gets.
TEST_F(EntryReaderTest, LeavesOutWhatTheCallerHasOfUnchangedFiles)
{
    EntryReader::forgetAll();
    std::vector<EntryReader::File> files = {
        add("a.md", "---\ntitle: A\n---\nText\n"),
        add("b.md", "---\ntitle: B\n---\nText\n"),
        add("c.yaml", "name: C\n"),
        add("kaputt.md", "---\ntitle: [offen\n---\n"),
    };
    // Only a file whose last change lies more than the file system's tick
    // back counts as unchanged by its time stamps alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EntryReader reader(m_engine, 1);
    const EntryReader::Changed first =
        awaitTask(reader.readChanged(files, {}, {}, EntryReader::Unreadable::list));
    ASSERT_EQ(first.readings.size(), files.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(first.readings[i]) << i;
        EXPECT_NE(first.versions[i], 0u) << i;
    }
    EXPECT_TRUE(first.readings[3] && first.readings[3]->unreadable);
    EXPECT_EQ(first.versions[3], 0u);

    add("b.md", "---\ntitle: B neu\n---\nText\n");
    files.push_back(add("neu.md", "---\ntitle: Neu\n---\n"));
    std::vector<quint64> known = first.versions;
    known.push_back(0);
    const EntryReader::Changed second =
        awaitTask(reader.readChanged(files, known, {}, EntryReader::Unreadable::list));
    EXPECT_FALSE(second.readings[0]);
    EXPECT_EQ(second.versions[0], first.versions[0]);
    ASSERT_TRUE(second.readings[1]);
    EXPECT_EQ(second.readings[1]->data.find("title")->stringValue(), "B neu");
    EXPECT_NE(second.versions[1], first.versions[1]);
    EXPECT_FALSE(second.readings[2]);
    EXPECT_TRUE(second.readings[3] && second.readings[3]->unreadable);
    ASSERT_TRUE(second.readings[4]);
    EXPECT_EQ(second.readings[4]->data.find("title")->stringValue(), "Neu");
    EXPECT_NE(second.versions[4], 0u);

    // A version the caller does not have gets the whole reading.
    const EntryReader::Changed third = awaitTask(reader.readChanged({files[0]}, {first.versions[0] + 1000}));
    ASSERT_TRUE(third.readings[0]);
    EXPECT_EQ(third.readings[0]->data.find("title")->stringValue(), "A");
}
