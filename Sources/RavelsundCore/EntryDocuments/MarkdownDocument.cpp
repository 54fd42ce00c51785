#include "EntryDocuments/MarkdownDocument.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <mutex>

namespace Ravelsund {

namespace {

// Registering the extensions touches global lists inside the library: once.
void registerExtensions()
{
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

} // namespace

MarkdownDocument::MarkdownDocument(const QString &text) : m_source(text.toUtf8())
{
    m_lineStarts.push_back(0);
    for (qsizetype i = 0; i < m_source.size(); ++i) {
        if (m_source[i] == '\n')
            m_lineStarts.push_back(i + 1);
    }

    registerExtensions();
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char *name : {"strikethrough", "table"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    cmark_parser_feed(parser, m_source.constData(), size_t(m_source.size()));
    m_root = cmark_parser_finish(parser);
    cmark_parser_free(parser);
}

MarkdownDocument::~MarkdownDocument()
{
    if (m_root)
        cmark_node_free(m_root);
}

QByteArrayView MarkdownDocument::sourceLine(int line) const
{
    if (line < 1 || size_t(line) > m_lineStarts.size())
        return {};
    const qsizetype start = m_lineStarts[size_t(line - 1)];
    const qsizetype end = size_t(line) < m_lineStarts.size() ? m_lineStarts[size_t(line)] - 1 : m_source.size();
    return QByteArrayView(m_source.constData() + start, end - start);
}

} // namespace Ravelsund
