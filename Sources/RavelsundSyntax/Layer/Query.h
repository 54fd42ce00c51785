#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <tree_sitter/api.h>
#include <vector>

namespace Ravelsund {

// A compiled tree-sitter query together with its predicates, which the C
// library only records: we evaluate "#eq?", "#match?" and "#any-of?" (with
// their "not-" and "any-" forms) and read the "#set!" properties and the
// "#offset!" directives. Other predicates ("#is?", "#is-not?", …) hold.
class Query
{
public:
    // Moves a capture's range by rows and columns (in UTF-16 units), as
    // "(#offset! @capture start-row start-column end-row end-column)".
    struct Offset
    {
        uint32_t capture = 0;
        int startRow = 0;
        int startColumn = 0;
        int endRow = 0;
        int endColumn = 0;
    };

    // Throws SyntaxError when the source does not compile for the grammar or a
    // predicate is malformed; label names the file in the message.
    Query(const TSLanguage *grammar, const QByteArray &source, const QString &label);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    const TSQuery *handle() const { return m_query; }

    const QString &captureName(uint32_t capture) const { return m_captureNames[capture]; }
    std::optional<uint32_t> captureIndex(const QString &name) const;

    // Whether the match passes its pattern's predicates; text is the whole
    // text the tree was parsed from (UTF-16, byte offsets are twice its offsets).
    bool satisfies(const TSQueryMatch &match, QStringView text) const;

    // A "#set!" property of a pattern: its value (empty when it has none), or
    // none when the pattern does not set it.
    std::optional<QString> property(uint32_t pattern, const QString &key) const;
    const std::vector<Offset> &offsets(uint32_t pattern) const { return m_patterns[pattern].offsets; }

private:
    struct Predicate
    {
        enum class Kind { equal, match, anyOf };
        Kind kind = Kind::equal;
        bool negated = false;
        bool any = false;
        uint32_t capture = 0;
        std::optional<uint32_t> otherCapture;
        QString value;
        QRegularExpression regex;
        QStringList values;
    };
    struct Pattern
    {
        std::vector<Predicate> predicates;
        QList<std::pair<QString, QString>> properties;
        std::vector<Offset> offsets;
    };

    void readPredicates(uint32_t pattern, const QString &label);
    bool holds(const Predicate &predicate, const TSQueryMatch &match, QStringView text) const;

    TSQuery *m_query = nullptr;
    QList<QString> m_captureNames;
    std::vector<Pattern> m_patterns;
};

} // namespace Ravelsund
