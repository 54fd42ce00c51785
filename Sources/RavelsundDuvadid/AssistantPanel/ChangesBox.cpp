/*
 * Lists changed files as link-like buttons above a discard and a finish button, and passes clicks
 * on as signals without touching files itself. The owner feeds it through setChanges, which throws
 * the old rows away and builds new ones, and through setRunning, which locks the two lower
 * buttons. Full paths are kept beside the buttons' visible text, so that text can be shortened
 * again at each resize.
 */
#include "AssistantPanel/ChangesBox.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

ChangesBox::ChangesBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("changesBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    auto *title = new QLabel(tr("Geändert in diesem Gespräch"), this);
    QFont caption = title->font();
    caption.setPixelSize(11);
    caption.setBold(true);
    title->setFont(caption);
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    title->setPalette(secondary);
    layout->addWidget(title);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    layout->addLayout(m_rows);

    auto *buttons = new QHBoxLayout;
    m_discard = new QPushButton(tr("Verwerfen …"), this);
    m_discard->setObjectName(QStringLiteral("discardButton"));
    m_done = new QPushButton(tr("Fertig"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setToolTip(
        tr("Gespräch beenden und die Änderungen behalten (veröffentlicht wird wie immer mit „Veröffentlichen“)"));
    for (QPushButton *button : {m_discard, m_done}) {
        QFont small = button->font();
        small.setPixelSize(12);
        button->setFont(small);
    }
    QPalette destructive = m_discard->palette();
    destructive.setColor(QPalette::ButtonText, SemanticColors::color(SemanticColor::red, palette()));
    m_discard->setPalette(destructive);
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);
    connect(m_discard, &QPushButton::clicked, this, &ChangesBox::discardRequested);
    connect(m_done, &QPushButton::clicked, this, &ChangesBox::doneRequested);
}

// The lists are asked in the order created, then deleted. A path in neither counts as edited, so
// an unknown path gets the pencil as well.
QString ChangesBox::symbol(const ContentSnapshot::Changes &changes, const QString &path)
{
    if (changes.created.contains(path))
        return QStringLiteral("plus.circle");
    if (changes.deleted.contains(path))
        return QStringLiteral("minus.circle");
    return QStringLiteral("pencil.circle");
}

void ChangesBox::setChanges(const ContentSnapshot::Changes &changes)
{
    // Deleting a button also takes it out of m_rows. The list has to be emptied with it, because
    // elidePaths walks these pointers at the next resize.
    qDeleteAll(m_paths);
    m_paths.clear();
    const QColor link = SemanticColors::color(SemanticColor::tint, palette());
    for (const QString &path : changes.all()) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // Keeps the whole path; the button's text is only a shortened form that elidePaths derives
        // from this property.
        button->setProperty("path", path);
        button->setToolTip(path);
        const QString name = symbol(changes, path);
        button->setIcon(SymbolIcon::icon(name, link));
        button->setProperty(SymbolIcon::symbolProperty, name);
        button->setIconSize(QSize(13, 13));
        QFont caption = button->font();
        caption.setPixelSize(11);
        button->setFont(caption);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 1px 0; color: %1; }")
                                  .arg(link.name()));
        // With Ignored the text's width does not count in the layout, so a long path cannot force
        // the panel wider.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, path] { emit pathClicked(path); });
        m_rows->addWidget(button);
        m_paths << button;
    }
    // The new buttons have no text until this call.
    elidePaths();
}

// The path links stay usable during a run; just ending or discarding the conversation has to wait.
void ChangesBox::setRunning(bool running)
{
    m_discard->setEnabled(!running);
    m_done->setEnabled(!running);
}

void ChangesBox::elidePaths()
{
    // The start of a long path gives way, so the file name stays visible.
    for (QPushButton *button : m_paths) {
        // 24 is the layout's left and right margin together and 8 a reserve beside the icon. At a
        // width of 300 this leaves 300 - 24 - 13 - 8 = 255; at 60 it would be 15, so the floor of
        // 40 applies.
        const int room = std::max(40, width() - 24 - button->iconSize().width() - 8);
        button->setText(
            button->fontMetrics().elidedText(button->property("path").toString(), Qt::ElideLeft, room));
    }
}

void ChangesBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elidePaths();
}

void ChangesBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Five percent of the text colour tints the background, darkening a light theme and lightening
    // a dark one.
    QColor fill = palette().color(QPalette::Text);
    fill.setAlphaF(0.05);
    painter.fillRect(rect(), fill);
}

} // namespace Ravelsund
