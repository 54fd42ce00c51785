#include "Foundation/TextFolding.h"

#include <algorithm>

namespace Ravelsund::TextFolding {

namespace {

bool isWidthForm(char16_t c)
{
    return c == 0x3000 || (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

QString foldDiacriticsAndWidth(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text;

    // Width: the compatibility decomposition of the half-/full-width block is
    // exactly its mapping to the normal forms (all of it lies in the BMP).
    QString source = text;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isWidthForm(c.unicode()); })) {
        source.clear();
        for (const QChar c : text) {
            if (isWidthForm(c.unicode()))
                source += QString(c).normalized(QString::NormalizationForm_KD);
            else
                source += c;
        }
    }

    // Diacritics: decompose, drop the combining marks, compose again (so that
    // Hangul syllables and the like come back whole).
    const QString decomposed = source.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t c = decomposed[i].unicode();
        qsizetype length = 1;
        if (decomposed[i].isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(decomposed[i], decomposed[i + 1]);
            length = 2;
        }
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            stripped.append(decomposed.constData() + i, length);
        i += length - 1;
    }
    return stripped.normalized(QString::NormalizationForm_C);
}

QString fold(const QString &text)
{
    return foldDiacriticsAndWidth(text.toLower());
}

} // namespace Ravelsund::TextFolding
