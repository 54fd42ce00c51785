#pragma once

#include "SyntaxLanguage.h"
#include "SyntaxOffsetSet.h"
#include "SyntaxToken.h"

#include <QList>
#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

class LanguageLayer;
struct LanguageConfiguration;

// Holds one text and its incremental parse, with the languages injected into
// it, and answers the highlight tokens of any range. All offsets are UTF-16
// units. Not for concurrent use: one owner calls it from one thread; the
// language configurations behind it are shared process-wide.
class SyntaxHighlighter
{
public:
    // Nested languages are parsed up to this depth below the text's own.
    static constexpr int maximumInjectionDepth = 3;

    // Throws SyntaxError when the language's queries cannot be loaded.
    explicit SyntaxHighlighter(SyntaxLanguage language);
    // The highlighter of a file's language by its extension; none when the
    // extension has no language or the language cannot be loaded.
    static std::unique_ptr<SyntaxHighlighter> fromFileExtension(const QString &extension);
    ~SyntaxHighlighter();
    SyntaxHighlighter(const SyntaxHighlighter &) = delete;
    SyntaxHighlighter &operator=(const SyntaxHighlighter &) = delete;

    SyntaxLanguage language() const { return m_language; }

    // Replaces the whole text: a full parse.
    void setText(const QString &text);

    // Tells the parse of one edit and returns the offsets whose highlighting
    // may have changed. newText is the whole text after the edit;
    // editedRange the part of it that replaced the old text;
    // changeInLength the new length minus the replaced length.
    SyntaxOffsetSet applyEdit(const QString &newText, SyntaxRange editedRange, qsizetype changeInLength);

    // The tokens that meet the range (the whole text when none), ordered so
    // that where tokens overlap the later one takes precedence. A failing
    // query gives no tokens.
    QList<SyntaxToken> tokens(std::optional<SyntaxRange> range = std::nullopt) const;

    // The nested languages parsed for the current text, in text order and
    // depth first (for diagnostics and tests).
    QList<SyntaxLanguage> injectedLanguages() const;

private:
    static std::shared_ptr<const LanguageConfiguration> configuration(SyntaxLanguage language);

    SyntaxLanguage m_language;
    std::unique_ptr<LanguageLayer> m_layer;
    QString m_text;
    std::vector<qsizetype> m_lineStarts{0};
};

} // namespace Ravelsund
