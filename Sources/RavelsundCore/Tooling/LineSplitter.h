#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <utility>

namespace Ravelsund {

// Cuts a byte stream into lines at line feeds, carriage returns and CR LF
// pairs, also when a pair or a UTF-8 sequence is split between two reads.
// Malformed UTF-8 becomes U+FFFD. A line longer than the bound keeps its
// first characters and "…"; the rest up to its line end is dropped, so a
// program that writes without line ends cannot fill the memory.
class LineSplitter
{
public:
    static constexpr qsizetype defaultBound = 64 * 1024;

    explicit LineSplitter(qsizetype bound = defaultBound) : m_bound(bound < 1 ? 1 : bound) {}

    template <class Emit> void feed(const QByteArray &bytes, Emit deliver) { split(m_decoder.decode(bytes), deliver); }
    // The rest of the stream: the last line without a terminator counts.
    template <class Emit> void finish(Emit deliver)
    {
        split(m_decoder.decode(QByteArray()), deliver);
        if (!m_line.isEmpty() || m_cut)
            deliver(take());
    }

    qsizetype bound() const { return m_bound; }

private:
    template <class Emit> void split(const QString &text, Emit &deliver)
    {
        const QChar *at = text.constData();
        const QChar *const end = at + text.size();
        while (at < end) {
            if (*at == u'\n' && m_afterCarriageReturn) {
                m_afterCarriageReturn = false;
                ++at;
                continue;
            }
            m_afterCarriageReturn = false;
            // The run of characters up to the next line end goes in one step.
            const QChar *stop = at;
            while (stop < end && *stop != u'\n' && *stop != u'\r')
                ++stop;
            if (!m_cut) {
                const qsizetype room = m_bound - m_line.size();
                const qsizetype length = stop - at;
                if (length > room) {
                    m_line.append(at, room);
                    m_cut = true;
                } else {
                    m_line.append(at, length);
                }
            }
            if (stop == end)
                break;
            m_afterCarriageReturn = *stop == u'\r';
            deliver(take());
            at = stop + 1;
        }
    }

    QString take()
    {
        if (std::exchange(m_cut, false))
            m_line.append(QChar(0x2026));
        return std::exchange(m_line, QString());
    }

    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_line;
    qsizetype m_bound;
    bool m_cut = false;
    bool m_afterCarriageReturn = false;
};

} // namespace Ravelsund
