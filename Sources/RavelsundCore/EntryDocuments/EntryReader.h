#pragma once

#include "ProjectModel/JSONValue.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

class ScriptEngine;

// Reads many entry files for the entry lists: each file's text, parsed by the
// script into its data (a data file's document, a document's front matter)
// and, for documents, its body. The results are those of the single calls
// readDocument, data and body, file by file.
//
// Speed: front matter of the plain kind (SimpleYAML) is read without the
// script, on the pool's threads; the other files go to the script many at
// a time in one call; large reads are
// spread over several engines, each on its own thread; and every reading
// is noted, process-wide, with a version under the file's path and its
// size, modification and change times and inode, so that a caller holding
// the reading of that version (readChanged) gets nothing for an unchanged
// file at the cost of one stat (and a comparison of its text when it
// changed just before it was read). The readings themselves are not kept
// here: the caller keeps of them what it needs.
class EntryReader
{
public:
    struct File
    {
        QString path;     // site-relative; its extension chooses the reading
        QString absolute; // where to read it
    };
    struct Reading
    {
        JSONValue data;
        QString body; // empty for data files
        // The targets of the body's Markdown links in the body's order
        // (MarkdownLinks::extract), read along for the back-links.
        QStringList bodyLinks;
        // Why the file could not be read, when read() was asked to list
        // unreadable files; the data is then an empty object.
        std::optional<QString> unreadable;
        friend bool operator==(const Reading &, const Reading &) = default;
    };

    // engine: the window's engine, which takes the first share of every
    // read; up to engineLimit engines are used in all (0: by the cores).
    explicit EntryReader(std::shared_ptr<ScriptEngine> engine, int engineLimit = 0);
    ~EntryReader();
    EntryReader(const EntryReader &) = delete;
    EntryReader &operator=(const EntryReader &) = delete;

    // What read() does with a file that cannot be read.
    enum class Unreadable { fail, list };

    // The readings in the files' order. Throws the error of the first file,
    // in that order, that cannot be read as UTF-8 (FileError) or that the
    // script cannot parse (ScriptError, JSONError); with Unreadable::list
    // such a file gets a reading that names the reason instead. checkpoint
    // runs between batches and may throw to stop the read. A large reading
    // read a part at a time (so that only one part's readings are held at
    // once) names its whole size as wholeReading: the script's files of each
    // part get as many engines as that share of the whole would.
    QCoro::Task<std::vector<Reading>> read(std::vector<File> files, std::function<void()> checkpoint = {},
                                           Unreadable unreadable = Unreadable::fail, qsizetype wholeReading = 0);

    // A reading that leaves out what the caller already has: known holds,
    // file by file (or not at all), the version of the reading the caller
    // kept from an earlier read. A file whose kept reading still has that
    // version (the file is unchanged) is neither read nor unpacked: its
    // reading is nothing. versions holds each file's version now, 0 where
    // nothing is kept (a file that could not be read); a version names one
    // reading for the life of the process.
    struct Changed
    {
        std::vector<std::optional<Reading>> readings;
        std::vector<quint64> versions;
    };
    QCoro::Task<Changed> readChanged(std::vector<File> files, std::vector<quint64> known,
                                     std::function<void()> checkpoint = {}, Unreadable unreadable = Unreadable::fail,
                                     qsizetype wholeReading = 0);

    // The reading of a document's text at that site-relative path when its
    // front matter needs no script (as read() gives it), else nothing (data
    // files and front matter only the script reads).
    static std::optional<Reading> quick(const QString &path, const QString &text);

    // Starts the extra engines ahead of the first large read.
    void warmUp(qsizetype expectedFiles);

    // Forgets what is noted for one file (after writing it) or for all.
    static void forget(const QString &absolute);
    static void forgetAll();

private:
    std::vector<std::shared_ptr<ScriptEngine>> enginesFor(qsizetype files);

    std::shared_ptr<ScriptEngine> m_engine;
    int m_engineLimit;
    std::vector<std::shared_ptr<ScriptEngine>> m_extraEngines;
};

} // namespace Ravelsund
