/*
 * Keeps a text, its line starts and a tree of parsed layers in step, and turns the layers'
 * highlights into tokens. setText() parses from scratch, while applyEdit() describes one change so
 * that the old trees can be reused; both replace the text and line starts before the layer parses.
 * Reading tokens uses the stored text, so every change has to pass through one of these two.
 * Configurations come from a process-wide cache guarded by a lock.
 */
#include "SyntaxHighlighter.h"

#include "Foundation/ResourceBundle.h"
#include "Layer/LanguageLayer.h"
#include "Layer/TextPosition.h"
#include "SyntaxError.h"

#include <QDir>
#include <map>
#include <mutex>

namespace Ravelsund {

namespace {

// Language configurations, loaded once per process and shared by every
// highlighter and nested layer.
std::mutex configurationLock;
// An entry is added only after loading succeeds, so a language whose load throws is tried again at
// the next request.
std::map<SyntaxLanguage, std::shared_ptr<const LanguageConfiguration>> configurations;

} // namespace

// The lock is not recursive: nothing that runs while it is held may call this method again.
std::shared_ptr<const LanguageConfiguration> SyntaxHighlighter::configuration(SyntaxLanguage language)
{
    // Held while the query files are read and compiled; never while parsing.
    const std::lock_guard<std::mutex> guard(configurationLock);
    if (auto it = configurations.find(language); it != configurations.end())
        return it->second;
    const QString bundle = ResourceBundle::locate(QStringLiteral("Ravelsund_RavelsundSyntax.bundle"));
    const QString queries = bundle.isEmpty() ? QString() : QDir(bundle).filePath(QStringLiteral("Queries"));
    auto loaded = LanguageConfiguration::load(language, queries);
    configurations.emplace(language, loaded);
    return loaded;
}

// A language that cannot be loaded is treated differently by role: for the root the exception
// reaches the caller, while for an injection the provider returns null and only that stretch stays
// uncoloured.
SyntaxHighlighter::SyntaxHighlighter(SyntaxLanguage language) : m_language(language)
{
    auto provider = [](const QString &name) -> std::shared_ptr<const LanguageConfiguration> {
        const std::optional<SyntaxLanguage> injected = syntaxLanguageForInjectionName(name);
        if (!injected)
            return nullptr;
        try {
            return configuration(*injected);
        } catch (const SyntaxError &) {
            return nullptr;
        }
    };
    m_layer = std::make_unique<LanguageLayer>(configuration(language), provider, maximumInjectionDepth);
}

// Null stands for both an unknown extension and a language that fails to load, so callers cannot
// tell the two apart.
std::unique_ptr<SyntaxHighlighter> SyntaxHighlighter::fromFileExtension(const QString &extension)
{
    const std::optional<SyntaxLanguage> language = syntaxLanguageForFileExtension(extension);
    if (!language)
        return nullptr;
    try {
        return std::make_unique<SyntaxHighlighter>(*language);
    } catch (const SyntaxError &) {
        return nullptr;
    }
}

SyntaxHighlighter::~SyntaxHighlighter() = default;

void SyntaxHighlighter::setText(const QString &text)
{
    m_text = text;
    m_lineStarts = TextPosition::lineStarts(m_text);
    m_layer->replaceContent(m_text, m_lineStarts);
}

// editedRange lies in the new text, and the old end is derived from it. If two units at 5 are
// replaced by six, the range is {5, 6} and the change 4, so newEnd is 11 and oldEnd 7.
SyntaxOffsetSet SyntaxHighlighter::applyEdit(const QString &newText, SyntaxRange editedRange, qsizetype changeInLength)
{
    const qsizetype start = editedRange.location;
    const qsizetype newEnd = editedRange.end();
    const qsizetype oldEnd = newEnd - changeInLength;
    // An edit that does not fit the old and the new text cannot be told to
    // the parser: parse the new text in full instead.
    if (start < 0 || editedRange.length < 0 || newEnd > newText.size() || oldEnd < start || oldEnd > m_text.size() ||
        newText.size() - m_text.size() != changeInLength) {
        setText(newText);
        SyntaxOffsetSet all;
        all.insert(SyntaxRange{0, newText.size()});
        return all;
    }

    // The start and old end points need the line starts of the old text, so they are taken before
    // those are updated; the new end point can only be computed afterwards.
    TSInputEdit edit;
    edit.start_byte = TextPosition::byteOffset(start);
    edit.old_end_byte = TextPosition::byteOffset(oldEnd);
    edit.new_end_byte = TextPosition::byteOffset(newEnd);
    edit.start_point = TextPosition::point(start, m_lineStarts);
    edit.old_end_point = TextPosition::point(oldEnd, m_lineStarts);

    m_text = newText;
    TextPosition::editLineStarts(m_lineStarts, m_text, start, oldEnd, newEnd);
    edit.new_end_point = TextPosition::point(newEnd, m_lineStarts);

    SyntaxOffsetSet changed = m_layer->applyEdit(edit, m_text, m_lineStarts);
    // The edited range is added to whatever the layer reports, so newly typed text is included
    // even when the trees show no change there.
    changed.insert(SyntaxRange{start, std::max(start, newEnd) - start});
    return changed;
}

QList<SyntaxToken> SyntaxHighlighter::tokens(std::optional<SyntaxRange> range) const
{
    const SyntaxRange wanted = range.value_or(SyntaxRange{0, m_text.size()});
    if (wanted.length < 1)
        return {};
    std::vector<LanguageLayer::Highlight> highlights;
    // An exception while collecting gives an empty list instead of reaching the caller.
    try {
        highlights = m_layer->highlights(wanted.location, wanted.end(), m_text);
    } catch (const std::exception &) {
        return {};
    }
    QList<SyntaxToken> tokens;
    tokens.reserve(qsizetype(highlights.size()));
    // The order of the highlights is kept, because a later token takes precedence over an earlier
    // one it overlaps.
    for (const LanguageLayer::Highlight &highlight : highlights) {
        const qsizetype start = highlight.startByte / 2;
        const qsizetype end = highlight.endByte / 2;
        // Empty highlights and those that reach past the text are left out.
        if (end <= start || end > m_text.size())
            continue;
        tokens.append(SyntaxToken{SyntaxRange{start, end - start}, *highlight.name});
    }
    return tokens;
}

// Lists each nested layer before the layers inside it. The root's language is not added for the
// root itself, and a language injected several times appears as often.
QList<SyntaxLanguage> SyntaxHighlighter::injectedLanguages() const
{
    QList<SyntaxLanguage> languages;
    std::function<void(const LanguageLayer &)> visit = [&](const LanguageLayer &layer) {
        for (const LanguageLayer *child : layer.children()) {
            languages.append(child->configuration().language);
            visit(*child);
        }
    };
    visit(*m_layer);
    return languages;
}

} // namespace Ravelsund
