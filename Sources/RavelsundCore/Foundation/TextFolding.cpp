#include "Foundation/TextFolding.h"

#include <QList>

#include <algorithm>

namespace Ravelsund::TextFolding {

namespace {

bool isWidthForm(char32_t c)
{
    return c == 0x3000 || (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

QString foldDiacriticsAndWidth(const QString &text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text;

    // Width: the compatibility decomposition of the half-/full-width block is
    // exactly its mapping to the normal forms.
    QString widthFolded;
    widthFolded.reserve(text.size());
    bool anyWidthForm = false;
    for (const char32_t c : text.toUcs4()) {
        const QString single = QString::fromUcs4(&c, 1);
        if (isWidthForm(c)) {
            anyWidthForm = true;
            widthFolded += single.normalized(QString::NormalizationForm_KD);
        } else {
            widthFolded += single;
        }
    }
    const QString &source = anyWidthForm ? widthFolded : text;

    // Diacritics: decompose, drop the combining marks, compose again (so that
    // Hangul syllables and the like come back whole).
    const QString decomposed = source.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        stripped += QString::fromUcs4(&c, 1);
    }
    return stripped.normalized(QString::NormalizationForm_C);
}

QString fold(const QString &text)
{
    return foldDiacriticsAndWidth(text.toLower());
}

} // namespace Ravelsund::TextFolding
