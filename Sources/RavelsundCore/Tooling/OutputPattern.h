#pragma once

#include "Tooling/ToolErrorLine.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace Ravelsund {

// One kind of failure as a tool's output shows it: lines that match the
// expression tell of that kind.
template <class Kind> struct OutputPattern
{
    Kind kind;
    QRegularExpression expression;

    OutputPattern(Kind kind, const char *pattern)
        : kind(kind), expression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption)
    {}

    // The kind of the first pattern, in order, that a line of the output
    // matches, with the line among the matching ones that says most
    // (ToolErrorLine::best); else `otherwise` with the output's error line
    // (ToolErrorLine::pick). The line is at most `limit` characters.
    template <std::size_t N>
    static std::pair<Kind, QString> classify(const std::array<OutputPattern, N> &patterns, const QStringList &output,
                                             Kind otherwise, qsizetype limit)
    {
        for (const OutputPattern &pattern : patterns) {
            const QString line = ToolErrorLine::best(
                output, [&pattern](const QString &l) { return pattern.expression.match(l).hasMatch(); });
            if (!line.isEmpty())
                return {pattern.kind, ToolErrorLine::shortened(line, limit)};
        }
        return {otherwise, ToolErrorLine::pick(output, limit)};
    }
};

} // namespace Ravelsund
