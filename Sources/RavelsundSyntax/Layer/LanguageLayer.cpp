/*
 * Parses a text with tree-sitter and keeps a tree of nested layers for the parts written in other
 * languages. An edit first shifts the trees of all layers; parse then builds the new tree, and
 * resolveInjections keeps, reparses, creates or drops the child layers, which go through the same
 * steps. Highlights are gathered from a layer and its children and sorted into one list. Text
 * offsets count UTF-16 units while tree-sitter counts bytes, two to a unit, so values are halved
 * or doubled where they cross.
 */
#include "Layer/LanguageLayer.h"

#include "Layer/TextPosition.h"
#include "SyntaxError.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <tuple>

namespace Ravelsund {

namespace {

constexpr uint32_t readChunkUnits = 1024; // 2048 bytes per read

// Hands the parser a pointer into the text itself, so the string must stay alive and unchanged
// during a parse. At or past the end, zero bytes tell the parser that the text is over.
const char *readUtf16(void *payload, uint32_t byteIndex, TSPoint, uint32_t *bytesRead)
{
    const QString &text = *static_cast<const QString *>(payload);
    const qsizetype unit = byteIndex / 2;
    if (unit >= text.size()) {
        *bytesRead = 0;
        return "";
    }
    const qsizetype units = std::min<qsizetype>(readChunkUnits, text.size() - unit);
    *bytesRead = static_cast<uint32_t>(units * 2);
    return reinterpret_cast<const char *>(text.constData() + unit);
}

// The units are handed over as they lie in memory, so the encoding has to follow the byte order of
// the machine.
TSInput utf16Input(const QString &text)
{
    TSInput input{};
    input.payload = const_cast<QString *>(&text);
    input.read = readUtf16;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    input.encoding = TSInputEncodingUTF16LE;
#else
    input.encoding = TSInputEncodingUTF16BE;
#endif
    return input;
}

// A line feed does not count, so skipping blanks stops at the end of the line; a carriage return
// does, so fences also match in text with CR LF line ends.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

// An Astro component's front matter: "---" on the first non-blank line, the
// script, and a closing line "---". Offsets in UTF-16 units.
struct Fence
{
    qsizetype contentStart = 0;
    qsizetype contentEnd = 0;
    qsizetype bodyStart = 0;
};

// Returns nothing unless both fences are found, so an unclosed opening fence leaves the whole text
// to the template. For "---\na\n---\nb" the content runs from 4 to 6 and the body starts at 10.
std::optional<Fence> findFrontMatter(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && (isBlank(text[i]) || text[i] == u'\n'))
        ++i;
    if (!text.mid(i).startsWith(u"---"))
        return std::nullopt;
    i += 3;
    while (i < size && isBlank(text[i]))
        ++i;
    if (i >= size || text[i] != u'\n')
        return std::nullopt;
    Fence fence;
    fence.contentStart = i + 1;
    qsizetype lineStart = fence.contentStart;
    while (lineStart < size) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = size;
        qsizetype contentEnd = lineEnd;
        while (contentEnd > lineStart && isBlank(text[contentEnd - 1]))
            --contentEnd;
        if (text.mid(lineStart, contentEnd - lineStart) == u"---") {
            fence.contentEnd = lineStart;
            fence.bodyStart = lineEnd < size ? lineEnd + 1 : size;
            return fence;
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

using ByteRange = std::pair<uint32_t, uint32_t>;

void insertBytes(SyntaxOffsetSet &set, uint32_t startByte, uint32_t endByte)
{
    if (endByte == UINT32_MAX)
        return; // the open end of a whole-text layer: nothing of its own
    set.insert(SyntaxRange{startByte / 2, qsizetype(endByte / 2) - qsizetype(startByte / 2)});
}

// Sorts byte ranges and joins those that overlap or touch; drops empty ones.
void normalize(std::vector<ByteRange> &ranges)
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<ByteRange> joined;
    for (const ByteRange &range : ranges) {
        if (range.first >= range.second)
            continue;
        if (!joined.empty() && range.first <= joined.back().second) {
            joined.back().second = std::max(joined.back().second, range.second);
            continue;
        }
        joined.push_back(range);
    }
    ranges = std::move(joined);
}

// Where a byte offset of the old text lies in the new one.
uint32_t editedByte(uint32_t byte, const TSInputEdit &edit)
{
    if (byte >= edit.old_end_byte)
        return byte - edit.old_end_byte + edit.new_end_byte;
    return std::min(byte, edit.start_byte);
}

// Ends are compared inclusively, so ranges that only touch count as meeting: 4 to 8 meets 8 to 10.
// A change right at the border of an injection thus counts as a change to it.
bool intersects(const ByteRange &range, const std::vector<ByteRange> &ranges)
{
    for (const ByteRange &other : ranges) {
        if (range.first <= other.second && other.first <= range.second)
            return true;
    }
    return false;
}

TSRange byteRange(uint32_t startByte, uint32_t endByte, const std::vector<qsizetype> &lineStarts)
{
    return TextPosition::range(startByte / 2, endByte / 2, lineStarts);
}

// The parts of [start, end) that lie inside the ranges (sorted, disjoint);
// all of it when there are none.
void clipTo(uint32_t start, uint32_t end, const std::vector<TSRange> &ranges, std::vector<ByteRange> &out)
{
    if (ranges.empty()) {
        if (start < end)
            out.emplace_back(start, end);
        return;
    }
    for (const TSRange &range : ranges) {
        const uint32_t s = std::max(start, range.start_byte);
        const uint32_t e = std::min(end, range.end_byte);
        if (s < e)
            out.emplace_back(s, e);
    }
}

// The offset of a point moved by rows and columns (UTF-16 units), within the text.
uint32_t movedByte(uint32_t byte, int rows, int columns, const std::vector<qsizetype> &lineStarts, qsizetype textSize)
{
    if (rows == 0 && columns == 0)
        return byte;
    const TSPoint point = TextPosition::point(byte / 2, lineStarts);
    // The column is carried over to the new row, so on a shorter line it can run into the next
    // one; only the text's bounds limit the result. lineStarts must not be empty.
    const qsizetype row = std::clamp<qsizetype>(qsizetype(point.row) + rows, 0, qsizetype(lineStarts.size()) - 1);
    const qsizetype offset = lineStarts[row] + qsizetype(point.column / 2) + columns;
    return TextPosition::byteOffset(std::clamp<qsizetype>(offset, 0, textSize));
}

} // namespace

// An injection found in a layer: the language's name and the byte ranges of
// the injected text, sorted and disjoint.
struct LanguageLayer::Injection
{
    QString language;
    std::vector<ByteRange> ranges;
    uint32_t pattern = 0;
    // From the first to the last node the match took: a change there can
    // change the injection.
    ByteRange extent;
};

struct LanguageLayer::Collected
{
    Highlight highlight;
    int depth = 0;
    uint32_t pattern = 0;
};

LanguageLayer::LanguageLayer(std::shared_ptr<const LanguageConfiguration> configuration, LanguageProvider provider,
                             int maxDepth)
    : LanguageLayer(std::move(configuration), std::move(provider), maxDepth, 0)
{}

LanguageLayer::LanguageLayer(std::shared_ptr<const LanguageConfiguration> configuration, LanguageProvider provider,
                             int maxDepth, int depth)
    : m_configuration(std::move(configuration)), m_provider(std::move(provider)), m_maxDepth(maxDepth), m_depth(depth)
{
    m_parser = ts_parser_new();
    if (!ts_parser_set_language(m_parser, m_configuration->grammar)) {
        // The destructor does not run for a constructor that throws, so the parser is freed here.
        ts_parser_delete(m_parser);
        throw SyntaxError(SyntaxError::Kind::grammar,
                          QCoreApplication::translate("LanguageLayer", "Die Grammatik für „%1“ passt nicht zum Parser")
                              .arg(m_configuration->name));
    }
}

LanguageLayer::~LanguageLayer()
{
    m_children.clear();
    if (m_tree)
        ts_tree_delete(m_tree);
    ts_parser_delete(m_parser);
}

std::vector<const LanguageLayer *> LanguageLayer::children() const
{
    std::vector<const LanguageLayer *> result;
    for (const auto &child : m_children)
        result.push_back(child.get());
    return result;
}

// An empty result stands for the whole text. The front matter is recorded on the way, and
// findInjections later makes a TypeScript layer of it, so this has to run before parse.
std::vector<TSRange> LanguageLayer::rootRanges(const QString &text, const std::vector<qsizetype> &lineStarts)
{
    m_frontMatter.reset();
    if (m_configuration->language != SyntaxLanguage::astro)
        return {};
    const std::optional<Fence> fence = findFrontMatter(text);
    if (!fence)
        return {};
    // Empty front matter gets no layer, since an injection must not have an empty range, yet the
    // template still starts after the closing fence.
    if (fence->contentEnd > fence->contentStart) {
        m_frontMatter = TextPosition::range(fence->contentStart, fence->contentEnd, lineStarts);
        m_frontMatterEnd = TextPosition::byteOffset(fence->bodyStart);
    }
    return {TextPosition::range(fence->bodyStart, text.size(), lineStarts)};
}

void LanguageLayer::replaceContent(const QString &text, const std::vector<qsizetype> &lineStarts)
{
    m_children.clear();
    if (m_tree) {
        ts_tree_delete(m_tree);
        m_tree = nullptr;
        m_includedRanges.clear();
    }
    parse(text, lineStarts, rootRanges(text, lineStarts), nullptr, nullptr);
}

// Takes the text and line starts as they are after the edit. The old trees are shifted before the
// parse, because tree-sitter reuses their nodes by position. The result covers changes in nested
// layers too.
SyntaxOffsetSet LanguageLayer::applyEdit(const TSInputEdit &edit, const QString &text,
                                         const std::vector<qsizetype> &lineStarts)
{
    SyntaxOffsetSet changes;
    this->edit(edit);
    parse(text, lineStarts, rootRanges(text, lineStarts), &changes, &edit);
    return changes;
}

// Only shifts positions, here and in all layers below, without parsing. Layers that
// resolveInjections keeps rely on this, as they are not parsed again. ts_tree_edit moves the
// included ranges too, so they are read back.
void LanguageLayer::edit(const TSInputEdit &edit)
{
    if (m_tree) {
        ts_tree_edit(m_tree, &edit);
        readIncludedRanges();
    }
    m_extent = {editedByte(m_extent.first, edit), editedByte(m_extent.second, edit)};
    for (auto &child : m_children)
        child->edit(edit);
}

void LanguageLayer::readIncludedRanges()
{
    m_includedRanges.clear();
    if (!m_tree)
        return;
    uint32_t count = 0;
    TSRange *ranges = ts_tree_included_ranges(m_tree, &count);
    m_includedRanges.assign(ranges, ranges + count);
    free(ranges);
}

// Without ranges the whole text is parsed. changes may be null when no report is needed; edit may
// be passed only if m_tree was already shifted by it.
void LanguageLayer::parse(const QString &text, const std::vector<qsizetype> &lineStarts,
                          const std::vector<TSRange> &ranges, SyntaxOffsetSet *changes, const TSInputEdit *edit)
{
    // The library refuses ranges that are out of order or overlap; the parser then reads the whole
    // text rather than keep the ranges of an earlier parse.
    if (!ts_parser_set_included_ranges(m_parser, ranges.empty() ? nullptr : ranges.data(),
                                       static_cast<uint32_t>(ranges.size())))
        ts_parser_set_included_ranges(m_parser, nullptr, 0);
    TSTree *tree = ts_parser_parse(m_parser, m_tree, utf16Input(text));
    if (!tree) {
        throw SyntaxError(SyntaxError::Kind::grammar,
                          QCoreApplication::translate("LanguageLayer", "Der Text lässt sich nicht als „%1“ lesen")
                              .arg(m_configuration->name));
    }
    // Where the new tree differs from the old one (with the edit itself):
    // only there can injections have come, gone or changed.
    std::optional<std::vector<ByteRange>> dirty;
    if (m_tree && edit) {
        dirty.emplace();
        uint32_t count = 0;
        TSRange *changed = ts_tree_get_changed_ranges(m_tree, tree, &count);
        for (uint32_t i = 0; i < count; ++i)
            dirty->emplace_back(changed[i].start_byte, changed[i].end_byte);
        free(changed);
        // The comparison sees structure only: one identifier typed over another of the same length
        // may give no changed range, though the language an injection names can depend on it.
        dirty->emplace_back(edit->start_byte, edit->new_end_byte);
    }
    if (changes) {
        if (dirty) {
            for (const ByteRange &range : *dirty)
                insertBytes(*changes, range.first, range.second);
        } else if (ranges.empty()) {
            insertBytes(*changes, 0, TextPosition::byteOffset(text.size()));
        } else {
            for (const TSRange &range : ranges)
                insertBytes(*changes, range.start_byte, range.end_byte);
        }
    }
    if (m_tree)
        ts_tree_delete(m_tree);
    m_tree = tree;
    // findInjections clips to these ranges, so they must match the new tree before the injections
    // are resolved.
    readIncludedRanges();
    resolveInjections(text, lineStarts, changes, edit, dirty ? &*dirty : nullptr);
}

// Gaps are included: ranges 4 to 8 and 20 to 30 give 4 to 30. The start serves to recognise a
// layer when injections are matched with old layers.
LanguageLayer::ByteRange LanguageLayer::hull() const
{
    if (m_includedRanges.empty())
        return {0, 0};
    return {m_includedRanges.front().start_byte, m_includedRanges.back().end_byte};
}

// Brings the children in line with the new tree. Old layers outside the searched region move over
// untouched, an injection that matches another old layer reparses it, the rest get new layers, and
// whatever remains in old is reported and destroyed.
void LanguageLayer::resolveInjections(const QString &text, const std::vector<qsizetype> &lineStarts,
                                      SyntaxOffsetSet *changes, const TSInputEdit *edit,
                                      const std::vector<ByteRange> *dirty)
{
    std::vector<std::unique_ptr<LanguageLayer>> old = std::move(m_children);
    m_children.clear();
    auto report = [&](const LanguageLayer &layer) {
        if (!changes)
            return;
        for (const TSRange &range : layer.includedRanges())
            insertBytes(*changes, range.start_byte, range.end_byte);
    };

    // Ends the recursion: with a maximum of 2, layers at depth 0 and 1 may have children and those
    // at depth 2 may not.
    if (m_depth >= m_maxDepth) {
        for (const auto &gone : old)
            report(*gone);
        return;
    }

    // After an edit the injection query runs only over the region that
    // changed, widened by the nested layers that reach into it; the layers
    // outside it stay as they are (their trees were edited already).
    std::vector<ByteRange> region;
    std::optional<std::vector<Injection>> found;
    if (dirty) {
        const uint32_t textEnd = TextPosition::byteOffset(text.size());
        // One unit is added on both sides, so nodes that only touch the change are searched too:
        // in a longer text, bytes 10 to 14 become 8 to 16.
        for (const ByteRange &range : *dirty)
            region.emplace_back(range.first > 2 ? range.first - 2 : 0, std::min(textEnd, range.second + 2));
        normalize(region);
        // A copy, because the loop adds to region while testing; only layers that meet the change
        // itself widen it.
        const std::vector<ByteRange> changed = region;
        for (const auto &child : old) {
            if (intersects(child->m_extent, changed)) {
                // The whole old injection has to be searched, or a combined one could come back
                // with only some of its parts.
                region.push_back(child->m_extent);
                region.push_back(child->hull());
            }
        }
        normalize(region);
        found = findInjections(text, lineStarts, &region);
    }
    // The search of a region gives up when a combined pattern has nothing to group by; the whole
    // tree is then searched and no layer is kept unseen.
    const bool whole = !found;
    if (whole)
        found = findInjections(text, lineStarts, nullptr);

    std::vector<std::unique_ptr<LanguageLayer>> next;
    if (!whole) {
        // Moved layers leave a null pointer in old, which the later loops have to skip.
        for (auto &child : old) {
            if (!intersects(child->m_extent, region) && !intersects(child->hull(), region))
                next.push_back(std::move(child));
        }
    }
    // Only these first entries count as kept; layers added by the loop below must not make a later
    // injection look like a duplicate.
    const size_t keptCount = next.size();
    for (Injection &injection : *found) {
        // Layers are matched by the configuration pointer, so reuse works only if the provider
        // returns the same object for a language each time. A null result means that the injection
        // gets no layer.
        std::shared_ptr<const LanguageConfiguration> configuration = m_provider(injection.language);
        if (!configuration)
            continue;
        const uint32_t start = injection.ranges.front().first;
        // An injection outside the region is one of the layers kept.
        bool kept = false;
        for (size_t i = 0; i < keptCount && !kept; ++i)
            kept = next[i]->m_configuration == configuration && next[i]->hull().first == start;
        if (kept)
            continue;
        std::vector<TSRange> ranges;
        for (const auto &[s, e] : injection.ranges)
            ranges.push_back(byteRange(s, e, lineStarts));

        // Reuse the old layer of the same language that starts where this
        // one starts (its tree was edited already): an incremental parse.
        std::unique_ptr<LanguageLayer> child;
        for (auto &candidate : old) {
            if (candidate && candidate->m_configuration == configuration && candidate->m_tree &&
                candidate->hull().first == start) {
                child = std::move(candidate);
                break;
            }
        }
        try {
            if (!child)
                child.reset(new LanguageLayer(configuration, m_provider, m_maxDepth, m_depth + 1));
            child->m_extent = injection.extent;
            child->parse(text, lineStarts, ranges, changes, child->m_tree ? edit : nullptr);
        } catch (const SyntaxError &) {
            continue; // the injected text stays uncoloured
        }
        next.push_back(std::move(child));
    }
    for (const auto &gone : old) {
        if (gone)
            report(*gone);
    }
    std::stable_sort(next.begin(), next.end(), [](const auto &a, const auto &b) { return a->hull() < b->hull(); });
    m_children = std::move(next);
}

// The result is ordered by where the content starts. With a region, only matches that meet it are
// considered; nullopt means that such a search cannot be complete and has to be repeated without a
// region.
std::optional<std::vector<LanguageLayer::Injection>>
LanguageLayer::findInjections(const QString &text, const std::vector<qsizetype> &lineStarts,
                              const std::vector<ByteRange> *region) const
{
    std::vector<Injection> found;
    // The front matter lies outside this layer's ranges, so no query finds it. It is listed even
    // for a region elsewhere, and resolveInjections then skips it in favour of the kept layer. Its
    // extent covers both fences.
    if (m_frontMatter) {
        found.push_back(Injection{QStringLiteral("typescript"),
                                  {{m_frontMatter->start_byte, m_frontMatter->end_byte}},
                                  0,
                                  {0, m_frontMatterEnd}});
    }
    const Query *query = m_configuration->injections.get();
    if (query && m_tree) {
        const std::vector<TSRange> &layerRanges = m_includedRanges;
        const std::optional<uint32_t> contentCapture = query->captureIndex(QStringLiteral("injection.content"));
        const std::optional<uint32_t> languageCapture = query->captureIndex(QStringLiteral("injection.language"));
        // Combined injections: the content of all matches of one pattern and
        // language that share their other captured nodes (the fragments of
        // one tagged template) form one layer.
        std::map<std::tuple<uint32_t, QString, std::vector<uint32_t>>, size_t> combined;
        // Separate injections by their content: for one node the earliest pattern.
        std::map<ByteRange, size_t> byContent;

        const std::vector<ByteRange> everything{{0, UINT32_MAX}};
        TSQueryCursor *cursor = ts_query_cursor_new();
        // A match that meets two searched ranges comes up twice. The maps lead the repeat to the
        // entry already found, and normalize removes the doubled ranges of combined ones.
        for (const ByteRange &searched : region ? *region : everything) {
            ts_query_cursor_set_byte_range(cursor, searched.first, searched.second);
            ts_query_cursor_exec(cursor, query->handle(), ts_tree_root_node(m_tree));
            TSQueryMatch match;
            while (ts_query_cursor_next_match(cursor, &match)) {
                if (!query->satisfies(match, text))
                    continue;
                const uint32_t pattern = match.pattern_index;
                QString language = query->property(pattern, QStringLiteral("injection.language")).value_or(QString());
                std::vector<std::pair<TSNode, uint32_t>> contents;
                // Start bytes of the captures that are not content; matches with equal anchors
                // belong to the same combined group.
                std::vector<uint32_t> anchors;
                ByteRange extent{UINT32_MAX, 0};
                for (uint16_t i = 0; i < match.capture_count; ++i) {
                    const TSQueryCapture &capture = match.captures[i];
                    extent.first = std::min(extent.first, ts_node_start_byte(capture.node));
                    extent.second = std::max(extent.second, ts_node_end_byte(capture.node));
                    if (contentCapture && capture.index == *contentCapture) {
                        contents.emplace_back(capture.node, capture.index);
                        continue;
                    }
                    anchors.push_back(ts_node_start_byte(capture.node));
                    if (languageCapture && capture.index == *languageCapture) {
                        const uint32_t start = ts_node_start_byte(capture.node) / 2;
                        const uint32_t end = ts_node_end_byte(capture.node) / 2;
                        if (end <= text.size())
                            language = text.mid(start, end - start);
                        continue;
                    }
                    // An older form names the language by the capture itself.
                    const QString &name = query->captureName(capture.index);
                    // A capture named css, for instance, makes its node the content and css the
                    // language. Names starting with an underscore are helpers and stay anchors.
                    if (!name.startsWith(u'_') && !name.startsWith(u"injection.")) {
                        language = name;
                        contents.emplace_back(capture.node, capture.index);
                        // The node turned out to be content, so the anchor pushed for it above is
                        // taken back.
                        anchors.pop_back();
                    }
                }
                if (language.isEmpty() || contents.empty())
                    continue;
                const bool includeChildren =
                    query->property(pattern, QStringLiteral("injection.include-children")).has_value();

                std::vector<ByteRange> ranges;
                for (const auto &[node, captureIndex] : contents) {
                    uint32_t start = ts_node_start_byte(node);
                    uint32_t end = ts_node_end_byte(node);
                    // Within one line, bytes 20 to 30 with start column 1 and end column -1 become
                    // 22 to 28, which cuts one unit, such as a quote, from either side.
                    for (const Query::Offset &offset : query->offsets(pattern)) {
                        if (offset.capture != captureIndex)
                            continue;
                        start = movedByte(start, offset.startRow, offset.startColumn, lineStarts, text.size());
                        end = movedByte(end, offset.endRow, offset.endColumn, lineStarts, text.size());
                    }
                    if (start >= end)
                        continue;
                    if (includeChildren) {
                        clipTo(start, end, layerRanges, ranges);
                        continue;
                    }
                    // Without its children: the gaps between them.
                    uint32_t position = start;
                    // A node from 20 to 60 with one child from 30 to 40 gives 20 to 30 and, after
                    // the loop, 40 to 60. A node without children gives its whole span.
                    const uint32_t childCount = ts_node_child_count(node);
                    for (uint32_t i = 0; i < childCount; ++i) {
                        const TSNode child = ts_node_child(node, i);
                        clipTo(position, std::min(end, ts_node_start_byte(child)), layerRanges, ranges);
                        position = std::max(position, ts_node_end_byte(child));
                    }
                    clipTo(position, end, layerRanges, ranges);
                }
                if (ranges.empty())
                    continue;
                extent.first = std::min(extent.first, ranges.front().first);
                extent.second = std::max(extent.second, ranges.back().second);

                if (query->property(pattern, QStringLiteral("injection.combined"))) {
                    // Without other captures the whole layer would be one
                    // group, which a search of a region cannot see.
                    if (region && anchors.empty()) {
                        ts_query_cursor_delete(cursor);
                        return std::nullopt;
                    }
                    // Fragments at 10 to 20 and 30 to 40 that share an anchor at 4 become one
                    // layer with two ranges; a template with its anchor at 80 gets its own.
                    auto key = std::make_tuple(pattern, language, std::move(anchors));
                    auto it = combined.find(key);
                    if (it == combined.end()) {
                        combined.emplace(std::move(key), found.size());
                        found.push_back(Injection{language, std::move(ranges), pattern, extent});
                    } else {
                        Injection &target = found[it->second];
                        target.ranges.insert(target.ranges.end(), ranges.begin(), ranges.end());
                        target.extent = {std::min(target.extent.first, extent.first),
                                         std::max(target.extent.second, extent.second)};
                    }
                    continue;
                }
                const ByteRange key = ranges.front();
                auto it = byContent.find(key);
                if (it == byContent.end()) {
                    byContent.emplace(key, found.size());
                    found.push_back(Injection{language, std::move(ranges), pattern, extent});
                } else {
                    // Both matches decide about this content.
                    Injection &target = found[it->second];
                    // Computed first, as target may be overwritten. The entry keeps the extent of
                    // both matches whichever pattern wins, so a change in either has the content
                    // searched again.
                    const ByteRange both{std::min(target.extent.first, extent.first),
                                         std::max(target.extent.second, extent.second)};
                    if (pattern < target.pattern)
                        target = Injection{language, std::move(ranges), pattern, extent};
                    target.extent = both;
                }
            }
        }
        ts_query_cursor_delete(cursor);
    }

    // Included ranges must be sorted and must not overlap.
    for (Injection &injection : found)
        normalize(injection.ranges);
    // Each entry has at least one range, which this comparison and resolveInjections rely on when
    // they take the front one.
    std::stable_sort(found.begin(), found.end(),
                     [](const Injection &a, const Injection &b) { return a.ranges.front() < b.ranges.front(); });
    return found;
}

// Takes offsets in UTF-16 units but returns byte positions. At the same start the longer highlight
// comes first, so 0 to 20 precedes 0 to 8; for equal spans the outer layer precedes the nested
// one. Applied in order, the narrower and deeper ones win.
std::vector<LanguageLayer::Highlight> LanguageLayer::highlights(qsizetype start, qsizetype end,
                                                                const QString &text) const
{
    std::vector<Collected> collected;
    collect(TextPosition::byteOffset(start), TextPosition::byteOffset(end), text, collected);
    std::stable_sort(collected.begin(), collected.end(), [](const Collected &a, const Collected &b) {
        if (a.highlight.startByte != b.highlight.startByte)
            return a.highlight.startByte < b.highlight.startByte;
        if (a.highlight.endByte != b.highlight.endByte)
            return a.highlight.endByte > b.highlight.endByte;
        if (a.depth != b.depth)
            return a.depth < b.depth;
        return a.pattern < b.pattern;
    });
    std::vector<Highlight> result;
    result.reserve(collected.size());
    for (const Collected &c : collected)
        result.push_back(c.highlight);
    return result;
}

void LanguageLayer::collect(uint32_t startByte, uint32_t endByte, const QString &text,
                            std::vector<Collected> &out) const
{
    if (!m_tree)
        return;
    const Query *query = m_configuration->highlights.get();
    if (query) {
        TSQueryCursor *cursor = ts_query_cursor_new();
        // The library refuses a range whose start lies after its end. The cursor is freed before
        // the throw, as nothing else owns it.
        if (!ts_query_cursor_set_byte_range(cursor, startByte, endByte)) {
            ts_query_cursor_delete(cursor);
            throw SyntaxError(SyntaxError::Kind::query,
                              QCoreApplication::translate("LanguageLayer", "Ungültiger Bereich für die Abfrage"));
        }
        ts_query_cursor_exec(cursor, query->handle(), ts_tree_root_node(m_tree));
        TSQueryMatch match;
        uint32_t captureIndex = 0;
        while (ts_query_cursor_next_capture(cursor, &match, &captureIndex)) {
            if (!query->satisfies(match, text)) {
                // Otherwise the remaining captures of the rejected match would still come up.
                ts_query_cursor_remove_match(cursor, match.id);
                continue;
            }
            const TSQueryCapture &capture = match.captures[captureIndex];
            const QString &name = query->captureName(capture.index);
            // Helper captures of predicates and spell-check marks are no highlights.
            if (name.startsWith(u'_') || name == u"spell" || name == u"nospell")
                continue;
            const uint32_t s = ts_node_start_byte(capture.node);
            const uint32_t e = ts_node_end_byte(capture.node);
            // A match that meets the range can have captures outside it, so each is tested by
            // itself; one that ends exactly at startByte is out.
            if (e <= startByte || s >= endByte)
                continue;
            // The address of the name is stored, not a copy, so the name must outlive the returned
            // highlights.
            out.push_back(Collected{Highlight{s, e, &name}, m_depth, match.pattern_index});
        }
        ts_query_cursor_delete(cursor);
    }
    for (const auto &child : m_children) {
        bool meets = false;
        // The ranges are tested rather than the hull, so a layer with only a gap over the searched
        // bytes is skipped.
        for (const TSRange &range : child->includedRanges()) {
            if (range.start_byte < endByte && range.end_byte > startByte) {
                meets = true;
                break;
            }
        }
        if (meets)
            child->collect(startByte, endByte, text, out);
    }
}

} // namespace Ravelsund
