#include "EntryDocuments/AltText.h"

#include "SiteStructure/MarkdownLinks.h"

#include <QRegularExpression>
#include <QStringView>

namespace Ravelsund::AltText {

QList<int> imagesWithoutAlt(const QString &body)
{
    static const QRegularExpression emptyImage(QStringLiteral("!\\[\\s*\\]\\("));
    QList<int> lines;
    QString fence;
    int number = 0;
    for (const QString &line : body.split(u'\n')) {
        ++number;
        qsizetype blanks = 0;
        while (blanks < line.size() && line[blanks] == u' ')
            ++blanks;
        const QStringView trimmed = QStringView(line).mid(blanks);
        if (!fence.isEmpty()) {
            if (trimmed.startsWith(fence))
                fence.clear();
            continue;
        }
        if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) {
            fence = trimmed.left(3).toString();
            continue;
        }
        if (emptyImage.match(MarkdownLinks::withoutInlineCode(line)).hasMatch())
            lines << number;
    }
    return lines;
}

} // namespace Ravelsund::AltText
