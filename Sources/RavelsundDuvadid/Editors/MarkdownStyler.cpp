#include "Editors/MarkdownStyler.h"

#include "Platform/SemanticColor.h"
#include "Editors/DisplayFormats.h"
#include "Editors/FileDropTextView.h"
#include "EntryDocuments/MarkdownSyntax.h"

#include <QFontDatabase>
#include <QHash>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <set>

namespace Ravelsund::MarkdownStyler {

namespace {

using Kind = StyleSpan::Kind;

// What one stretch of text looks like once every span over it is applied.
struct Look
{
    enum Color : quint8 { Text, Link, Secondary, Tertiary };

    qint8 heading = 0;     // 1…6 for a heading's font, 0 otherwise
    bool code = false;     // the code font
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool background = false;
    Color color = Text;

    bool isPlain() const { return *this == Look{}; }
    int key() const
    {
        return heading | (code << 3) | (bold << 4) | (italic << 5) | (strike << 6) | (background << 7) | (color << 8);
    }
    friend bool operator==(const Look &, const Look &) = default;
};

int clampedLevel(int level)
{
    return qBound(1, level, 6);
}

QFont headingFont(int level)
{
    static const double factors[] = {1.6, 1.35, 1.15, 1.05, 1.0, 1.0};
    QFont font = baseFont();
    font.setPixelSize(qRound(14 * factors[clampedLevel(level) - 1]));
    font.setBold(true);
    return font;
}

QTextCharFormat format(const Look &look, const QPalette &palette)
{
    QTextCharFormat format;
    if (look.code)
        format.setFont(codeFont(), QTextCharFormat::FontPropertiesAll);
    else if (look.heading)
        format.setFont(headingFont(look.heading), QTextCharFormat::FontPropertiesAll);
    if (look.bold)
        format.setFontWeight(QFont::Bold);
    else if (look.heading || look.code)
        format.setFontWeight(look.heading ? QFont::Bold : QFont::Normal);
    if (look.italic)
        format.setFontItalic(true);
    if (look.strike)
        format.setFontStrikeOut(true);
    if (look.background)
        format.setBackground(SemanticColors::color(SemanticColor::codeBackground, palette));
    switch (look.color) {
    case Look::Text:
        break;
    case Look::Link:
        format.setForeground(SemanticColors::color(SemanticColor::tint, palette));
        break;
    case Look::Secondary:
        format.setForeground(SemanticColors::color(SemanticColor::secondaryText, palette));
        break;
    case Look::Tertiary:
        format.setForeground(SemanticColors::color(SemanticColor::tertiaryText, palette));
        break;
    }
    return format;
}

struct Segment
{
    qsizetype start;
    qsizetype end;
    Look look;
};

// Sweeps the spans once in text order, keeping for each attribute the spans
// that set it at the current place; the last one in span order wins.
std::vector<Segment> segments(const std::vector<StyleSpan> &spans, qsizetype length)
{
    struct Event
    {
        qsizetype at;
        int span;
        bool start;
    };
    std::vector<Event> events;
    events.reserve(spans.size() * 2);
    for (int i = 0; i < int(spans.size()); ++i) {
        const TextRange &range = spans[size_t(i)].range;
        if (range.length <= 0 || range.location < 0 || range.end() > length)
            continue; // beyond the text: skipped
        events.push_back({range.location, i, true});
        events.push_back({range.end(), i, false});
    }
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.at < b.at; });

    std::set<int> fonts, strong, emphasis, colors;
    int strike = 0, background = 0;
    const auto update = [&](const Event &event) {
        const Kind kind = spans[size_t(event.span)].kind;
        const auto change = [&](std::set<int> &set) {
            if (event.start)
                set.insert(event.span);
            else
                set.erase(event.span);
        };
        const int step = event.start ? 1 : -1;
        switch (kind.tag) {
        case Kind::Heading:
            change(fonts);
            break;
        case Kind::Strong:
            change(strong);
            break;
        case Kind::Emphasis:
            change(emphasis);
            break;
        case Kind::Strikethrough:
            strike += step;
            break;
        case Kind::InlineCode:
        case Kind::CodeBlock:
            change(fonts);
            background += step;
            break;
        case Kind::HTML:
            change(fonts);
            change(colors);
            break;
        case Kind::Link:
        case Kind::Image:
        case Kind::Quote:
        case Kind::Marker:
            change(colors);
            break;
        }
    };
    const auto lookNow = [&] {
        Look look;
        const int font = fonts.empty() ? -1 : *fonts.rbegin();
        if (font >= 0) {
            const Kind kind = spans[size_t(font)].kind;
            if (kind.tag == Kind::Heading)
                look.heading = qint8(clampedLevel(kind.level));
            else
                look.code = true;
        }
        look.bold = look.heading || (!strong.empty() && *strong.rbegin() > font);
        look.italic = !emphasis.empty() && *emphasis.rbegin() > font;
        look.strike = strike > 0;
        look.background = background > 0;
        if (!colors.empty()) {
            switch (spans[size_t(*colors.rbegin())].kind.tag) {
            case Kind::Link:
            case Kind::Image:
                look.color = Look::Link;
                break;
            case Kind::Marker:
                look.color = Look::Tertiary;
                break;
            default:
                look.color = Look::Secondary;
                break;
            }
        }
        return look;
    };

    std::vector<Segment> result;
    for (size_t i = 0; i < events.size();) {
        const qsizetype at = events[i].at;
        for (; i < events.size() && events[i].at == at; ++i)
            update(events[i]);
        if (i == events.size())
            break;
        const Look look = lookNow();
        if (look.isPlain())
            continue;
        if (!result.empty() && result.back().end == at && result.back().look == look)
            result.back().end = events[i].at;
        else
            result.push_back({at, events[i].at, look});
    }
    return result;
}

} // namespace

const QFont &baseFont()
{
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPixelSize(14);
        return f;
    }();
    return font;
}

const QFont &codeFont()
{
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPixelSize(13);
        f.setWeight(QFont::Normal);
        return f;
    }();
    return font;
}

std::vector<QList<QTextLayout::FormatRange>> lineFormats(const std::vector<StyleSpan> &spans,
                                                         const QTextDocument &document, const QPalette &palette,
                                                         int firstLine, int lastLine)
{
    if (lastLine < 0)
        lastLine = document.blockCount() - 1;
    std::vector<QList<QTextLayout::FormatRange>> lines(size_t(qMax(0, lastLine - firstLine + 1)));
    const std::vector<Segment> all = segments(spans, document.characterCount() - 1);
    QHash<int, QTextCharFormat> formats;
    const QTextBlock firstBlock = document.findBlockByNumber(firstLine);
    auto segment = std::lower_bound(all.begin(), all.end(), qsizetype(firstBlock.position()),
                                    [](const Segment &s, qsizetype at) { return s.end <= at; });
    int index = 0;
    for (QTextBlock block = firstBlock; block.isValid() && index < int(lines.size()) && segment != all.end();
         block = block.next(), ++index) {
        const qsizetype start = block.position();
        const qsizetype end = start + block.length() - 1; // without the line's separator
        while (segment != all.end() && segment->end <= start)
            ++segment;
        for (auto s = segment; s != all.end() && s->start < end; ++s) {
            const qsizetype from = qMax(s->start, start);
            const qsizetype to = qMin(s->end, end);
            if (to <= from)
                continue;
            auto known = formats.find(s->look.key());
            if (known == formats.end())
                known = formats.insert(s->look.key(), format(s->look, palette));
            lines[size_t(index)].append({int(from - start), int(to - from), *known});
        }
    }
    return lines;
}

void restyle(FileDropTextView *view, const std::vector<StyleSpan> &spans, TextRange changed)
{
    QTextDocument *document = view->document();
    const qsizetype length = document->characterCount() - 1;
    const QTextBlock first = document->findBlock(int(qBound<qsizetype>(0, changed.location, length)));
    const QTextBlock last = document->findBlock(int(qBound<qsizetype>(0, changed.end(), length)));
    if (!first.isValid() || !last.isValid())
        return;
    // Only the spans that meet the changed lines can colour them.
    const qsizetype from = first.position();
    const qsizetype to = last.position() + last.length();
    std::vector<StyleSpan> meeting;
    for (const StyleSpan &span : spans) {
        if (span.range.end() > from && span.range.location < to)
            meeting.push_back(span);
    }
    const auto lines = lineFormats(meeting, *document, view->palette(), first.blockNumber(), last.blockNumber());
    int index = 0;
    for (QTextBlock block = first; block.isValid() && index < int(lines.size()); block = block.next(), ++index)
        view->displayFormats().set(block, DisplayFormats::Style, lines[size_t(index)]);
}

void apply(FileDropTextView *view, std::vector<TextRange> *prose, const std::vector<StyleSpan> *given)
{
    QTextDocument *document = view->document();
    DisplayFormats &display = view->displayFormats();
    const QFont &font = view->styleAsMarkdown ? baseFont() : codeFont();
    if (view->font() != font)
        view->setFont(font);
    if (!view->styleAsMarkdown) {
        display.clear(DisplayFormats::Style);
        return;
    }
    const std::vector<StyleSpan> spans = given ? std::vector<StyleSpan>() : MarkdownSyntax::spans(view->plainText(), prose);
    const std::vector<QList<QTextLayout::FormatRange>> lines =
        lineFormats(given ? *given : spans, *document, view->palette());
    int index = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next(), ++index)
        display.set(block, DisplayFormats::Style, size_t(index) < lines.size() ? lines[size_t(index)] : QList<QTextLayout::FormatRange>());
}

} // namespace Ravelsund::MarkdownStyler
