#pragma once

#include "Foundation/TextRange.h"
#include "SyntaxLanguage.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

class QTextBlock;

namespace Ravelsund {

class FileDropTextView;
class SyntaxHighlighter;
struct SyntaxToken;

// Colours the text of a code-mode editor with the tokens of a
// SyntaxHighlighter. Each change is told to the parse at once and the lines
// it changed are recoloured; 0.3 s after the last change the text is parsed
// and coloured anew. Only the lines on screen and a margin around them are
// ever asked of the highlighter; the others are coloured when they scroll
// into view, so no file, however large or deeply nested, stalls typing.
class SyntaxColoring : public QObject
{
    Q_OBJECT

public:
    // Lines above and below the visible ones that are coloured too.
    static constexpr int marginLines = 60;
    // The pause after the last change before the full recolouring.
    static constexpr int resyncDelayMs = 300;

    // None when the language's grammar or queries cannot be loaded.
    static std::unique_ptr<SyntaxColoring> create(SyntaxLanguage language, FileDropTextView *view);
    ~SyntaxColoring() override;

    SyntaxLanguage language() const { return m_language; }

    // Parses the whole text anew and colours what is on screen.
    void reset();
    // A change the document reports: `removed` units at `position` were
    // replaced by `added` units. Tells the parse and recolours the lines the
    // parse reports as changed, then schedules the full recolouring.
    void documentChanged(qsizetype position, qsizetype removed, qsizetype added);
    // Colours the lines on screen (and the margin) that are not coloured yet.
    void colorVisible();

    // The colour of a token, none for the text colour.
    static std::optional<QColor> color(const SyntaxToken &token, const QPalette &palette);

    // How many lines the highlighter was asked for so far (for tests).
    qsizetype linesAsked() const { return m_linesAsked; }
    bool resyncPending() const { return m_resync.isActive(); }

private:
    SyntaxColoring(SyntaxLanguage language, std::unique_ptr<SyntaxHighlighter> highlighter, FileDropTextView *view);
    // The first and last line numbers of the screen with its margin.
    std::pair<int, int> window() const;
    // Colours the lines firstLine…lastLine (numbers) with one question to
    // the highlighter.
    void colorLines(int firstLine, int lastLine);

    SyntaxLanguage m_language;
    std::unique_ptr<SyntaxHighlighter> m_highlighter;
    QPointer<FileDropTextView> m_view;
    qsizetype m_parsedLength = 0;
    int m_generation = 0; // a line coloured for the current parse holds it as user state
    QTimer m_resync;
    qsizetype m_linesAsked = 0;
    bool m_coloring = false;
};

} // namespace Ravelsund
