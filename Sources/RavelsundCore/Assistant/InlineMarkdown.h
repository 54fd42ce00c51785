#pragma once

#include <QString>

namespace Ravelsund::InlineMarkdown {

// The text of an assistant's answer as rich text for a label: emphasis
// (*x*, _x_, **x**, __x__), code spans and links ([text](address) and
// <https://…>) become markup; everything else stays as written, line
// breaks and runs of blanks included, so list markers and heading marks
// read as the assistant wrote them. Other text is escaped; a delimiter
// without its partner is plain text.
QString toHtml(const QString &text);

} // namespace Ravelsund::InlineMarkdown
