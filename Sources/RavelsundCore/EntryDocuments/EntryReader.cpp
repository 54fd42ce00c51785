#include "EntryDocuments/EntryReader.h"

#include "EntryDocuments/DataFile.h"
#include "SiteStructure/MarkdownLinks.h"
#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/ScriptError.h"
#include "EntryDocuments/ScriptResult.h"
#include "EntryDocuments/SimpleYAML.h"
#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <QHash>

#include <atomic>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace Ravelsund {

namespace {

// Files per script call: large enough that the call's own cost vanishes,
// small enough that a cancelled opening stops soon.
constexpr qsizetype batchSize = 250;
// Below this many files a second engine does not pay for its start.
constexpr qsizetype filesPerExtraEngine = 1500;

// What identifies one state of a file on disk.
struct Stamp
{
    qint64 size = -1;
    qint64 modified = 0; // ns
    qint64 changed = 0;  // ns
    quint64 inode = 0;
    friend bool operator==(const Stamp &, const Stamp &) = default;
};

std::optional<Stamp> stampOf(const QString &absolute)
{
    struct stat info;
    if (::stat(QFile::encodeName(absolute).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Stamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                 qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec, quint64(info.st_ino)};
}

// The fingerprint of a file's text.
size_t fingerprint(const QString &text)
{
    return qHash(QStringView(text), size_t(0x5261'7665'6c73'756e));
}

// A file's state changes whenever it is written, but only as finely as the
// file system's clock ticks: a write in the same tick as the read before it
// can leave every part of the stamp as it was. A file changed less than this
// long before it was read is "racy": its stamp alone does not prove it
// unchanged, so its text is compared before what is kept is used.
constexpr qint64 racyWindowNs = 2'000'000'000;

qint64 nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What is kept of one reading: the stamp and the fingerprint of the text it
// was made from, and its version. The reading itself is the caller's: what
// the lists keep of it is theirs, and an opening that held every entry's
// body and data here as well would keep each entry twice.
std::atomic<quint64> lastVersion{0};

struct Kept
{
    Stamp stamp;
    bool isDataFile = false;
    size_t fingerprint = 0;
    bool racy = true;
    quint64 version = 0;
};

// Process-wide: every window's reader shares what was read.
struct Cache
{
    std::mutex mutex;
    QHash<QString, Kept> files;
};

Cache &cache()
{
    static Cache shared;
    return shared;
}

QString readText(const QString &path, const QString &absolute)
{
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QCoreApplication::translate("EntryReader", "%1 lässt sich nicht lesen: %2")
                            .arg(path, file.errorString()));
    const std::optional<QString> text = SiteFiles::decodeUtf8(file.readAll());
    if (!text)
        throw FileError(QCoreApplication::translate("EntryReader", "%1 ist kein gültiger UTF-8-Text").arg(path));
    return *text;
}

// The German text of a reading's error.
QString reasonOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("EntryReader", "unbekannter Fehler");
    }
}

// A file to read: its text, and its reading when it needed no script.
struct Pending
{
    qsizetype index;
    QString text;
    std::optional<EntryReader::Reading> quick;
    size_t print = 0; // the text's fingerprint
};

// The body's link targets, read along for the back-links.
QStringList linkTargets(const QString &body)
{
    QStringList targets;
    for (const MarkdownLink &link : MarkdownLinks::extract(body))
        targets << link.target;
    return targets;
}

// A document's reading without the script, where its front matter is of
// the plain kind SimpleYAML reads; split as the script splits: an opening
// "---" line (after any byte order marks), the front matter, a closing
// "---" line, the body. A text without that frame has no data and is all
// body; TOML front matter ("+++") is left to the script.
std::optional<EntryReader::Reading> quickReading(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QChar(0xfeff))
        ++i;
    const auto onlyBlanks = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            if (text[k] != u' ' && text[k] != u'\t')
                return false;
        }
        return true;
    };
    EntryReader::Reading whole;
    whole.data = JSONValue(JSONValue::Object{});
    whole.body = text;
    qsizetype openingEnd = -1; // after the opening line's break
    if (QStringView(text).mid(i).startsWith(u"+++"))
        return std::nullopt;
    if (QStringView(text).mid(i).startsWith(u"---")) {
        const qsizetype newline = text.indexOf(u'\n', i + 3);
        if (newline != -1) {
            const qsizetype lineEnd = newline > i + 3 && text[newline - 1] == u'\r' ? newline - 1 : newline;
            if (onlyBlanks(i + 3, lineEnd))
                openingEnd = newline + 1;
        }
    }
    if (openingEnd < 0) {
        whole.bodyLinks = linkTargets(whole.body);
        return whole;
    }
    for (qsizetype pos = openingEnd;;) {
        const qsizetype newline = text.indexOf(u'\n', pos);
        const qsizetype lineEnd = newline == -1 ? text.size() : newline;
        const qsizetype contentEnd = lineEnd > pos && text[lineEnd - 1] == u'\r' ? lineEnd - 1 : lineEnd;
        if (QStringView(text).mid(pos, contentEnd - pos).startsWith(u"---") && onlyBlanks(pos + 3, contentEnd)) {
            std::optional<JSONValue> data = SimpleYAML::read(text.mid(openingEnd, pos - openingEnd));
            if (!data)
                return std::nullopt;
            EntryReader::Reading reading;
            reading.data = data->isNull() ? JSONValue(JSONValue::Object{}) : std::move(*data);
            reading.body = text.mid(newline == -1 ? text.size() : newline + 1);
            reading.bodyLinks = linkTargets(reading.body);
            return reading;
        }
        if (newline == -1)
            break;
        pos = newline + 1;
    }
    // An opening line that is never closed is no front matter.
    whole.bodyLinks = linkTargets(whole.body);
    return whole;
}

// The script's arguments for a range of pending files: [text, format or ""].
JSONValue::Array batchOf(const std::vector<EntryReader::File> &files, std::vector<Pending> &pending,
                         std::pair<size_t, size_t> range)
{
    JSONValue::Array batch;
    batch.reserve(range.second - range.first);
    for (size_t p = range.first; p < range.second; ++p) {
        const std::optional<DataFile::Format> format = DataFile::formatOfPath(files[size_t(pending[p].index)].path);
        JSONValue::Array pair{JSONValue(pending[p].text),
                              JSONValue(format ? toString(*format) : QString())};
        batch.emplace_back(std::move(pair));
    }
    return batch;
}

// What a batch gives for one file: its reading or its error.
struct Outcome
{
    EntryReader::Reading reading;
    std::exception_ptr error;
};

// One file's reading from the script's result for it.
EntryReader::Reading readingOf(const JSONValue &item, bool isDataFile, const QString &text)
{
    const JSONValue::Object &fields = ScriptResult::object(item, "readEntries");
    if (const auto error = fields.find(QStringLiteral("error")); error != fields.end())
        throw ScriptError(ScriptResult::string(error->second, "Fehler"));
    EntryReader::Reading reading;
    if (isDataFile) {
        // As readDocument: the document must be an object.
        reading.data = JSONValue(ScriptResult::object(ScriptResult::member(item, "data"), "Dokument"));
        return reading;
    }
    reading.data = ScriptResult::member(item, "data");
    // The body comes as the length of the text's end, or whole.
    if (const JSONValue *length = item.find(QStringLiteral("bodyLength"))) {
        const qsizetype n = qsizetype(length->numberValue().value_or(-1));
        if (n < 0 || n > text.size())
            throw ScriptError(QStringLiteral("readEntries: ungültige Länge des Textes"));
        reading.body = text.right(n);
    } else {
        reading.body = ScriptResult::string(ScriptResult::member(item, "body"), "Text");
    }
    reading.bodyLinks = linkTargets(reading.body);
    return reading;
}

// One script call for a batch, started from a pool thread: writing the
// texts as JSON (most of a call's cost outside the script) and turning the
// results into readings then happen off the GUI thread and for several
// batches at once. The call keeps the engine alive; texts holds the batch's
// texts and data files which are data files.
QFuture<std::vector<Outcome>> readBatch(std::shared_ptr<ScriptEngine> engine, JSONValue::Array files,
                                        std::vector<std::pair<QString, bool>> texts)
{
    return QtConcurrent::run([engine = std::move(engine), files = std::move(files), texts = std::move(texts)]() mutable {
        JSONValue::Array arguments;
        arguments.push_back(JSONValue(std::move(files)));
        const JSONValue result = engine->callBlocking(QStringLiteral("readEntries"), arguments);
        const JSONValue::Array &items = ScriptResult::array(result, "readEntries");
        if (items.size() != texts.size())
            throw ScriptError(QStringLiteral("readEntries: falsche Anzahl Ergebnisse"));
        std::vector<Outcome> outcomes(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            try {
                outcomes[i].reading = readingOf(items[i], texts[i].second, texts[i].first);
            } catch (...) {
                outcomes[i].error = std::current_exception();
            }
        }
        return outcomes;
    });
}

} // namespace

EntryReader::EntryReader(std::shared_ptr<ScriptEngine> engine, int engineLimit)
    : m_engine(std::move(engine)),
      m_engineLimit(engineLimit > 0 ? engineLimit : std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4))
{}

EntryReader::~EntryReader() = default;

void EntryReader::forget(const QString &absolute)
{
    std::lock_guard lock(cache().mutex);
    cache().files.remove(absolute);
}

void EntryReader::forgetAll()
{
    std::lock_guard lock(cache().mutex);
    cache().files.clear();
}

std::optional<EntryReader::Reading> EntryReader::quick(const QString &path, const QString &text)
{
    if (DataFile::formatOfPath(path))
        return std::nullopt;
    return quickReading(text);
}

void EntryReader::warmUp(qsizetype expectedFiles)
{
    enginesFor(expectedFiles);
}

std::vector<std::shared_ptr<ScriptEngine>> EntryReader::enginesFor(qsizetype files)
{
    const int wanted = int(std::clamp<qsizetype>(files / filesPerExtraEngine, 1, m_engineLimit));
    const int missing = wanted - 1 - int(m_extraEngines.size());
    if (missing > 0) {
        // Each engine loads the script on its own thread; start them together.
        std::vector<std::shared_ptr<ScriptEngine>> started(static_cast<size_t>(missing));
        std::vector<std::thread> starters;
        for (int i = 0; i < missing; ++i) {
            starters.emplace_back([&started, i] {
                try {
                    started[size_t(i)] = std::make_shared<ScriptEngine>();
                } catch (...) {
                    // One engine fewer; the window's own engine always reads.
                }
            });
        }
        for (std::thread &starter : starters)
            starter.join();
        for (auto &engine : started) {
            if (engine)
                m_extraEngines.push_back(std::move(engine));
        }
    }
    std::vector<std::shared_ptr<ScriptEngine>> engines{m_engine};
    for (int i = 0; i < wanted - 1 && i < int(m_extraEngines.size()); ++i)
        engines.push_back(m_extraEngines[size_t(i)]);
    return engines;
}

QCoro::Task<std::vector<EntryReader::Reading>> EntryReader::read(std::vector<File> files,
                                                                  std::function<void()> checkpoint,
                                                                  Unreadable unreadable, qsizetype wholeReading)
{
    QCoro::Task<Changed> reading =
        readChanged(std::move(files), {}, std::move(checkpoint), unreadable, wholeReading);
    Changed changed = co_await std::move(reading);
    std::vector<Reading> readings;
    readings.reserve(changed.readings.size());
    for (std::optional<Reading> &one : changed.readings)
        readings.push_back(std::move(one).value_or(Reading()));
    co_return readings;
}

QCoro::Task<EntryReader::Changed> EntryReader::readChanged(std::vector<File> files, std::vector<quint64> known,
                                                           std::function<void()> checkpoint, Unreadable unreadable,
                                                           qsizetype wholeReading)
{
    const qsizetype count = qsizetype(files.size());
    known.resize(size_t(count), 0);
    std::vector<std::optional<Reading>> readings(static_cast<size_t>(count));
    std::vector<quint64> versions(static_cast<size_t>(count), 0);
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
    std::vector<std::optional<Stamp>> stamps(static_cast<size_t>(count));
    // Not vector<bool>: threads write neighbouring elements.
    std::vector<char> isData(static_cast<size_t>(count));

    // A file the caller has the reading of needs none while it is unchanged;
    // a racy one is read and compared with the text that reading was made
    // from.
    const qint64 readStart = nowNs();
    std::vector<Pending> pending;
    std::vector<std::pair<qsizetype, size_t>> racy; // index, kept fingerprint
    // The look-up runs on a pool thread (and its helpers): the caller's
    // thread, usually the GUI's, only waits for it.
    QFuture<void> lookingUp = QtConcurrent::run([&] {
        // Many files are looked up side by side (a stat each, and what was
        // kept unpacked); the cache is only read meanwhile.
        enum class Found : char { No, Known, Racy };
        std::vector<Found> found(static_cast<size_t>(count), Found::No);
        std::vector<size_t> prints(static_cast<size_t>(count), 0);
        std::lock_guard lock(cache().mutex);
        const QHash<QString, Kept> &keptFiles = cache().files;
        const auto lookUp = [&](size_t i) {
            const File &file = files[i];
            isData[i] = DataFile::formatOfPath(file.path).has_value();
            stamps[i] = stampOf(file.absolute);
            const auto kept = keptFiles.constFind(file.absolute);
            if (stamps[i] && kept != keptFiles.cend() && kept->stamp == *stamps[i] && kept->isDataFile == bool(isData[i])
                && known[i] == kept->version) {
                versions[i] = kept->version;
                found[i] = kept->racy ? Found::Racy : Found::Known;
                prints[i] = kept->fingerprint;
            }
        };
        constexpr qsizetype filesPerTask = 64;
        if (count <= filesPerTask) {
            for (size_t i = 0; i < size_t(count); ++i)
                lookUp(i);
        } else {
            std::vector<std::pair<size_t, size_t>> chunks;
            for (qsizetype start = 0; start < count; start += filesPerTask)
                chunks.emplace_back(size_t(start), size_t(std::min(count, start + filesPerTask)));
            QtConcurrent::blockingMap(chunks, [&](const std::pair<size_t, size_t> &chunk) {
                for (size_t i = chunk.first; i < chunk.second; ++i)
                    lookUp(i);
            });
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (found[size_t(i)] == Found::Racy)
                racy.emplace_back(i, prints[size_t(i)]);
            else if (found[size_t(i)] == Found::No)
                pending.push_back({i, QString()});
        }
    });
    co_await lookingUp;
    if (!racy.empty()) {
        // Racy files are read again and compared, side by side.
        std::vector<std::optional<QString>> changedTexts(racy.size());
        std::vector<size_t> order(racy.size());
        for (size_t r = 0; r < racy.size(); ++r)
            order[r] = r;
        co_await QtConcurrent::map(order, [&](size_t r) {
            const auto &[index, kept] = racy[r];
            const File &file = files[size_t(index)];
            try {
                QString text = readText(file.path, file.absolute);
                if (fingerprint(text) != kept)
                    changedTexts[r] = std::move(text);
            } catch (...) {
                errors[size_t(index)] = std::current_exception();
            }
        });
        for (size_t r = 0; r < racy.size(); ++r) {
            if (changedTexts[r])
                pending.push_back({racy[r].first, std::move(*changedTexts[r])});
        }
    }
    std::sort(pending.begin(), pending.end(), [](const Pending &a, const Pending &b) { return a.index < b.index; });
    // The texts, and the readings of documents whose front matter needs no
    // script, on the pool's threads.
    // A text read without the script is let go at once: only the script's
    // files keep theirs until their batch is read.
    if (!pending.empty()) {
        co_await QtConcurrent::map(pending, [&files, &errors, &isData](Pending &item) {
            const size_t i = size_t(item.index);
            try {
                if (item.text.isNull())
                    item.text = readText(files[i].path, files[i].absolute);
                item.print = fingerprint(item.text);
                if (!isData[i])
                    item.quick = quickReading(item.text);
                if (item.quick)
                    item.text = QString();
            } catch (...) {
                errors[i] = std::current_exception();
            }
        });
    }
    std::erase_if(pending, [&](const Pending &item) { return bool(errors[size_t(item.index)]); });

    // The rest goes to the script.
    std::vector<Pending> scripted;
    for (Pending &item : pending) {
        if (item.quick)
            readings[size_t(item.index)] = std::move(*item.quick);
        else
            scripted.push_back({item.index, std::move(item.text), std::nullopt});
    }
    if (checkpoint)
        checkpoint();

    if (!pending.empty()) {
        // Batches in file order, dealt out to the engines in turn; all are
        // queued at once so the engines work side by side.
        std::vector<std::pair<size_t, size_t>> ranges;
        for (size_t start = 0; start < scripted.size(); start += size_t(batchSize))
            ranges.emplace_back(start, std::min(scripted.size(), start + size_t(batchSize)));
        std::vector<std::shared_ptr<ScriptEngine>> engines;
        if (!ranges.empty()) {
            const qsizetype share = count > 0 && wholeReading > count
                ? qsizetype(double(scripted.size()) * double(wholeReading) / double(count))
                : qsizetype(scripted.size());
            engines = enginesFor(share);
        }
        std::vector<QFuture<std::vector<Outcome>>> calls;
        calls.reserve(ranges.size());
        for (size_t b = 0; b < ranges.size(); ++b) {
            std::vector<std::pair<QString, bool>> texts;
            texts.reserve(ranges[b].second - ranges[b].first);
            for (size_t p = ranges[b].first; p < ranges[b].second; ++p)
                texts.emplace_back(scripted[p].text, bool(isData[size_t(scripted[p].index)]));
            calls.push_back(readBatch(engines[b % engines.size()], batchOf(files, scripted, ranges[b]), std::move(texts)));
        }
        for (size_t b = 0; b < ranges.size(); ++b) {
            if (checkpoint)
                checkpoint();
            std::vector<Outcome> outcomes = co_await calls[b];
            for (size_t p = ranges[b].first; p < ranges[b].second; ++p) {
                const size_t index = size_t(scripted[p].index);
                Outcome &outcome = outcomes[p - ranges[b].first];
                if (outcome.error) {
                    errors[index] = outcome.error;
                } else {
                    readings[index] = std::move(outcome.reading);
                }
                scripted[p].text = QString();
            }
        }
        // Each reading is noted with its file's stamp on a pool thread:
        // hashing thousands of paths into the table is no work for the
        // caller's thread.
        QFuture<void> keeping = QtConcurrent::run([&] {
            std::lock_guard lock(cache().mutex);
            for (const Pending &item : pending) {
                const size_t i = size_t(item.index);
                if (errors[i] || !stamps[i] || !readings[i]) {
                    versions[i] = 0;
                    continue;
                }
                const Kept kept{*stamps[i], bool(isData[i]), item.print, stamps[i]->changed >= readStart - racyWindowNs,
                                ++lastVersion};
                versions[i] = kept.version;
                cache().files.insert(files[i].absolute, kept);
            }
        });
        co_await keeping;
    }
    // Racy files found unchanged stop being racy once their change lies far
    // enough back.
    if (!racy.empty()) {
        std::lock_guard lock(cache().mutex);
        for (const auto &[index, kept] : racy) {
            const size_t i = size_t(index);
            auto entry = cache().files.find(files[i].absolute);
            if (!errors[i] && stamps[i] && entry != cache().files.end() && entry->stamp == *stamps[i]
                && entry->fingerprint == kept && stamps[i]->changed < readStart - racyWindowNs)
                entry->racy = false;
        }
    }

    for (size_t i = 0; i < errors.size(); ++i) {
        if (!errors[i])
            continue;
        if (unreadable == Unreadable::fail)
            std::rethrow_exception(errors[i]);
        Reading failed;
        failed.data = JSONValue(JSONValue::Object{});
        failed.unreadable = reasonOf(errors[i]);
        readings[i] = std::move(failed);
        versions[i] = 0;
    }
    co_return Changed{std::move(readings), std::move(versions)};
}

} // namespace Ravelsund
