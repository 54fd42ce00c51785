/*
 * Cuts a byte stream into text lines, whatever the size of the reads. feed() joins the bytes held
 * back from the last read with the new ones, decodes what is complete and moves it character by
 * character into m_line, which take() hands out at a line break. finish() comes last, for text
 * without a closing break.
 */
#include "Model/Preview/DuvadidOutput.h"

#include "Foundation/TextBlanks.h"

#include <QStringDecoder>

namespace Ravelsund {

namespace {

// How many bytes at the end of text belong to a UTF-8 sequence that is not
// complete yet (0 when the text ends on a whole character).
qsizetype incompleteTail(const QByteArray &text)
{
    const qsizetype size = text.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        int length = 1;
        if ((byte & 0xE0) == 0xC0)
            length = 2;
        else if ((byte & 0xF0) == 0xE0)
            length = 3;
        else if ((byte & 0xF8) == 0xF0)
            length = 4;
        // For E2 80 at the end, back is 2 and the lead byte asks for 3, so 2 bytes wait; E2 80 A6
        // is whole and gives 0.
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

QStringList DuvadidOutput::feed(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QByteArray text = m_pendingBytes + bytes;
    const qsizetype tail = incompleteTail(text);
    m_pendingBytes = text.right(tail);
    text.chop(tail);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError()) {
        m_pendingBytes.clear();
        return {};
    }
    QStringList lines;
    for (const QChar c : decoded) {
        if (TextBlanks::isLineBreak(c)) {
            // Empty lines are dropped, so two breaks in a row end one line only.
            if (!m_line.isEmpty() || m_cut)
                lines << take();
        } else if (m_line.size() < lineBound) {
            m_line.append(c);
        } else {
            m_cut = true;
        }
    }
    return lines;
}

QStringList DuvadidOutput::finish()
{
    m_pendingBytes.clear();
    if (m_line.isEmpty() && !m_cut)
        return {};
    return {take()};
}

QString DuvadidOutput::take()
{
    if (std::exchange(m_cut, false))
        m_line.append(QChar(0x2026));
    return std::exchange(m_line, QString());
}

} // namespace Ravelsund
