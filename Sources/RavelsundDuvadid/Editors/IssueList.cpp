#include "Editors/IssueList.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Ravelsund {

IssueList::IssueList(bool isWarning, QWidget *parent)
    : QWidget(parent), m_isWarning(isWarning), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    setVisible(false);
}

void IssueList::setMessages(const QStringList &messages)
{
    if (messages == m_messages)
        return;
    m_messages = messages;
    while (m_layout->count() > messages.size()) {
        QLayoutItem *item = m_layout->takeAt(m_layout->count() - 1);
        delete item->widget();
        delete item;
    }
    const QColor colour = SemanticColors::color(m_isWarning ? SemanticColor::orange : SemanticColor::red, palette());
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    while (m_layout->count() < messages.size()) {
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *icon = new QLabel(line);
        const QString symbol =
            m_isWarning ? QStringLiteral("exclamationmark.circle") : QStringLiteral("exclamationmark.triangle.fill");
        icon->setPixmap(SymbolIcon::icon(symbol, colour).pixmap(12, 12));
        icon->setProperty(SymbolIcon::symbolProperty, symbol);
        icon->setAlignment(Qt::AlignTop);
        auto *text = new QLabel(line);
        text->setObjectName(QStringLiteral("issueText"));
        text->setWordWrap(true);
        text->setFont(small);
        QPalette textPalette = text->palette();
        textPalette.setColor(QPalette::WindowText, colour);
        text->setPalette(textPalette);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        m_layout->addWidget(line);
    }
    const QString prefix = m_isWarning ? tr("Hinweis: ") : tr("Fehler: ");
    for (int i = 0; i < messages.size(); ++i) {
        auto *text = m_layout->itemAt(i)->widget()->findChild<QLabel *>(QStringLiteral("issueText"));
        text->setText(prefix + messages[i]);
    }
    setVisible(!messages.isEmpty());
}

} // namespace Ravelsund
