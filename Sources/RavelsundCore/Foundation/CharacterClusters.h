#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

class QTextBoundaryFinder;

namespace Ravelsund {

// Walks a text by user-perceived characters (extended grapheme clusters), so
// that "\r\n" or a letter with its combining marks is one character. Offsets
// are UTF-16 positions into the text. Plain ASCII is stepped over without the
// boundary finder; it is only built when the text needs it.
class CharacterClusters
{
public:
    explicit CharacterClusters(QStringView text);
    ~CharacterClusters();
    CharacterClusters(const CharacterClusters &) = delete;
    CharacterClusters &operator=(const CharacterClusters &) = delete;

    QStringView text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }

    // The end of the character that starts at position (position < size()).
    qsizetype next(qsizetype position);

    // Whether the character from position to end is exactly the one code unit c.
    bool is(qsizetype position, qsizetype end, char16_t c) const
    {
        return end == position + 1 && m_text[position].unicode() == c;
    }

private:
    QStringView m_text;
    QString m_copy;
    std::unique_ptr<QTextBoundaryFinder> m_finder;
};

// The characters of a text, each as the slice of the text it covers.
std::vector<QStringView> splitCharacters(QStringView text);

// Whether the character is a line break in the sense of Unicode (LF, CR, CR LF,
// VT, FF, NEL, LS, PS).
bool isLineBreakCharacter(QStringView character);

} // namespace Ravelsund
