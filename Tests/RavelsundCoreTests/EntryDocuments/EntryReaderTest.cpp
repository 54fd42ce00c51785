#include "EntryDocuments/EntryReader.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/Error.h"
#include "Support/AwaitTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
            if (file.path.endsWith(".md"))
                return QString::fromUtf8(awaitTask(m_engine->data(text)).toJson()) + "|" + awaitTask(m_engine->body(text));
            const auto format = file.path.endsWith(".json") ? DataFile::Format::Json
                : file.path.endsWith(".toml")               ? DataFile::Format::Toml
                                                            : DataFile::Format::Yaml;
            return QString::fromUtf8(JSONValue(awaitTask(m_engine->readDocument(text, format))).toJson()) + "|";
        } catch (const Error &error) {
            return "Fehler: " + error.message();
        }
    }

    QString batched(EntryReader &reader, const EntryReader::File &file)
    {
        try {
            const auto readings = awaitTask(reader.read({file}));
            return QString::fromUtf8(readings[0].data.toJson()) + "|" + readings[0].body;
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
        add("bom.md", "\xef\xbb\xbf---\ntitle: B\n---\n\nKörper\n"),
        add("toml.md", "+++\ntitle = \"T\"\n+++\nKörper\n"),
        add("ort.yaml", "name: Rathaus\n"),
        add("ort.toml", "name = \"Bootshaus\"\n"),
        add("liste.json", "[1, 2]"),
        add("kaputt.md", "---\ntitle: [offen\n---\n"),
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
        files.push_back(add(QString("e%1.md").arg(i), QString("---\ntitle: E%1\n---\nText %1\n").arg(i).toUtf8()));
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
