/*
 * Colours a text view from a syntax parse, limited to the lines near the screen. reset() parses
 * the whole text, while documentChanged() feeds a single edit to the existing parse; both end in
 * colorVisible(), which looks for stale lines in window() and hands them to colorLines(). A line
 * is up to date when its block's user state equals m_generation, so raising that number makes the
 * whole document stale without touching a block. m_coloring blocks the nested calls that arise
 * when colouring makes the view repaint.
 */
#include "Editors/SyntaxColoring.h"

#include "Platform/SemanticColor.h"
#include "Editors/FileDropTextView.h"
#include "SyntaxHighlighter.h"

#include <QPalette>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

namespace Ravelsund {

std::unique_ptr<SyntaxColoring> SyntaxColoring::create(SyntaxLanguage language, FileDropTextView *view)
{
    std::unique_ptr<SyntaxHighlighter> highlighter;
    try {
        // Built before the SyntaxColoring itself, so an instance starts out with a working
        // highlighter, and a failure leaves nothing half made.
        highlighter = std::make_unique<SyntaxHighlighter>(language);
    } catch (const std::exception &) {
        return nullptr; // no colours, no message
    }
    return std::unique_ptr<SyntaxColoring>(new SyntaxColoring(language, std::move(highlighter), view));
}

SyntaxColoring::SyntaxColoring(SyntaxLanguage language, std::unique_ptr<SyntaxHighlighter> highlighter,
                               FileDropTextView *view)
    : m_language(language), m_highlighter(std::move(highlighter)), m_view(view)
{
    m_resync.setSingleShot(true);
    m_resync.setInterval(resyncDelayMs);
    connect(&m_resync, &QTimer::timeout, this, &SyntaxColoring::reset);
    // Lines that scroll into view (or appear when the view grows) are
    // coloured then.
    connect(view, &QPlainTextEdit::updateRequest, this, [this] { colorVisible(); });
}

// SyntaxHighlighter is complete only in this file, and the unique_ptr member needs that to destroy
// it.
SyntaxColoring::~SyntaxColoring() = default;

void SyntaxColoring::reset()
{
    // A pending full parse would only repeat what follows.
    m_resync.stop();
    if (!m_view)
        return;
    const QString text = m_view->plainText();
    m_highlighter->setText(text);
    m_parsedLength = text.size();
    ++m_generation;
    colorVisible();
}

// The parse must hear of each change in order, since applyEdit() builds on the state left by the
// previous one. m_parsedLength records the length that state belongs to.
void SyntaxColoring::documentChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    if (!m_view)
        return;
    const QString text = m_view->plainText();
    // Checks the announced change against the real text. With 10 units parsed, 2 removed and 3
    // added, the text must now be 11 long; at 12 the parse and the text have drifted apart, and
    // the offsets can't be used.
    if (m_parsedLength - removed + added != text.size() || position < 0 || position + added > text.size()) {
        // Not the change announced: parse anew.
        reset();
    } else {
        // Takes the new text, the range the added units occupy in it, and the change in length: 2
        // removed and 3 added gives 1.
        const SyntaxOffsetSet changed = m_highlighter->applyEdit(text, {position, added}, added - removed);
        m_parsedLength = text.size();
        const auto [first, last] = window();
        QTextDocument *document = m_view->document();
        for (const SyntaxRange &range : changed.ranges()) {
            // The parse may report ranges up to or past the end of the text, so both ends are
            // clamped. If no block is found, the range widens to the first or last line.
            const QTextBlock from = document->findBlock(int(qMin(range.location, text.size())));
            const QTextBlock to = document->findBlock(int(qMin(range.end(), text.size())));
            const int a = from.isValid() ? from.blockNumber() : 0;
            const int b = to.isValid() ? to.blockNumber() : document->blockCount() - 1;
            // On screen: now. Elsewhere: when it scrolls into view.
            for (QTextBlock block = document->findBlockByNumber(a); block.isValid() && block.blockNumber() <= b;
                 block = block.next()) {
                // The generation starts at 0 and only grows, so -1 never equals it and the line
                // counts as stale. It is also Qt's default state, so newly inserted blocks are
                // stale by themselves.
                if (block.blockNumber() < first || block.blockNumber() > last)
                    block.setUserState(-1);
            }
            if (qMax(a, first) <= qMin(b, last)) {
                const QScopedValueRollback guard(m_coloring, true);
                colorLines(qMax(a, first), qMin(b, last));
            }
        }
        // Picks up lines in the window that are stale but lay in none of the reported ranges, such
        // as fresh blocks.
        colorVisible();
    }
    // Starting a running timer restarts it, so steady typing keeps putting off the full parse
    // until a pause of resyncDelayMs.
    m_resync.start();
}

std::pair<int, int> SyntaxColoring::window() const
{
    // (lines on screen are counted as if none wrapped: a wrapped one only
    // makes the count generous)
    const int first = m_view->firstLineOnScreen();
    const int onScreen = m_view->linesOnScreen();
    const int lastLine = m_view->document()->blockCount() - 1;
    return {qMax(0, first - marginLines), qMin(lastLine, first + onScreen + marginLines)};
}

void SyntaxColoring::colorVisible()
{
    // (colouring lays lines out anew, and the view then asks again)
    if (!m_view || m_coloring)
        return;
    const QScopedValueRollback guard(m_coloring, true);
    const auto [first, last] = window();
    QTextDocument *document = m_view->document();
    int runStart = -1;
    QTextBlock block = document->findBlockByNumber(first);
    for (; block.isValid() && block.blockNumber() <= last; block = block.next()) {
        const bool stale = block.userState() != m_generation;
        if (stale && runStart < 0)
            runStart = block.blockNumber();
        if (!stale && runStart >= 0) {
            colorLines(runStart, block.blockNumber() - 1);
            runStart = -1;
        }
    }
    // A run that reaches the end of the window has no fresh line after it to close it.
    if (runStart >= 0)
        colorLines(runStart, qMin(last, document->blockCount() - 1));
}

void SyntaxColoring::colorLines(int firstLine, int lastLine)
{
    QTextDocument *document = m_view->document();
    const QTextBlock firstBlock = document->findBlockByNumber(firstLine);
    const QTextBlock lastBlock = document->findBlockByNumber(lastLine);
    if (!firstBlock.isValid() || !lastBlock.isValid())
        return;
    const qsizetype start = firstBlock.position();
    // length() counts the block's separator, so the end lies just behind the last character. Blank
    // lines alone can thus give an empty range, which skips the highlighter but still stamps the
    // lines below.
    const qsizetype end = lastBlock.position() + lastBlock.length() - 1;
    std::vector<QList<QTextLayout::FormatRange>> lines(size_t(lastLine - firstLine + 1));
    if (end > start) {
        m_linesAsked += lastLine - firstLine + 1;
        const QPalette palette = m_view->palette();
        QHash<QRgb, QTextCharFormat> formats;
        for (const SyntaxToken &token : m_highlighter->tokens(SyntaxRange{start, end - start})) {
            const std::optional<QColor> color = SyntaxColoring::color(token, palette);
            // A token may begin before the asked lines or end after them, as a long comment does.
            const qsizetype from = qMax(token.range.location, start);
            const qsizetype to = qMin(token.range.end(), end);
            if (!color || to <= from)
                continue;
            // One format per colour is enough for this call, as many tokens share a few colours.
            auto format = formats.find(color->rgba());
            if (format == formats.end()) {
                QTextCharFormat f;
                f.setForeground(*color);
                format = formats.insert(color->rgba(), f);
            }
            // Later tokens win where they overlap: the layout merges the
            // ranges in order.
            for (QTextBlock block = document->findBlock(int(from)); block.isValid() && block.position() < to;
                 block = block.next()) {
                const qsizetype lineStart = block.position();
                // Cuts a token into one piece per line, with offsets counted from the line's
                // start. A token from 5 to 25 on a line at 10 with length 11 gives a = 10 and b =
                // 20, stored as start 0 and length 10.
                const qsizetype a = qMax(from, lineStart);
                const qsizetype b = qMin(to, lineStart + block.length() - 1);
                const int index = block.blockNumber() - firstLine;
                if (b > a && index >= 0 && index < int(lines.size()))
                    lines[size_t(index)].append({int(a - lineStart), int(b - a), *format});
            }
        }
    }
    int index = 0;
    for (QTextBlock block = firstBlock; block.isValid() && block.blockNumber() <= lastLine; block = block.next()) {
        // Lines without tokens get an empty list, so colours from an earlier pass do not stay
        // behind.
        m_view->displayFormats().set(block, DisplayFormats::Style, lines[size_t(index++)]);
        block.setUserState(m_generation);
    }
}

std::optional<QColor> SyntaxColoring::color(const SyntaxToken &token, const QPalette &palette)
{
    const auto semantic = [&](SemanticColor role) { return SemanticColors::color(role, palette); };
    // Full names are compared before the kind; otherwise a "tag.error" of kind "tag" would turn
    // blue like an ordinary tag.
    if (token.name == QLatin1String("tag.error"))
        return semantic(SemanticColor::red);
    if (token.name == QLatin1String("variable.builtin"))
        return semantic(SemanticColor::pink);
    const QString kind = token.kind();
    const auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (kind == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (is({"keyword", "conditional", "repeat", "include", "exception", "storageclass"}))
        return semantic(SemanticColor::pink);
    if (is({"string", "character", "escape"}))
        return semantic(SemanticColor::red);
    if (is({"comment"}))
        return semantic(SemanticColor::secondaryText);
    if (is({"number", "boolean", "float", "constant"}))
        return semantic(SemanticColor::purple);
    if (is({"type", "constructor", "namespace"}))
        return semantic(SemanticColor::teal);
    if (is({"function", "method"}))
        return semantic(SemanticColor::indigo);
    if (is({"tag"}))
        return semantic(SemanticColor::blue);
    if (is({"attribute"}))
        return semantic(SemanticColor::orange);
    if (is({"property", "label"}))
        return semantic(SemanticColor::teal);
    if (is({"operator", "punctuation", "delimiter"}))
        return semantic(SemanticColor::secondaryText);
    // colorLines() skips such tokens, which leaves them in the view's own text colour.
    return std::nullopt;
}

} // namespace Ravelsund
