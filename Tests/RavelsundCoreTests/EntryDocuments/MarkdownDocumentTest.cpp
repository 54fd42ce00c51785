#include "EntryDocuments/MarkdownDocument.h"
#include "EntryDocuments/MarkdownWalker.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Kind = MarkdownNode::Kind;

namespace {

// Records every node the default walk reaches, by kind, depth first.
class Recorder : public MarkdownWalker
{
public:
    std::vector<Kind> kinds;

protected:
    void visitDocument(const MarkdownNode &node) override { record(node); }
    void visitParagraph(const MarkdownNode &node) override { record(node); }
    void visitHeading(const MarkdownNode &node) override { record(node); }
    void visitBlockQuote(const MarkdownNode &node) override { record(node); }
    void visitOrderedList(const MarkdownNode &node) override { record(node); }
    void visitUnorderedList(const MarkdownNode &node) override { record(node); }
    void visitListItem(const MarkdownNode &node) override { record(node); }
    void visitCodeBlock(const MarkdownNode &node) override { record(node); }
    void visitHTMLBlock(const MarkdownNode &node) override { record(node); }
    void visitThematicBreak(const MarkdownNode &node) override { record(node); }
    void visitTable(const MarkdownNode &node) override { record(node); }
    void visitTableHead(const MarkdownNode &node) override { record(node); }
    void visitTableRow(const MarkdownNode &node) override { record(node); }
    void visitTableCell(const MarkdownNode &node) override { record(node); }
    void visitText(const MarkdownNode &node) override { record(node); }
    void visitSoftBreak(const MarkdownNode &node) override { record(node); }
    void visitLineBreak(const MarkdownNode &node) override { record(node); }
    void visitEmphasis(const MarkdownNode &node) override { record(node); }
    void visitStrong(const MarkdownNode &node) override { record(node); }
    void visitStrikethrough(const MarkdownNode &node) override { record(node); }
    void visitInlineCode(const MarkdownNode &node) override { record(node); }
    void visitInlineHTML(const MarkdownNode &node) override { record(node); }
    void visitLink(const MarkdownNode &node) override { record(node); }
    void visitImage(const MarkdownNode &node) override { record(node); }
    void visitOther(const MarkdownNode &node) override { record(node); }

private:
    void record(const MarkdownNode &node)
    {
        EXPECT_EQ(node.kind() == Kind::Heading, node.headingLevel() > 0);
        kinds.push_back(node.kind());
        descendInto(node);
    }
};

TEST(MarkdownDocument, DispatchesEveryKindOfTheParseOptions)
{
    const MarkdownDocument document("### *a* **b** ~~c~~ `d` <i>\n\nx\\\ny\nz [l](/l) ![i](/i.png)\n\n"
                                    "> q\n\n    code\n\n- u\n\n1. o\n\n<div>\n</div>\n\n---\n\n"
                                    "| h |\n|---|\n| c |\n");
    Recorder recorder;
    recorder.visit(document.root());
    const std::vector<Kind> expected{
        Kind::Document,  Kind::Heading,    Kind::Emphasis,      Kind::Text,        Kind::Text,      Kind::Strong,
        Kind::Text,      Kind::Text,       Kind::Strikethrough, Kind::Text,        Kind::Text,      Kind::InlineCode,
        Kind::Text,      Kind::InlineHTML, Kind::Paragraph,     Kind::Text,        Kind::LineBreak, Kind::Text,
        Kind::SoftBreak, Kind::Text,       Kind::Link,          Kind::Text,        Kind::Text,      Kind::Image,
        Kind::Text,      Kind::BlockQuote, Kind::Paragraph,     Kind::Text,        Kind::CodeBlock, Kind::UnorderedList,
        Kind::ListItem,  Kind::Paragraph,  Kind::Text,          Kind::OrderedList, Kind::ListItem,  Kind::Paragraph,
        Kind::Text,      Kind::HTMLBlock,  Kind::ThematicBreak, Kind::Table,       Kind::TableHead, Kind::TableCell,
        Kind::Text,      Kind::TableRow,   Kind::TableCell,     Kind::Text};
    ASSERT_EQ(recorder.kinds.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(int(recorder.kinds[i]), int(expected[i])) << "node " << i;
}

TEST(MarkdownDocument, SmartPunctuationStaysAsTyped)
{
    const MarkdownDocument document("\"a\" -- b...");
    const MarkdownNode text = document.root().firstChild().firstChild();
    ASSERT_EQ(text.kind(), Kind::Text);
    ASSERT_TRUE(text.range());
    // One text node over the whole line: no typographic replacements split it.
    EXPECT_EQ(text.range()->end, (SourcePosition{1, 12}));
    EXPECT_TRUE(text.nextSibling().isNull());
    EXPECT_EQ(document.root().child(0).childCount(), 1);
    EXPECT_TRUE(document.root().child(5).isNull());
}

} // namespace
