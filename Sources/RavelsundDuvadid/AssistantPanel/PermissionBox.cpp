#include "AssistantPanel/PermissionBox.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

PermissionBox::PermissionBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("permissionBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setProperty(SymbolIcon::symbolProperty, QStringLiteral("hand.raised.fill"));
    m_icon->setPixmap(SymbolIcon::icon(QStringLiteral("hand.raised.fill"), palette().color(QPalette::Text))
                          .pixmap(15, 15));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("askTitle"));
    m_title->setWordWrap(true);
    QFont headline = font();
    headline.setPixelSize(13);
    headline.setBold(true);
    m_title->setFont(headline);
    head->addWidget(m_icon, 0, Qt::AlignTop);
    head->addWidget(m_title, 1);
    layout->addLayout(head);

    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("askDetail"));
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_detail->setFont(mono);
    m_detail->setMargin(6);
    QColor fill = palette().color(QPalette::Text);
    fill.setAlphaF(0.07);
    m_detail->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; }")
                                .arg(fill.name(QColor::HexArgb)));
    layout->addWidget(m_detail);

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("askReason"));
    m_reason->setWordWrap(true);
    m_reason->setTextFormat(Qt::PlainText);
    QFont caption = font();
    caption.setPixelSize(11);
    m_reason->setFont(caption);
    QPalette secondary = m_reason->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_reason->setPalette(secondary);
    layout->addWidget(m_reason);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_allow = new QPushButton(tr("Erlauben"), this);
    m_allow->setObjectName(QStringLiteral("allowButton"));
    // Return answers "Erlauben".
    m_allow->setAutoDefault(true);
    m_allow->setDefault(true);
    m_always = new QPushButton(tr("In diesem Gespräch immer erlauben"), this);
    m_always->setObjectName(QStringLiteral("allowAlwaysButton"));
    m_reject = new QPushButton(tr("Ablehnen"), this);
    m_reject->setObjectName(QStringLiteral("rejectButton"));
    buttons->addWidget(m_allow);
    buttons->addStretch(1);
    buttons->addWidget(m_reject);
    layout->addLayout(buttons);
    // The long answer gets a row of its own in the narrow column, with what
    // it covers beneath it.
    layout->addWidget(m_always, 0, Qt::AlignLeft);
    m_covers = new QLabel(this);
    m_covers->setObjectName(QStringLiteral("askCovers"));
    m_covers->setWordWrap(true);
    m_covers->setTextFormat(Qt::PlainText);
    m_covers->setFont(caption);
    m_covers->setPalette(secondary);
    layout->addWidget(m_covers);
    connect(m_allow, &QPushButton::clicked, this, [this] { emit answered(AskChoice::allowOnce); });
    connect(m_always, &QPushButton::clicked, this, [this] { emit answered(AskChoice::allowAlways); });
    connect(m_reject, &QPushButton::clicked, this, [this] { emit answered(AskChoice::reject); });
}

QString PermissionBox::askTitle(const QString &kind)
{
    if (kind == u"execute")
        return tr("Claude möchte einen Befehl ausführen");
    if (kind == u"edit")
        return tr("Claude möchte eine Datei ändern");
    if (kind == u"read" || kind == u"search")
        return tr("Claude möchte außerhalb der Website lesen");
    if (kind == u"delete")
        return tr("Claude möchte etwas löschen");
    if (kind == u"move")
        return tr("Claude möchte etwas verschieben");
    if (kind == u"fetch")
        return tr("Claude möchte eine Webseite abrufen");
    return tr("Claude möchte eine Aktion ausführen");
}

QString PermissionBox::title() const
{
    return m_title->text();
}

void PermissionBox::setRequest(const AskRequest &request)
{
    m_title->setText(askTitle(request.kind));
    m_detail->setText(request.detail);
    m_reason->setText(request.reason);
    m_reason->setVisible(!request.reason.isEmpty());
    m_always->setVisible(request.canRemember);
    m_covers->setText(request.covers);
    m_covers->setVisible(request.canRemember && !request.covers.isEmpty());
    fitHeight();
}

void PermissionBox::fitHeight()
{
    // Wrapped texts need the height their width gives them.
    if (width() > 0)
        setMinimumHeight(layout()->totalHeightForWidth(width()));
}

void PermissionBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void PermissionBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = SemanticColors::color(SemanticColor::orange, palette());
    fill.setAlphaF(0.12);
    painter.fillRect(rect(), fill);
}

} // namespace Ravelsund
