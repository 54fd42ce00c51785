#include "Preview/SiteCheckPopover.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/HelpButton.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Preview/EnvironmentRow.h"
#include "Platform/BusyIndicator.h"
#include "Platform/WindowPlacement.h"

#include "Foundation/WindowFit.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, parent->palette()));
    label->setPalette(palette);
    return label;
}

} // namespace

SiteCheckPopover::SiteCheckPopover(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint), m_model(std::move(model))
{
    setObjectName(QStringLiteral("siteCheckPopover"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    m_header = new QLabel(this);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    column->addWidget(m_header);

    // Rows, notes and output scroll when the screen has less room than they
    // need; the header and the buttons stay in view.
    m_body = new QScrollArea(this);
    m_body->setObjectName(QStringLiteral("siteCheckBody"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setWidgetResizable(true);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->viewport()->setAutoFillBackground(false);
    m_bodyContent = new QWidget(m_body);
    m_bodyContent->setAutoFillBackground(false);
    m_bodyContent->installEventFilter(this);
    auto *bodyColumn = new QVBoxLayout(m_bodyContent);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    bodyColumn->addLayout(m_rows);
    bodyColumn->addWidget(caption(tr("Werkzeuge (Node, npm, Git, Claude Code) prüfst du in den Einstellungen unter „Umgebung“."), m_bodyContent));
    auto *shellNote = caption(m_model->preview()->environment()->shellNote(), m_bodyContent);
    shellNote->setObjectName(QStringLiteral("shellNote"));
    connect(m_model->preview()->environment(), &EnvironmentCheck::itemsChanged, shellNote,
            [check = m_model->preview()->environment(), shellNote] { shellNote->setText(check->shellNote()); });
    bodyColumn->addWidget(shellNote);

    m_output = new QWidget(m_bodyContent);
    auto *outputColumn = new QVBoxLayout(m_output);
    outputColumn->setContentsMargins(0, 4, 0, 0);
    outputColumn->setSpacing(4);
    auto *outputHeader = new QLabel(tr("Ausgabe"), m_output);
    outputHeader->setFont(bold);
    outputColumn->addWidget(outputHeader);
    m_failure = new QLabel(m_output);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setWordWrap(true);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warning = m_failure->palette();
    warning.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::orange, palette()));
    m_failure->setPalette(warning);
    outputColumn->addWidget(m_failure);
    m_outputText = new QPlainTextEdit(m_output);
    m_outputText->setReadOnly(true);
    m_outputText->setFixedHeight(120);
    m_outputText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_outputText->setFont(mono);
    outputColumn->addWidget(m_outputText);
    bodyColumn->addWidget(m_output);
    bodyColumn->addStretch(1);
    m_body->setWidget(m_bodyContent);
    column->addWidget(m_body, 1);

    auto *bottom = new QHBoxLayout;
    m_bottom = bottom;
    bottom->setSpacing(8);
    bottom->addWidget(new HelpButton(QStringLiteral("installation/astro/"), this));
    m_busy = new BusyIndicator(14, this);
    bottom->addWidget(m_busy);
    bottom->addStretch(1);
    m_recheck = new QPushButton(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), this), tr("Erneut prüfen"), this);
    connect(m_recheck, &QPushButton::clicked, this, [model = m_model] {
        if (const std::optional<QString> folder = model->preview()->checkedFolder())
            model->preview()->launch(model->preview()->environment()->run(*folder));
    });
    bottom->addWidget(m_recheck);
    column->addLayout(bottom);

    EnvironmentCheck *check = m_model->preview()->environment();
    connect(check, &EnvironmentCheck::itemsChanged, this, &SiteCheckPopover::rebuildRows);
    connect(m_model->preview(), &SitePreview::unpreparedSiteChanged, this, &SiteCheckPopover::rebuildRows);
    connect(check, &EnvironmentCheck::isRunningChanged, this, &SiteCheckPopover::showBusy);
    connect(check, &EnvironmentCheck::fixingChanged, this, &SiteCheckPopover::showBusy);
    connect(check, &EnvironmentCheck::fixingChanged, this, &SiteCheckPopover::showOutput);
    connect(check, &EnvironmentCheck::logChanged, this, &SiteCheckPopover::showOutput);
    rebuildRows();
    showBusy();
    showOutput();
}

QString SiteCheckPopover::header() const
{
    return m_header->text();
}

QString SiteCheckPopover::outputText() const
{
    return m_outputText->toPlainText();
}

bool SiteCheckPopover::showsOutput() const
{
    return !m_output->isHidden();
}

QString SiteCheckPopover::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

void SiteCheckPopover::placeAt(QPoint topLeft)
{
    m_anchor = topLeft;
    fitHeight();
}

void SiteCheckPopover::fitHeight()
{
    const int usual = m_output->isHidden() ? 380 : 540;
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The panel's own frame and margins around the column.
    const QMargins margins = column->contentsMargins() + QMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    m_bodyContent->layout()->activate();
    // Word-wrapped rows know their height only for a width.
    const int body = m_bodyContent->layout()->totalHeightForWidth(panelWidth - margins.left() - margins.right());
    const int needed = margins.top() + m_header->sizeHint().height() + column->spacing() + body + column->spacing()
                       + m_bottom->sizeHint().height() + margins.bottom();
    // Never taller than the screen of the window it belongs to: the body
    // scrolls instead.
    const QRect area = WindowPlacement::availableArea(parentWidget() ? parentWidget() : this);
    int height = std::max(usual, needed);
    if (!area.isEmpty())
        height = std::min(height, area.height());
    const QSize size(panelWidth, height);
    if (size != this->size() || minimumSize() != size)
        setFixedSize(size);
    if (m_anchor) {
        const QPoint place = WindowFit::fitted(QRect(*m_anchor, size), {}, area).topLeft();
        if (place != pos())
            move(place);
    }
}

bool SiteCheckPopover::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    // A row that grows once it knows its width (a command wrapped to the
    // panel's) asks for room again: the panel grows with it instead of
    // squeezing the rows.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void SiteCheckPopover::rebuildRows()
{
    const std::optional<QString> root = m_model->preview()->checkedFolder();
    m_header->setText(root ? QFileInfo(*root).fileName() : QString());
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    EnvironmentCheck *check = m_model->preview()->environment();
    for (const EnvironmentCheck::Item &item : check->site())
        m_rows->addWidget(new EnvironmentRow(item, check, root, this));
    showOutput();
}

void SiteCheckPopover::showBusy()
{
    const EnvironmentCheck *check = m_model->preview()->environment();
    const bool busy = check->isRunning() || check->fixing();
    m_busy->setVisible(busy);
    m_recheck->setEnabled(!busy);
}

void SiteCheckPopover::showOutput()
{
    const EnvironmentCheck *check = m_model->preview()->environment();
    // The output of a fix in another site is not this site's.
    const std::optional<QString> folder = m_model->preview()->checkedFolder();
    const bool ownSite = check->logFolder() && folder
                         && QFileInfo(*check->logFolder()).canonicalFilePath() == QFileInfo(*folder).canonicalFilePath();
    const bool shown = (ownSite && !check->log().isEmpty()) || check->fixing();
    m_output->setHidden(!shown);
    const QString failure = ownSite ? check->failureText() : QString();
    m_failure->setText(failure);
    m_failure->setHidden(failure.isEmpty());
    const QStringList &log = ownSite || check->fixing() ? check->log() : QStringList();
    const QString text = log.mid(std::max<qsizetype>(0, log.size() - outputLines)).join(u'\n');
    if (m_outputText->toPlainText() != text) {
        m_outputText->setPlainText(text);
        m_outputText->verticalScrollBar()->setValue(m_outputText->verticalScrollBar()->maximum());
    }
    fitHeight();
}

void SiteCheckPopover::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    qApp->installEventFilter(this);
    activateWindow();
    EnvironmentCheck *check = m_model->preview()->environment();
    if (const std::optional<QString> folder = m_model->preview()->checkedFolder(); folder && !check->fixing())
        m_model->preview()->launch(this, check->run(*folder));
}

void SiteCheckPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    qApp->removeEventFilter(this);
    emit closed();
}

void SiteCheckPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool SiteCheckPopover::eventFilter(QObject *watched, QEvent *event)
{
    // The rows grew or shrank: the panel follows, once they are laid out.
    if (watched == m_bodyContent && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &SiteCheckPopover::fitHeight, Qt::QueuedConnection);
    // A press anywhere else in the window it belongs to closes the panel
    // and goes no further, as with a popup: pressing the button that opened
    // it does not open it again at once.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && parentWidget()) {
        QWidget *pressed = static_cast<QWidget *>(watched);
        if (pressed->window() == parentWidget()->window() && pressed->window() != this) {
            hide();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace Ravelsund
