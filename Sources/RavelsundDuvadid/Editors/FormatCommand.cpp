#include "Editors/FormatCommand.h"

#include <QCoreApplication>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FormatCommand", text);
}

} // namespace

QString FormatCommand::actionName() const
{
    using MarkdownFormat::Inline;
    switch (kind) {
    case FormatCommand::Inline:
        switch (inlineFormat) {
        case Inline::Strong:
            return tr("Fett");
        case Inline::Emphasis:
            return tr("Kursiv");
        case Inline::Code:
            return tr("Code");
        case Inline::Strikethrough:
            return tr("Durchgestrichen");
        }
        break;
    case FormatCommand::Block:
        switch (block.tag) {
        case MarkdownFormat::Block::Heading:
            return tr("Überschrift %1").arg(block.level);
        case MarkdownFormat::Block::Paragraph:
            return tr("Absatz");
        case MarkdownFormat::Block::BulletList:
            return tr("Liste");
        case MarkdownFormat::Block::NumberedList:
            return tr("Nummerierte Liste");
        case MarkdownFormat::Block::Quote:
            return tr("Zitat");
        }
        break;
    case FormatCommand::Link:
        return tr("Link");
    }
    return {};
}

} // namespace Ravelsund
