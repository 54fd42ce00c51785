#include "Tooling/ToolErrorLine.h"

#include <QRegularExpression>

namespace Ravelsund::ToolErrorLine {

namespace {

bool namesError(const QString &line)
{
    // npm ("npm error", "npm ERR!"), Astro ("[ERROR]", "error"), create-astro
    // ("▲ error"), Node ("Error:", "TypeError"), git ("fatal:").
    static const QRegularExpression marker(
        QStringLiteral("\\berr(or)?\\b|\\bERR!|Error\\b|^fatal:|\\bfailed\\b|\\bfehlgeschlagen\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return marker.match(line).hasMatch();
}

// Lines around an error that only point elsewhere: its code, the system
// call, where the full log lies, a stack frame.
bool saysLittle(const QString &line)
{
    static const QRegularExpression little(
        QStringLiteral("^(?:npm\\s+(?:error|ERR!)\\s*)?(?:code\\s+\\S+|errno\\s+\\S+|syscall\\s+\\S+|"
                       "A complete log of this run.*|For a full report see.*|Log files were not written.*|"
                       "You can rerun the command.*|to accept an incorrect.*)?$|^at\\s+\\S+.*\\)$|^at\\s+file:"),
        QRegularExpression::CaseInsensitiveOption);
    QString rest = line;
    rest.remove(QRegularExpression(QStringLiteral("^[^\\p{L}\\p{N}\\[]+")));
    return little.match(rest).hasMatch();
}

QString shortened(const QString &line, qsizetype limit)
{
    QString text = line.simplified();
    if (text.size() > limit)
        text = text.left(limit - 1) + QStringLiteral("…");
    return text;
}

} // namespace

QString pick(const QStringList &output, qsizetype limit)
{
    QString firstError;
    for (const QString &raw : output) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || !namesError(line))
            continue;
        if (!saysLittle(line))
            return shortened(line, limit);
        if (firstError.isEmpty())
            firstError = line;
    }
    if (!firstError.isEmpty())
        return shortened(firstError, limit);
    for (auto it = output.crbegin(); it != output.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return shortened(*it, limit);
    return {};
}

} // namespace Ravelsund::ToolErrorLine
