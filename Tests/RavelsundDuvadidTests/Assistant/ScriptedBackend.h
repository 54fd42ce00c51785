#pragma once

#include "Assistant/AssistantBackend.h"
#include "Assistant/AssistantFailure.h"
#include "Assistant/ClaudeEvent.h"

#include <ostream>

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Ravelsund::Testing {

// An in-process backend whose runs follow a script given by the test: what
// each run emits, writes and whether it fails. Records what it was asked.
class ScriptedBackend : public AssistantBackend
{
public:
    using Script = std::function<QCoro::Task<>(const QString &prompt, const AssistantContext &, const Emit &)>;

    struct Record
    {
        std::vector<QString> prompts;
        std::vector<AssistantContext> contexts;
        int cancels = 0;
        int resets = 0;
        bool cancelled = false; // the running script was asked to stop
    };

    ScriptedBackend(std::shared_ptr<Record> record, std::shared_ptr<std::vector<Script>> scripts)
        : m_record(std::move(record)), m_scripts(std::move(scripts))
    {}

    QCoro::Task<> run(QString prompt, AssistantContext context, Emit report) override
    {
        m_record->prompts.push_back(prompt);
        m_record->contexts.push_back(context);
        m_record->cancelled = false;
        if (m_scripts->empty())
            co_return;
        Script script = m_scripts->front();
        m_scripts->erase(m_scripts->begin());
        co_await script(prompt, context, report);
    }
    void cancel() override
    {
        ++m_record->cancels;
        m_record->cancelled = true;
    }
    void reset() override { ++m_record->resets; }

private:
    std::shared_ptr<Record> m_record;
    std::shared_ptr<std::vector<Script>> m_scripts;
};

// Waits until the running script is cancelled (or 5 s passed), then fails
// as a stopped program does.
inline QCoro::Task<> waitForCancel(std::shared_ptr<ScriptedBackend::Record> record)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < 500 && !record->cancelled; ++i)
        co_await QCoro::sleepFor(10ms);
    throw AssistantFailure(QStringLiteral("Claude Code hat mit Fehler 143 beendet."));
}

// Writes a file below root, creating its folders.
inline void writeSiteFile(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

inline QByteArray readSiteFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Writes an executable script.
inline void writeProgram(const QString &path, const QByteArray &text)
{
    writeSiteFile(QFileInfo(path).absolutePath(), QFileInfo(path).fileName(), text);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

} // namespace Ravelsund::Testing

namespace Ravelsund {
inline void PrintTo(const ClaudeEvent &event, std::ostream *os)
{
    *os << event.describe().toStdString();
}
} // namespace Ravelsund
