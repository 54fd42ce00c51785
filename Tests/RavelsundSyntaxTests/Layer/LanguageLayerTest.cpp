/*
 * Parses HTML with embedded languages and checks which child layers a LanguageLayer creates. A
 * provider turns each injection's name into a configuration or null, and the depth passed to the
 * constructor limits how far layers nest.
 */
#include "Layer/LanguageLayer.h"
#include "Foundation/ResourceBundle.h"
#include "Layer/TextPosition.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

std::shared_ptr<const LanguageConfiguration> bundled(SyntaxLanguage language)
{
    const QString bundle = ResourceBundle::locate("Ravelsund_RavelsundSyntax.bundle");
    return LanguageConfiguration::load(language, QDir(bundle).filePath("Queries"));
}

// Walks depth first and writes each child as "depth:name" directly before its own children; the
// root is left out. JavaScript with CSS inside gives "1:javascript", "2:css".
QStringList nested(const LanguageLayer &layer, int depth = 1)
{
    QStringList out;
    for (const LanguageLayer *child : layer.children()) {
        out << QString("%1:%2").arg(depth).arg(child->configuration().name);
        out << nested(*child, depth + 1);
    }
    return out;
}

} // namespace

TEST(LanguageLayer, NestsInjectionsUpToTheMaximumDepth)
{
    // HTML → <script> JavaScript → css`` template.
    const QString text = "<script>const s = css`a { color: red }`;</script>\n";
    const auto starts = TextPosition::lineStarts(text);
    auto provider = [](const QString &name) -> std::shared_ptr<const LanguageConfiguration> {
        const auto language = syntaxLanguageForInjectionName(name);
        // Null tells the layer that there is no configuration for this name.
        return language ? bundled(*language) : nullptr;
    };
    const std::vector<std::pair<int, QStringList>> cases = {
        {0, {}},
        {1, {"1:javascript"}},
        {2, {"1:javascript", "2:css"}},
        {3, {"1:javascript", "2:css"}},
    };
    // Each depth gets a fresh layer. Depth 0 stops before the script and depth 1 before the
    // template; depth 3 adds nothing to depth 2, as the CSS holds no further language.
    for (const auto &[depth, expected] : cases) {
        LanguageLayer layer(bundled(SyntaxLanguage::html), provider, depth);
        layer.replaceContent(text, starts);
        EXPECT_EQ(nested(layer), expected) << depth;
    }
}

TEST(LanguageLayer, UnknownInjectedLanguagesStayUncoloured)
{
    // The provider knows no CSS: the script is still coloured, the style not.
    const QString text = "<style>a { color: red }</style><script>let a = 1;</script>\n";
    auto provider = [](const QString &name) -> std::shared_ptr<const LanguageConfiguration> {
        return name == "javascript" ? bundled(SyntaxLanguage::javascript) : nullptr;
    };
    LanguageLayer layer(bundled(SyntaxLanguage::html), provider, 3);
    layer.replaceContent(text, TextPosition::lineStarts(text));
    EXPECT_EQ(nested(layer), QStringList{"1:javascript"});
    QStringList names;
    // Collects the names over the whole text: "keyword" can come from the script's "let", while
    // "property" would show that the style's "color" was coloured after all.
    for (const auto &highlight : layer.highlights(0, text.size(), text))
        names << *highlight.name;
    EXPECT_TRUE(names.contains("keyword"));
    EXPECT_FALSE(names.contains("property"));
}
