#include "Window/EntryTextEditor.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Editors/EditorController.h"
#include "Editors/FormatButton.h"
#include "Editors/FormatPanel.h"
#include "Editors/MarkdownEditor.h"
#include "Model/SiteModel.h"
#include "Window/BodyWarnings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// A widget that fills itself with one colour (the notice's yellow, the bar's
// background).
class TintedStrip : public QWidget
{
public:
    TintedStrip(SemanticColor color, qreal opacity, QWidget *parent)
        : QWidget(parent), m_color(color), m_opacity(opacity)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor fill = SemanticColors::color(m_color, palette());
        fill.setAlphaF(m_opacity);
        painter.fillRect(rect(), fill);
    }

private:
    SemanticColor m_color;
    qreal m_opacity;
};

// The rounded plate the format buttons sit on.
class Plate : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(SemanticColors::color(SemanticColor::separator, palette()));
        painter.setBrush(SemanticColors::color(SemanticColor::cardBackground, palette()));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

EntryTextEditor::EntryTextEditor(SiteModel *model, EditorController *controller, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("entryTextEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The trash notice.
    m_trashNotice = new TintedStrip(SemanticColor::yellow, 0.15, this);
    m_trashNotice->setObjectName(QStringLiteral("trashNotice"));
    auto *notice = new QHBoxLayout(m_trashNotice);
    notice->setContentsMargins(10, 10, 10, 10);
    notice->setSpacing(6);
    auto *trashIcon = new QLabel(m_trashNotice);
    trashIcon->setPixmap(SymbolIcon::icon(QStringLiteral("trash"), palette().color(QPalette::WindowText)).pixmap(14, 14));
    trashIcon->setProperty(SymbolIcon::symbolProperty, QStringLiteral("trash"));
    const QString noticeText = tr("Im Papierkorb: online nicht sichtbar. Wiederherstellen oder endgültig löschen.");
    auto *noticeLabel = new QLabel(noticeText, m_trashNotice);
    noticeLabel->setWordWrap(true);
    QFont callout = noticeLabel->font();
    callout.setPixelSize(12);
    noticeLabel->setFont(callout);
    notice->addWidget(trashIcon, 0, Qt::AlignTop);
    notice->addWidget(noticeLabel, 1);
    m_trashNotice->setAccessibleName(noticeText);
    layout->addWidget(m_trashNotice);

    // The format bar: the buttons on a plate, centred in the width.
    m_formatBar = new QWidget(this);
    m_formatBar->setObjectName(QStringLiteral("formatBar"));
    m_formatBar->setAccessibleName(tr("Formatleiste"));
    auto *barRow = new QHBoxLayout(m_formatBar);
    barRow->setContentsMargins(0, 6, 0, 6);
    auto *plate = new Plate(m_formatBar);
    auto *buttons = new QHBoxLayout(plate);
    buttons->setContentsMargins(12, 6, 12, 6);
    buttons->setSpacing(4);
    m_formatButton = new FormatButton(controller, plate);
    m_formatButton->setAccessibleDescription(tr("Zeigt die Formatbefehle für den Text"));
    m_formatButton->setIconSize(QSize(18, 18));
    buttons->addWidget(m_formatButton);
    barRow->addStretch(1);
    barRow->addWidget(plate);
    barRow->addStretch(1);
    layout->addWidget(m_formatBar);

    m_editor = new MarkdownEditor(controller, this);
    m_editor->setObjectName(QStringLiteral("entryText"));
    m_editor->setAccessibleName(tr("Text des Eintrags"));
    m_editor->setMarkdown(true);
    m_editor->setCodeLanguage(std::nullopt);
    m_editor->bindText(
        m_model, &SiteModel::bodyChanged, [model] { return model->body(); },
        [model](const QString &text) { model->setBody(text); });
    layout->addWidget(m_editor, 1);

    m_warnings = new BodyWarnings(this);
    layout->addWidget(m_warnings);

    for (auto signal : {&SiteModel::selectedEntryChanged, &SiteModel::sidebarSelectionChanged,
                        &SiteModel::loadedTextChanged})
        connect(m_model, signal, this, &EntryTextEditor::refresh);
    connect(m_model, &SiteModel::bodyMessagesChanged, this, &EntryTextEditor::refreshMessages);
    refresh();
    refreshMessages();
}

void EntryTextEditor::refresh()
{
    const bool trash = m_model->isTrash();
    const bool toml = m_model->isTOMLEntry();
    m_editor->setEditable(!trash && !toml);
    m_trashNotice->setVisible(trash);
    m_formatBar->setVisible(!trash && !toml);
}

void EntryTextEditor::refreshMessages()
{
    std::vector<BodyWarnings::Message> messages;
    for (const auto &note : m_model->bodyMessages())
        messages.push_back({note.text, note.isWarning});
    m_warnings->setMessages(std::move(messages));
}

} // namespace Ravelsund
