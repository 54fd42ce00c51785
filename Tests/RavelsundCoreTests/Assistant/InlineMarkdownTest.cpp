// Answers of the assistant: inline Markdown only, everything else as written.
#include "Assistant/InlineMarkdown.h"
#include "Support/CaseLabel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

struct Case
{
    const char *markdown;
    const char *html;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << caseLabel(QString::fromUtf8(c.markdown));
}

class InlineMarkdownTest : public ::testing::TestWithParam<Case>
{};

TEST_P(InlineMarkdownTest, RendersInlineSyntaxOnly)
{
    EXPECT_EQ(InlineMarkdown::toHtml(QString::fromUtf8(GetParam().markdown)).toStdString(), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InlineMarkdownTest,
    ::testing::Values(
        // Emphasis in its four spellings, nested, and across a line break.
        Case{"**fett** und *kursiv*", "<b>fett</b> und <i>kursiv</i>"},
        Case{"__fett__ und _kursiv_", "<b>fett</b> und <i>kursiv</i>"},
        Case{"***beides***", "<b><i>beides</i></b>"},
        Case{"*eins\nzwei*", "<i>eins<br/>zwei</i>"},
        Case{"**a *b* c**", "<b>a <i>b</i> c</b>"},
        // Code spans keep their content literally, markup included.
        Case{"`npm run build` und `<Card **x**>`", "<code>npm run build</code> und <code>&lt;Card **x**&gt;</code>"},
        Case{"``a ` b``", "<code>a ` b</code>"},
        Case{"*`x*` y", "*<code>x*</code> y"},
        // Links, with emphasis in the label, and autolinks.
        Case{"Siehe [Astro *Doku*](https://docs.astro.build).",
             "Siehe <a href=\"https://docs.astro.build\">Astro <i>Doku</i></a>."},
        Case{"<https://example.org/a?b=1&c=2>",
             "<a href=\"https://example.org/a?b=1&amp;c=2\">https://example.org/a?b=1&amp;c=2</a>"},
        // Block syntax stays as written, line breaks and blanks too.
        Case{"# Titel\n- Punkt\n1. Zahl\n> Zitat", "# Titel<br/>- Punkt<br/>1. Zahl<br/>&gt; Zitat"},
        Case{"a\n\n  b", "a<br/><br/>  b"},
        // Delimiters that open or close nothing, and escapes.
        Case{"a * b * c", "a * b * c"}, Case{"snake_case_name", "snake_case_name"},
        Case{"**offen", "**offen"}, Case{"`offen", "`offen"}, Case{"[kein](link mit blank)", "[kein](link mit blank)"},
        Case{"\\*nicht kursiv\\*", "*nicht kursiv*"}, Case{"[a]", "[a]"},
        // Markup in the text is shown, never interpreted.
        Case{"<script>alert(1)</script> & \"x\"", "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;"},
        Case{"<javascript:alert(1)>", "&lt;javascript:alert(1)&gt;"},
        Case{"[x](https://a.b/\"onclick=)", "<a href=\"https://a.b/&quot;onclick=\">x</a>"}, Case{"", ""}));

} // namespace
