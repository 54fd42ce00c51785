/*
 * Combines a line edit with an icon, a hit count and a clear button in one framed widget. Every
 * change of the text, whether typed, set from outside or cleared, passes through the line edit's
 * textChanged, which updates the trailing widgets and is then passed on as this widget's own
 * signal. The number of hits comes from outside through setHits(), as no filtering happens here.
 */
#include "Window/SearchField.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace Ravelsund {

SearchField::SearchField(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("entrySearch"));
    // A QWidget subclass needs this attribute to paint a background from a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    const QColor plate = SemanticColors::color(SemanticColor::cardBackground, palette());
    const QColor border = SemanticColors::color(SemanticColor::separator, palette());
    // The selector uses the object name set above, so the frame does not spread to the child
    // widgets. HexArgb keeps the alpha of the colours.
    setStyleSheet(QStringLiteral("#entrySearch { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(plate.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 6, 0);
    // One height with and without the trailing count and button.
    setFixedHeight(28);
    layout->setSpacing(6);
    const QColor secondary = SemanticColors::color(SemanticColor::secondaryText, palette());

    m_symbol = new QLabel(this);
    m_symbol->setPixmap(SymbolIcon::icon(QStringLiteral("magnifyingglass"), secondary).pixmap(14, 14));
    m_symbol->setProperty(SymbolIcon::symbolProperty, QStringLiteral("magnifyingglass"));
    layout->addWidget(m_symbol);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("entrySearchEdit"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(tr("Einträge filtern"));
    m_edit->setAccessibleName(tr("Einträge filtern"));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Lets eventFilter() see Escape before the line edit does.
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit, 1);

    m_hits = new QLabel(this);
    m_hits->setObjectName(QStringLiteral("entrySearchHits"));
    QFont caption = m_hits->font();
    caption.setPixelSize(11);
    m_hits->setFont(caption);
    QPalette secondaryPalette = m_hits->palette();
    secondaryPalette.setColor(QPalette::WindowText, secondary);
    m_hits->setPalette(secondaryPalette);
    layout->addWidget(m_hits);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("entrySearchClear"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), secondary));
    m_clear->setProperty(SymbolIcon::symbolProperty, QStringLiteral("xmark.circle.fill"));
    m_clear->setIconSize(QSize(14, 14));
    m_clear->setFixedSize(20, 20);
    m_clear->setAccessibleName(tr("Suche löschen"));
    m_clear->setToolTip(tr("Suche löschen"));
    // A click on the button leaves the keyboard focus in the text field.
    m_clear->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_clear);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Runs before the signal, so the count is already visible when a listener calls setHits().
        showTrailing();
        emit textChanged(text);
    });
    // Clearing goes through the line edit, so listeners hear of it as of any other edit.
    connect(m_clear, &QToolButton::clicked, m_edit, &QLineEdit::clear);
    showTrailing();
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end even for equal text. The check keeps the
    // cursor in place when a listener writes the same text back.
    if (text != m_edit->text())
        m_edit->setText(text);
}

void SearchField::setHits(qsizetype hits)
{
    // Sets the text alone; whether the count shows is decided in showTrailing().
    m_hits->setText(tr("%1 Treffer").arg(hits));
}

void SearchField::showTrailing()
{
    // White space counts as text: the count and the clear button show.
    const bool searching = !m_edit->text().isEmpty();
    m_hits->setVisible(searching);
    m_clear->setVisible(searching);
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The first Escape empties the field and stops here; a second one finds it empty and goes
        // on.
        if (!m_edit->text().isEmpty()) {
            m_edit->clear();
            return true; // consumed
        }
        event->ignore(); // passed on to the window
    }
    // The base filter returns false, so other events reach the line edit as usual.
    return QWidget::eventFilter(watched, event);
}

void SearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        m_symbol->setEnabled(isEnabled());
}

} // namespace Ravelsund
