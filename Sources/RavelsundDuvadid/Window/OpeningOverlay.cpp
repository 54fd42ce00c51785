/*
 * Covers its parent while a site opens, catching input at once but showing a dimmed background and
 * a card only when the opening outlasts delayMs. setInfo drives it: the first info shows the
 * overlay, grabs the keyboard and starts the delay; its timeout places the card and starts the
 * fade, whose values reach paintEvent through m_dim. Further infos change just the texts, and an
 * empty one stops timer and fade and gives the keyboard back. An event filter on the parent keeps
 * both the same size.
 */
#include "Window/OpeningOverlay.h"

#include "Platform/SemanticColor.h"
#include "Platform/BusyIndicator.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace Ravelsund {

namespace {

// The card: a rounded panel of the window's colour with a soft shadow.
class Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Nothing outside the rounded shape is filled, so the corners show what lies beneath the
        // card.
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(shape, palette().color(QPalette::Window));
        painter.setPen(QPen(SemanticColors::color(SemanticColor::separator, palette()), 1));
        painter.drawPath(shape);
    }
};

} // namespace

OpeningOverlay::OpeningOverlay(QWidget *parent, std::function<void()> cancel)
    : QWidget(parent),
      m_cancel(std::move(cancel)),
      m_card(new Card(this)),
      m_delay(new QTimer(this)),
      m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("openingOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    // Without this, mouse events the overlay does not handle would travel on to the parent.
    setAttribute(Qt::WA_NoMousePropagation);
    // The parent is used without a check, so it must not be null. Its resize events are what
    // eventFilter waits for.
    parent->installEventFilter(this);

    m_card->setObjectName(QStringLiteral("openingCard"));
    m_card->setMaximumWidth(360);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 84));
    m_card->setGraphicsEffect(shadow);

    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *spinner = new BusyIndicator(32, m_card);
    m_title = new QLabel(m_card);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont headline = m_title->font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    m_step = new QLabel(m_card);
    m_step->setObjectName(QStringLiteral("openingStep"));
    m_step->setAlignment(Qt::AlignCenter);
    m_step->setWordWrap(true);
    m_step->setTextFormat(Qt::PlainText);
    QFont callout = m_step->font();
    callout.setPixelSize(12);
    m_step->setFont(callout);
    // Caps the step at two lines, so a long wrapped text cannot stretch the card.
    m_step->setMaximumHeight(QFontMetrics(callout).lineSpacing() * 2);
    QPalette stepPalette = m_step->palette();
    stepPalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_step->setPalette(stepPalette);
    auto *cancelButton = new QPushButton(tr("Abbrechen"), m_card);
    cancelButton->setObjectName(QStringLiteral("openingCancel"));
    // Cancelling just calls the callback; the overlay stays up until setInfo receives an empty
    // info.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancel)
            m_cancel();
    });
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_step);
    layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    m_card->setAccessibleName(tr("Website wird geöffnet"));
    // An explicitly hidden child stays hidden when its parent is shown, so show() in setInfo does
    // not bring up the card before the delay ends.
    m_card->hide();

    m_delay->setSingleShot(true);
    m_delay->setInterval(delayMs);
    connect(m_delay, &QTimer::timeout, this, &OpeningOverlay::reveal);
    m_fade->setDuration(150);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_dim = value.toReal();
        update();
    });
    hide();
}

void OpeningOverlay::setInfo(const std::optional<OpeningInfo> &info)
{
    if (!info) {
        // Both are stopped first: a pending timeout would still show the card, and another fade
        // step would raise m_dim again.
        m_delay->stop();
        m_fade->stop();
        m_card->hide();
        m_dim = 0;
        if (isVisible()) {
            releaseKeyboard();
            hide();
        }
        return;
    }
    m_title->setText(tr("„%1“ wird geöffnet …").arg(info->name));
    m_step->setText(info->step);
    // A new step in a running opening must not restart the delay, or frequent steps would keep
    // pushing the card back.
    if (isVisible())
        return;
    // A new opening waits the whole delay again before anything shows.
    m_dim = 0;
    m_card->hide();
    setGeometry(parentWidget()->rect());
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    // Focus alone could move to another widget of the window; the grab sends the keys here
    // regardless. It is paired with releaseKeyboard in the empty branch above.
    grabKeyboard();
    m_delay->start();
}

bool OpeningOverlay::isCardVisible() const
{
    return m_card->isVisible();
}

QString OpeningOverlay::stepText() const
{
    return m_step->text();
}

void OpeningOverlay::reveal()
{
    m_card->adjustSize();
    // The width is the hint held between 280 and 360: a hint of 200 gives 280, 300 stays, 450
    // gives 360. The height follows from that width because the labels wrap; if the layout reports
    // none, the next line falls back to the size hint.
    const QSize size(qMin(360, qMax(m_card->sizeHint().width(), 280)), m_card->heightForWidth(qMin(360, qMax(m_card->sizeHint().width(), 280))));
    m_card->resize(size.width(), size.height() > 0 ? size.height() : m_card->sizeHint().height());
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    m_card->show();
    m_fade->start();
}

bool OpeningOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // A hidden card needs no move here, since reveal centres it in the size valid at that
        // time.
        if (m_card->isVisible())
            m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void OpeningOverlay::paintEvent(QPaintEvent *)
{
    // During the delay m_dim is 0 and nothing is drawn, although the overlay already takes the
    // input.
    if (m_dim <= 0)
        return;
    QPainter painter(this);
    // Full dim is 12 percent black: 0.12 * 255 is 30.6, cut to an alpha of 30; halfway through the
    // fade it is 15.
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.12 * 255 * m_dim)));
}

void OpeningOverlay::keyPressEvent(QKeyEvent *event)
{
    // Every key stays here while the site opens; Escape cancels once the
    // card shows.
    if (event->key() == Qt::Key_Escape && m_card->isVisible() && m_cancel)
        m_cancel();
    // Accepting keeps the key from being passed on to the parent widget.
    event->accept();
}

} // namespace Ravelsund
