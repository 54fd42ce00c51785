#include "Editors/FormatPanel.h"

#include "Platform/SymbolIcon.h"
#include "Editors/EditorController.h"
#include "Editors/FileDropTextView.h"
#include "Editors/FormatCommand.h"
#include "Editors/MarkdownStyler.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// A flat row filling the panel's width, left aligned.
QToolButton *rowButton(const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 4px 6px; }"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

FormatPanel::FormatPanel(EditorController *controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setFixedWidth(230);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    const auto perform = [this](const FormatCommand &command) {
        return [this, command] {
            if (m_controller)
                m_controller->perform(command);
        };
    };

    // Paragraph styles, each in its own look.
    auto *styles = new QVBoxLayout;
    styles->setSpacing(0);
    struct Style
    {
        const char *title;
        int pixelSize;
        bool bold;
        MarkdownFormat::Block block;
    } const rows[] = {
        {QT_TR_NOOP("Titel"), 22, true, MarkdownFormat::Block::heading(1)},
        {QT_TR_NOOP("Überschrift"), 17, true, MarkdownFormat::Block::heading(2)},
        {QT_TR_NOOP("Unterüberschrift"), 15, true, MarkdownFormat::Block::heading(3)},
        {QT_TR_NOOP("Text"), 13, false, MarkdownFormat::Block::Paragraph},
    };
    for (const Style &style : rows) {
        QToolButton *button = rowButton(tr(style.title), this);
        QFont font = button->font();
        font.setPixelSize(style.pixelSize);
        font.setBold(style.bold);
        button->setFont(font);
        connect(button, &QToolButton::clicked, this, perform(FormatCommand::blocked(style.block)));
        styles->addWidget(button);
    }
    layout->addLayout(styles);

    // Inline formats.
    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(6);
    struct Toggle
    {
        const char *symbol;
        const char *help;
        FormatCommand command;
    } const buttons[] = {
        {"bold", QT_TR_NOOP("Fett (Strg+B)"), FormatCommand::inlined(MarkdownFormat::Inline::Strong)},
        {"italic", QT_TR_NOOP("Kursiv (Strg+I)"), FormatCommand::inlined(MarkdownFormat::Inline::Emphasis)},
        {"strikethrough", QT_TR_NOOP("Durchgestrichen"), FormatCommand::inlined(MarkdownFormat::Inline::Strikethrough)},
        {"chevron.left.forwardslash.chevron.right", QT_TR_NOOP("Code"),
         FormatCommand::inlined(MarkdownFormat::Inline::Code)},
        {"link", QT_TR_NOOP("Link (Strg+K)"), FormatCommand::link()},
    };
    for (const Toggle &toggle : buttons) {
        auto *button = new QToolButton(this);
        button->setIcon(SymbolIcon::icon(QString::fromLatin1(toggle.symbol), button));
        button->setToolTip(tr(toggle.help));
        button->setAccessibleName(tr(toggle.help));
        button->setFixedSize(30, 24);
        connect(button, &QToolButton::clicked, this, perform(toggle.command));
        toggles->addWidget(button);
    }
    toggles->addStretch();
    layout->addLayout(toggles);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // Lists and quotes.
    auto *lists = new QVBoxLayout;
    lists->setSpacing(0);
    struct ListRow
    {
        const char *title;
        const char *symbol;
        MarkdownFormat::Block block;
    } const listRows[] = {
        {QT_TR_NOOP("Aufzählung"), "list.bullet", MarkdownFormat::Block::BulletList},
        {QT_TR_NOOP("Nummerierte Liste"), "list.number", MarkdownFormat::Block::NumberedList},
        {QT_TR_NOOP("Zitat"), "text.quote", MarkdownFormat::Block::Quote},
    };
    for (const ListRow &row : listRows) {
        QToolButton *button = rowButton(tr(row.title), this);
        button->setIcon(SymbolIcon::icon(QString::fromLatin1(row.symbol), button));
        connect(button, &QToolButton::clicked, this, perform(FormatCommand::blocked(row.block)));
        lists->addWidget(button);
    }
    layout->addLayout(lists);
}

} // namespace Ravelsund
