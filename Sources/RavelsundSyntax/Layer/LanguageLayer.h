#pragma once

#include "Layer/LanguageConfiguration.h"
#include "SyntaxOffsetSet.h"

#include <functional>
#include <memory>
#include <optional>
#include <tree_sitter/api.h>
#include <vector>

namespace Ravelsund {

// One parse of a text in one language, with the layers of the languages its
// injection query finds nested inside it (up to a maximum depth). The root
// layer covers the whole text; a nested layer covers the ranges of its
// injection. An Astro root parses its front matter fence as TypeScript and
// the rest as HTML.
class LanguageLayer
{
public:
    // Maps an injection name to a language configuration; none leaves the
    // injected text uncoloured.
    using LanguageProvider = std::function<std::shared_ptr<const LanguageConfiguration>(const QString &name)>;

    // One capture of the highlight query, in byte offsets of the UTF-16 text.
    struct Highlight
    {
        uint32_t startByte = 0;
        uint32_t endByte = 0;
        const QString *name = nullptr; // owned by the layer's configuration
    };

    // Throws SyntaxError when the parser refuses the grammar.
    LanguageLayer(std::shared_ptr<const LanguageConfiguration> configuration, LanguageProvider provider, int maxDepth);
    ~LanguageLayer();
    LanguageLayer(const LanguageLayer &) = delete;
    LanguageLayer &operator=(const LanguageLayer &) = delete;

    // A full parse of a new text (lineStarts as TextPosition::lineStarts gives them).
    void replaceContent(const QString &text, const std::vector<qsizetype> &lineStarts);

    // Tells the layers of one edit and parses the new text again, reusing the
    // unchanged parts of the old trees. Returns the UTF-16 offsets whose
    // highlighting may have changed (what the trees report as changed, and
    // the ranges of nested layers that came or went).
    SyntaxOffsetSet applyEdit(const TSInputEdit &edit, const QString &text, const std::vector<qsizetype> &lineStarts);

    // The highlights of the layer and its nested layers that meet the UTF-16
    // range [start, end), ordered so that a later one takes precedence where
    // they overlap: enclosing before enclosed, outer layer before nested
    // layer, and for one node the query's earlier pattern first.
    std::vector<Highlight> highlights(qsizetype start, qsizetype end, const QString &text) const;

    const LanguageConfiguration &configuration() const { return *m_configuration; }
    // Nested layers, in the order of the text.
    std::vector<const LanguageLayer *> children() const;

private:
    struct Injection;
    struct Collected;
    using ByteRange = std::pair<uint32_t, uint32_t>;

    LanguageLayer(std::shared_ptr<const LanguageConfiguration> configuration, LanguageProvider provider, int maxDepth,
                  int depth);
    std::vector<TSRange> rootRanges(const QString &text, const std::vector<qsizetype> &lineStarts);
    // Parses over the ranges (all of the text when empty), again after the
    // edit when the layer has a tree, and resolves the nested layers.
    void parse(const QString &text, const std::vector<qsizetype> &lineStarts, const std::vector<TSRange> &ranges,
               SyntaxOffsetSet *changes, const TSInputEdit *edit);
    void edit(const TSInputEdit &edit);
    // dirty: the byte ranges changed by an edit; none for a fresh parse.
    void resolveInjections(const QString &text, const std::vector<qsizetype> &lineStarts, SyntaxOffsetSet *changes,
                           const TSInputEdit *edit, const std::vector<ByteRange> *dirty);
    // The injections of the whole tree, or of those that meet the region;
    // none when the region cannot decide (a combined injection of the whole layer).
    std::optional<std::vector<Injection>> findInjections(const QString &text, const std::vector<qsizetype> &lineStarts,
                                                         const std::vector<ByteRange> *region) const;
    // The included ranges of the tree, read again whenever it changes.
    const std::vector<TSRange> &includedRanges() const { return m_includedRanges; }
    void readIncludedRanges();
    // From the first included byte to the last.
    ByteRange hull() const;
    void collect(uint32_t startByte, uint32_t endByte, const QString &text, std::vector<Collected> &out) const;

    std::shared_ptr<const LanguageConfiguration> m_configuration;
    LanguageProvider m_provider;
    int m_maxDepth = 0;
    int m_depth = 0;
    TSParser *m_parser = nullptr;
    TSTree *m_tree = nullptr;
    std::vector<TSRange> m_includedRanges; // of m_tree; none without a tree
    // The Astro front matter between the fences, parsed as a nested layer.
    std::optional<TSRange> m_frontMatter;
    uint32_t m_frontMatterEnd = 0; // after the closing fence
    // Of a nested layer: the extent of the match that injected it.
    ByteRange m_extent{0, 0};
    std::vector<std::unique_ptr<LanguageLayer>> m_children;
};

} // namespace Ravelsund
