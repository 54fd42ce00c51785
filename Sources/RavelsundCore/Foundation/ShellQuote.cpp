#include "Foundation/ShellQuote.h"

namespace Ravelsund {

QString shellQuoted(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'\'';
    for (const QChar c : text) {
        if (c == u'\'')
            quoted += QLatin1String("'\\''");
        else
            quoted += c;
    }
    quoted += u'\'';
    return quoted;
}

QString shellQuoted(const QStringList &texts)
{
    QStringList words;
    words.reserve(texts.size());
    for (const QString &text : texts)
        words << shellQuoted(text);
    return words.join(u' ');
}

} // namespace Ravelsund
