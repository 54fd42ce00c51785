#include "Tooling/ToolErrorLine.h"

#include <QRegularExpression>

namespace Ravelsund::ToolErrorLine {

namespace {

QString withoutColours(const QString &line)
{
    static const QRegularExpression escape(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]"));
    QString result = line;
    result.remove(escape);
    return result.trimmed();
}

// What a line says without npm's name and level before it and without the
// marks some tools put first ("▲ ", "│ ").
QString body(const QString &line)
{
    static const QRegularExpression prefix(
        QStringLiteral(R"(^[^\p{L}\p{N}\[{}()\]]*(npm (ERR!|error|warn|WARN)\s*)?)"));
    QString result = line.trimmed();
    result.remove(prefix);
    return result.trimmed();
}

bool isWarning(const QString &line)
{
    static const QRegularExpression warning(QStringLiteral(R"(^(npm\s+)?(warn|WARN|Warning:)(\s|$))"));
    return warning.match(line.trimmed()).hasMatch();
}

} // namespace

bool namesError(const QString &line)
{
    const QString text = line.trimmed();
    if (isWarning(text))
        return false;
    // npm ("npm error", "npm ERR!"), yarn ("error …"), create-astro ("▲ error"),
    // Astro ("[ERROR]", "fetch failed"), git ("fatal:"), pnpm (ERR_PNPM_…),
    // an Astro that refuses the Node it runs on.
    static const QRegularExpression words(
        QStringLiteral(R"(^[^\p{L}\p{N}\[]*(npm\s+)?(error|err!)(\b|\s|$)|\[error\]|^fatal:|\bfailed\b|)"
                       R"(\bfehlgeschlagen\b|ERR_PNPM_|\bnot supported\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // Node ("Error: …", "TypeError: …"), yarn berry ("YN0001: … Error"), an
    // HTTP refusal in a registry's words ("404 Not Found - GET").
    static const QRegularExpression reports(QStringLiteral(
        R"((^|\s)(Internal )?Error:|^\S*Error\b|^YN\d+:.*(Error|failed)|\b\d{3} [A-Z][a-z]+( [A-Z][a-z]+)? - (GET|PUT)\b)"));
    return words.match(text).hasMatch() || reports.match(text).hasMatch();
}

bool isNoise(const QString &line)
{
    static const QRegularExpression noise(QStringLiteral(
        R"(^(at\s|[{}\[\]();,^~\s]+$|Node\.js v[\d.]+$|\S+\.[cm]?[jt]s:\d+$|\d{3}$|)"
        R"((code|errno|syscall|path|dest|type|requiredBy|address|port)\b\s*:?\s*\S*\s*,?$|)"
        R"(A complete log|Log files were not written|You can rerun (this|the) command|For a full report see|)"
        R"(to accept an incorrect|If you are behind a proxy|)"
        R"(network This is a problem|network In most cases|network If you are behind|network$))"));
    const QString text = body(withoutColours(line));
    return text.isEmpty() || noise.match(text).hasMatch();
}

QString best(const QStringList &output, const std::function<bool(const QString &)> &qualifies)
{
    QString fallback;
    QString plain;
    for (const QString &raw : output) {
        const QString line = withoutColours(raw);
        if (line.isEmpty() || !qualifies(line))
            continue;
        const bool noise = isNoise(line);
        if (!noise && namesError(line))
            return line;
        if (!noise && plain.isEmpty())
            plain = line;
        if (fallback.isEmpty())
            fallback = line;
    }
    return plain.isEmpty() ? fallback : plain;
}

QString shortened(const QString &line, qsizetype limit)
{
    QString result = line.trimmed();
    for (const QLatin1String dump : {QLatin1String(": {"), QLatin1String(": [")}) {
        if (const qsizetype at = result.indexOf(dump); at > 0)
            result = result.left(at + 2) + result.at(at + 2) + QStringLiteral("…") +
                     (result.at(at + 2) == u'{' ? u'}' : u']');
    }
    return result.size() <= limit ? result : result.left(limit - 1).trimmed() + QStringLiteral("…");
}

QString pick(const QStringList &output, qsizetype limit)
{
    QString line = best(output, namesError);
    for (auto it = output.crbegin(); line.isEmpty() && it != output.crend(); ++it) {
        if (!isNoise(*it))
            line = withoutColours(*it);
    }
    for (auto it = output.crbegin(); line.isEmpty() && it != output.crend(); ++it)
        line = withoutColours(*it);
    return shortened(line.simplified(), limit);
}

} // namespace Ravelsund::ToolErrorLine
