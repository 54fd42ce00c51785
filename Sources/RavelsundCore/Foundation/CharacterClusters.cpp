/*
 * Splits text into user-perceived characters and recognises those that are line breaks.
 * splitCharacters() feeds each end that next() returns back in as the following start. The slices
 * it returns point into the caller's text, which must outlive them.
 */
#include "Foundation/CharacterClusters.h"

#include "Foundation/TextBlanks.h"

#include <QTextBoundaryFinder>

namespace Ravelsund {

CharacterClusters::CharacterClusters(QStringView text) : m_text(text) {}

CharacterClusters::~CharacterClusters() = default;

qsizetype CharacterClusters::next(qsizetype position)
{
    const qsizetype n = m_text.size();
    if (position >= n)
        return n;
    const char16_t unit = m_text[position].unicode();
    if (unit < 0x80) {
        if (position + 1 == n)
            return n;
        const char16_t following = m_text[position + 1].unicode();
        // Among ASCII pairs only CR LF forms one character. In "ab" the step from 0 ends at 1; an
        // "e" before U+0301 goes on to the finder.
        if (following < 0x80 && !(unit == u'\r' && following == u'\n'))
            return position + 1;
    }
    if (!m_finder) {
        m_copy = m_text.toString();
        m_finder = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, m_copy);
    }
    m_finder->setPosition(position);
    const qsizetype end = m_finder->toNextBoundary();
    // toNextBoundary() gives -1 when no boundary follows; the end of the text then stands in, so
    // callers' loops always advance.
    return end <= position ? n : end;
}

std::vector<QStringView> splitCharacters(QStringView text)
{
    std::vector<QStringView> result;
    CharacterClusters clusters(text);
    for (qsizetype position = 0; position < text.size();) {
        const qsizetype end = clusters.next(position);
        result.push_back(text.mid(position, end - position));
        position = end;
    }
    return result;
}

bool isLineBreakCharacter(QStringView character)
{
    if (character.size() == 2)
        return character[0] == u'\r' && character[1] == u'\n';
    return character.size() == 1 && TextBlanks::isLineBreak(character[0]);
}

} // namespace Ravelsund
