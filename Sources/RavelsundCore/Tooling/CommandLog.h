#pragma once

#include <QString>
#include <QStringList>

#include <deque>

namespace Ravelsund {

// The output lines of a tool command, oldest first, bounded: appending a
// line beyond the limit drops the oldest, so a chatty command costs the same
// per line however long it runs.
class CommandLog
{
public:
    static constexpr int defaultLimit = 400;

    explicit CommandLog(int limit = defaultLimit) : m_limit(limit < 1 ? 1 : limit) {}

    void append(QString line);
    void clear() { m_lines.clear(); }

    int limit() const { return m_limit; }
    int size() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    const QString &at(int index) const { return m_lines.at(std::size_t(index)); }
    // The kept lines, oldest first.
    QStringList lines() const { return last(size()); }
    // The newest count lines (all when there are fewer), oldest first.
    QStringList last(int count) const;

    friend bool operator==(const CommandLog &, const CommandLog &) = default;

private:
    std::deque<QString> m_lines;
    int m_limit;
};

} // namespace Ravelsund
