#include "SiteStructure/PercentDecoding.h"

#include "Foundation/SiteFiles.h"

namespace Ravelsund {

namespace {

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> removingPercentEncoding(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            // Copy the run up to the next escape as UTF-8.
            qsizetype end = text.indexOf(u'%', i);
            if (end < 0)
                end = text.size();
            bytes += QStringView(text).mid(i, end - i).toUtf8();
            i = end - 1;
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1].unicode());
        const int low = hexValue(text[i + 2].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
    }
    return SiteFiles::decodeUtf8(bytes);
}

} // namespace Ravelsund
