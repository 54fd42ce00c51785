#include "AssistantPanel/TranscriptDelegate.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Assistant/InlineMarkdown.h"
#include "AssistantPanel/TranscriptModel.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBrowser>
#include <QTextDocument>

namespace Ravelsund {

namespace {

using RowKind = TranscriptModel::RowKind;

constexpr int sideInset = 8;   // with the list's spacing of 4: 12 from the edge
constexpr int promptInset = 8; // text inside the prompt's bubble
constexpr int iconGap = 6;

RowKind kindOf(const QModelIndex &index)
{
    return RowKind(index.data(TranscriptModel::KindRole).toInt());
}

QFont font(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

QFont fontFor(RowKind kind)
{
    switch (kind) {
    case RowKind::intro:
    case RowKind::error: return TranscriptDelegate::calloutFont();
    case RowKind::introNote:
    case RowKind::activity:
    case RowKind::denied:
    case RowKind::notice:
    case RowKind::running: return TranscriptDelegate::captionFont();
    default: return TranscriptDelegate::bodyFont();
    }
}

QColor colorFor(RowKind kind, const QPalette &palette)
{
    switch (kind) {
    case RowKind::intro:
    case RowKind::activity:
    case RowKind::notice:
    case RowKind::running: return SemanticColors::color(SemanticColor::secondaryText, palette);
    case RowKind::introNote: return SemanticColors::color(SemanticColor::tertiaryText, palette);
    case RowKind::denied: return SemanticColors::color(SemanticColor::orange, palette);
    case RowKind::error: return SemanticColors::color(SemanticColor::red, palette);
    default: return palette.color(QPalette::Text);
    }
}

int wrappedHeight(const QFontMetrics &metrics, const QString &text, int width)
{
    return metrics.boundingRect(QRect(0, 0, std::max(20, width), 1 << 24), Qt::TextWordWrap, text).height();
}

bool hasSymbol(RowKind kind)
{
    return !TranscriptModel::symbol(kind).isEmpty();
}

int iconSize(RowKind kind)
{
    return fontFor(kind).pixelSize() + 2;
}

} // namespace

TranscriptDelegate::TranscriptDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QFont TranscriptDelegate::bodyFont() { return font(13); }
QFont TranscriptDelegate::captionFont() { return font(11); }
QFont TranscriptDelegate::calloutFont() { return font(12); }

int TranscriptDelegate::viewWidth(const QStyleOptionViewItem &option) const
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width() - 8; // the list's spacing on both sides
    return option.rect.width();
}

std::unique_ptr<QTextDocument> TranscriptDelegate::document(const QModelIndex &index, const QPalette &palette,
                                                            int width) const
{
    const RowKind kind = kindOf(index);
    const QString text = index.data().toString();
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(fontFor(kind));
    const QColor color = colorFor(kind, palette);
    const QColor link = SemanticColors::color(SemanticColor::tint, palette);
    doc->setDefaultStyleSheet(QStringLiteral("body { color: %1; } a { color: %2; } code { font-family: monospace; }")
                                  .arg(color.name(), link.name()));
    if (kind == RowKind::answer) {
        doc->setHtml(QStringLiteral("<body><div style=\"white-space: pre-wrap\">") + InlineMarkdown::toHtml(text) +
                     QStringLiteral("</div></body>"));
    } else {
        QString html = text.toHtmlEscaped();
        html.replace(u'\n', QStringLiteral("<br/>"));
        doc->setHtml(QStringLiteral("<body><div style=\"white-space: pre-wrap\">") + html +
                     QStringLiteral("</div></body>"));
    }
    doc->setTextWidth(std::max(20, width));
    return doc;
}

QRect TranscriptDelegate::textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowKind kind = kindOf(index);
    QRect rect = option.rect.adjusted(sideInset, 0, -sideInset, 0);
    if (kind == RowKind::prompt)
        rect.adjust(promptInset, promptInset, -promptInset, -promptInset);
    if (hasSymbol(kind) || kind == RowKind::running)
        rect.setLeft(rect.left() + iconSize(kind) + iconGap);
    return rect;
}

QSize TranscriptDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowKind kind = kindOf(index);
    const int width = viewWidth(option);
    const QString text = index.data().toString();
    const QString id = index.data(TranscriptModel::IdRole).toString();
    const size_t hash = qHash(text) ^ size_t(kind);
    if (const auto found = m_sizes.constFind(id);
        found != m_sizes.constEnd() && found->width == width && found->textHash == hash)
        return {width, found->height};

    int textWidth = width - 2 * sideInset;
    if (kind == RowKind::prompt)
        textWidth -= 2 * promptInset;
    if (hasSymbol(kind) || kind == RowKind::running)
        textWidth -= iconSize(kind) + iconGap;
    const QFontMetrics metrics(fontFor(kind));
    int height = 0;
    if (kind == RowKind::activity || kind == RowKind::running) {
        height = std::max(metrics.height(), iconSize(kind));
    } else if (kind == RowKind::intro || kind == RowKind::introNote) {
        height = text.isEmpty() ? 0 : wrappedHeight(metrics, text, textWidth);
    } else {
        ++m_measurements;
        // Only answers carry markup; plain texts are measured without a
        // document, which keeps a long streaming answer cheap.
        height = kind == RowKind::answer ? int(std::ceil(document(index, option.palette, textWidth)->size().height()))
                                         : wrappedHeight(metrics, text, textWidth);
        if (kind == RowKind::denied)
            height = std::min(height, 2 * metrics.lineSpacing());
        if (kind == RowKind::prompt)
            height += 2 * promptInset;
        if (hasSymbol(kind))
            height = std::max(height, iconSize(kind));
    }
    m_sizes.insert(id, {width, hash, height});
    return {width, height};
}

void TranscriptDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowKind kind = kindOf(index);
    const QPalette &palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect.adjusted(sideInset, 0, -sideInset, 0);
    if (kind == RowKind::prompt) {
        QColor fill = SemanticColors::color(SemanticColor::tint, palette);
        fill.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(QRectF(row), 8, 8);
        painter->fillPath(path, fill);
    }
    const QRect text = textRect(option, index);
    const QColor color = colorFor(kind, palette);
    if (hasSymbol(kind)) {
        const int size = iconSize(kind);
        const QIcon icon = SymbolIcon::icon(TranscriptModel::symbol(kind), color);
        icon.paint(painter, QRect(row.left(), row.top() + 1, size, size));
    }
    if (kind == RowKind::running) {
        const int size = iconSize(kind) - 2;
        const QRectF circle(row.left() + 1, row.top() + (row.height() - size) / 2.0, size, size);
        QPen pen(color, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawArc(circle, -m_angle * 16, 270 * 16);
    }
    if (kind == RowKind::activity || kind == RowKind::running) {
        painter->setFont(fontFor(kind));
        painter->setPen(color);
        const QString shown = QFontMetrics(fontFor(kind))
                                  .elidedText(index.data().toString().simplified(), Qt::ElideMiddle, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
    } else if (kind != RowKind::answer) {
        painter->setFont(fontFor(kind));
        painter->setPen(color);
        painter->setClipRect(text);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
    } else {
        std::unique_ptr<QTextDocument> doc = document(index, palette, text.width());
        painter->translate(text.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), text.size()));
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette;
        context.palette.setColor(QPalette::Text, color);
        doc->documentLayout()->draw(painter, context);
    }
    painter->restore();
}

QUrl TranscriptDelegate::linkAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                                const QPoint &point) const
{
    if (kindOf(index) != RowKind::answer)
        return {};
    const QRect text = textRect(option, index);
    if (!text.contains(point))
        return {};
    std::unique_ptr<QTextDocument> doc = document(index, option.palette, text.width());
    const QString anchor = doc->documentLayout()->anchorAt(point - text.topLeft());
    return anchor.isEmpty() ? QUrl() : QUrl(anchor);
}

bool TranscriptDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (const QUrl url = linkAt(option, index, mouse->position().toPoint()); url.isValid()) {
                emit linkActivated(url);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *TranscriptDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // A read-only copy of the row's text, so it can be selected and copied.
    auto *browser = new QTextBrowser(parent);
    browser->setObjectName(QStringLiteral("transcriptSelection"));
    browser->setFrameShape(QFrame::NoFrame);
    browser->setReadOnly(true);
    browser->setOpenLinks(false);
    browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser->viewport()->setAutoFillBackground(false);
    browser->setAutoFillBackground(false);
    browser->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    connect(browser, &QTextBrowser::anchorClicked, this, &TranscriptDelegate::linkActivated);
    return browser;
}

void TranscriptDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *browser = static_cast<QTextBrowser *>(editor);
    std::unique_ptr<QTextDocument> doc = document(index, editor->palette(), editor->width());
    browser->document()->setDocumentMargin(0);
    browser->document()->setDefaultFont(doc->defaultFont());
    browser->document()->setDefaultStyleSheet(doc->defaultStyleSheet());
    browser->setHtml(doc->toHtml());
}

void TranscriptDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    editor->setGeometry(textRect(option, index));
}

} // namespace Ravelsund
