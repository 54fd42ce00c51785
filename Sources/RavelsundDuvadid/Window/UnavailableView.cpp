/*
 * Builds a centred column of symbol, title and description in the secondary text colour. The
 * constructor makes the three labels once; show() fills them and makes the widget visible, and the
 * getters read back what the labels hold, so no second copy is kept.
 */
#include "Window/UnavailableView.h"

#include "App/SemanticColor.h"
#include "App/SymbolIcon.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ravelsund {

UnavailableView::UnavailableView(QWidget *parent) : QWidget(parent)
{
    // Applies to the child labels as well, so a click on the text also passes through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    // Shares the spare height equally with the stretch at the end, which keeps the labels in the
    // middle.
    layout->addStretch(1);
    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("unavailableTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("unavailableDescription"));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    QPalette secondary = m_description->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_description->setPalette(secondary);
    m_title->setPalette(secondary);
    layout->addWidget(m_symbol);
    layout->addSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addStretch(1);
}

void UnavailableView::show(const QString &symbol, const QString &title, const QString &description)
{
    const QColor color = SemanticColors::color(SemanticColor::secondaryText, palette());
    m_symbol->setPixmap(SymbolIcon::icon(symbol, color).pixmap(40, 40));
    // A pixmap does not know its symbol's name, so the name travels as a property for symbol() to
    // read.
    m_symbol->setProperty(SymbolIcon::symbolProperty, symbol);
    m_title->setText(title);
    m_description->setText(description);
    // A hidden label takes no room in the layout, so a title alone stays centred.
    m_description->setVisible(!description.isEmpty());
    QWidget::show();
}

QString UnavailableView::symbol() const
{
    return m_symbol->property(SymbolIcon::symbolProperty).toString();
}

QString UnavailableView::title() const
{
    return m_title->text();
}

QString UnavailableView::description() const
{
    return m_description->text();
}

} // namespace Ravelsund
