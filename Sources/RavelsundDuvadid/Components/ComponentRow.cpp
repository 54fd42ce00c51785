/*
 * Shows a component as a name label over a caption of at most two lines, with an optional check
 * box before both. captionLines does the wrapping and cutting; heightForWidth and sizeHint use it
 * to tell the parent layout how tall the row will be, and layoutCaption, run at construction and
 * on each resize, uses it to place the labels by hand. Both ways have to add up the same margins,
 * or the reserved height and the placed texts drift apart.
 */
#include "Components/ComponentRow.h"

#include "Platform/SemanticColor.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTextLayout>

namespace Ravelsund {

namespace {

constexpr int margin = 2;      // above and below
constexpr int spacing = 2;     // between name and caption
constexpr int boxSpacing = 8;  // between the box and the texts

} // namespace

ComponentRow::ComponentRow(const ComponentInfo &info, QWidget *parent) : ComponentRow(info, Style::plain, parent) {}

ComponentRow::ComponentRow(const ComponentInfo &info, Style style, QWidget *parent) : QWidget(parent), m_info(info)
{
    setObjectName(QStringLiteral("componentRow"));
    if (style == Style::checkBox) {
        m_checkBox = new QCheckBox(this);
        m_checkBox->setObjectName(QStringLiteral("componentCheckBox"));
        m_checkBox->setAccessibleName(info.name);
    }
    m_name = new QLabel(info.name, this);
    m_name->setObjectName(QStringLiteral("componentName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(nameFont(font()));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("componentCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(captionFont(font()));
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette secondary = m_caption->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_caption->setPalette(secondary);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layoutCaption();
}

QString ComponentRow::caption(const ComponentInfo &info)
{
    // The path stands in only when there is no summary at all; a summary that is present but empty
    // stays empty, and captionLines then returns no line for it.
    return info.summary.value_or(info.path);
}

QFont ComponentRow::nameFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::Medium);
    return font;
}

QFont ComponentRow::captionFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

QStringList ComponentRow::captionLines(const QString &text, const QFont &font, int width)
{
    // The summary may hold line breaks of its own; the row shows them as blanks.
    const QString flat = QString(text).replace(u'\n', u' ').simplified();
    if (flat.isEmpty())
        return {};
    const QFontMetrics metrics(font);
    // Keeps a row that is very narrow or not laid out yet from wrapping at a zero or negative
    // width.
    width = std::max(width, 20);
    QTextLayout layout(flat, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    // Only the first line is laid out; what follows is taken as one string and elided. When the
    // first line of "Karte mit Bild" takes the ten characters "Karte mit ", head is "Karte mit"
    // and rest is "Bild".
    const QString head = flat.left(first.textLength()).trimmed();
    const QString rest = flat.mid(first.textLength()).trimmed();
    if (rest.isEmpty())
        return {head};
    return {head, metrics.elidedText(rest, Qt::ElideRight, width)};
}

int ComponentRow::textWidth(int rowWidth) const
{
    return rowWidth - (m_checkBox ? m_checkBox->sizeHint().width() + boxSpacing : 0);
}

int ComponentRow::heightForWidth(int width) const
{
    const int lines = int(captionLines(caption(m_info), m_caption->font(), textWidth(width)).size());
    const int texts = QFontMetrics(m_name->font()).height() + spacing + lines * QFontMetrics(m_caption->font()).lineSpacing();
    // With a name 16 high, two caption lines of 14 and no box this is 2 + 16 + 2 + 28 + 2 = 50.
    return margin + std::max(texts, m_checkBox ? m_checkBox->sizeHint().height() : 0) + margin;
}

QSize ComponentRow::sizeHint() const
{
    const int width = std::max(200, QFontMetrics(m_name->font()).horizontalAdvance(m_info.name) +
                                        (m_checkBox ? m_checkBox->sizeHint().width() + boxSpacing : 0));
    return {width, heightForWidth(width)};
}

QSize ComponentRow::minimumSizeHint() const
{
    return {80, heightForWidth(80)};
}

void ComponentRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCaption();
}

// A click on the box itself is taken by the box and does not arrive here, so it toggles once.
// Letting go of the button outside the row changes nothing.
void ComponentRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The whole row is the box's label.
    if (m_checkBox && m_checkBox->isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        m_checkBox->toggle();
    QWidget::mouseReleaseEvent(event);
}

void ComponentRow::layoutCaption()
{
    int x = 0;
    const int nameHeight = QFontMetrics(m_name->font()).height();
    if (m_checkBox) {
        const QSize box = m_checkBox->sizeHint();
        // Centres the box on the name line, not on the whole row: a box 14 high beside a name 20
        // high gets y = 2 + 3 = 5. A box taller than the name stays at the top margin.
        m_checkBox->setGeometry(0, margin + std::max(0, (nameHeight - box.height()) / 2), box.width(), box.height());
        x = box.width() + boxSpacing;
    }
    const int width = std::max(1, this->width() - x);
    const QStringList lines = captionLines(caption(m_info), m_caption->font(), width);
    // Most resizes leave the line breaks as they are. Only a changed number of lines alters the
    // height, so only then is the parent layout asked to run again.
    if (lines != m_lines) {
        const bool heightChanged = lines.size() != m_lines.size();
        m_lines = lines;
        m_caption->setText(lines.join(u'\n'));
        const QString whole = caption(m_info);
        m_caption->setToolTip(lines.join(u' ') == QString(whole).replace(u'\n', u' ').simplified() ? QString() : whole);
        if (heightChanged)
            updateGeometry();
    }
    m_name->setGeometry(x, margin, width, nameHeight);
    const int lineSpacing = QFontMetrics(m_caption->font()).lineSpacing();
    m_caption->setGeometry(x, margin + nameHeight + spacing, width, int(m_lines.size()) * lineSpacing);
}

} // namespace Ravelsund
