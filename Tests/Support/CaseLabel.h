#pragma once

#include <QString>
#include <QStringView>

#include <string>

// A short one-line label for a parameterised test case: gtest prints it as the
// case's parameter, and the test names ctest lists are made from it. Line
// breaks and tabs are shown escaped; long texts are cut after `limit`
// characters and end in "…". An empty text reads "(empty)".
inline std::string caseLabel(QStringView text, qsizetype limit = 60)
{
    if (text.isEmpty())
        return "(empty)";
    QString label;
    qsizetype shown = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (shown == limit) {
            label += QStringLiteral("…");
            break;
        }
        const QChar c = text[i];
        if (c == u'\n')
            label += QStringLiteral("\\n");
        else if (c == u'\r')
            label += QStringLiteral("\\r");
        else if (c == u'\t')
            label += QStringLiteral("\\t");
        else {
            label += c;
            // keep a surrogate pair whole
            if (c.isHighSurrogate() && i + 1 < text.size())
                label += text[++i];
        }
        ++shown;
    }
    return label.toStdString();
}

inline std::string caseLabel(const char16_t *text, qsizetype limit = 60)
{
    return caseLabel(QStringView(text ? text : u""), limit);
}

inline std::string caseLabel(const char *utf8, qsizetype limit = 60)
{
    return caseLabel(QString::fromUtf8(utf8 ? utf8 : ""), limit);
}
