/*
 * Builds the common frame of the tool sheets and shows the run state held in its fields.
 * Subclasses add their section and note rows, then change the state through the protected setters,
 * beginRun(), markSite() and unmarkSite(). Apart from the output, the widgets follow at the next
 * refresh(); appendLine() calls it for the first line, and the watch calls it when the site's
 * command may have changed. As refresh() is virtual, both calls also reach a subclass's own rows.
 */
#include "Tooling/ToolSheet.h"

#include "Collections/CollectionWidgets.h"
#include "Model/SiteModel.h"
#include "Platform/BusyIndicator.h"
#include "Tooling/CommandOutputSection.h"
#include "Tooling/SiteCommandWatch.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace Ravelsund {

ToolSheet::ToolSheet(SiteModel &model, int width, int emptyHeight, int outputHeight, QWidget *parent)
    : QDialog(parent), m_model(model), m_emptyHeight(emptyHeight), m_outputHeight(outputHeight)
{
    setWindowModality(Qt::WindowModal);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The form scrolls should its rows ever be taller than the sheet.
    QScrollArea *scroll = CollectionWidgets::pageScroll(this);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("form"));
    m_form = new QVBoxLayout(page);
    m_form->setContentsMargins(16, 16, 16, 12);
    m_form->setSpacing(12);
    m_output = new CommandOutputSection(page);
    m_errorRow = CollectionWidgets::symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(),
                                                SemanticColor::orange, page);
    m_errorRow->setObjectName(QStringLiteral("error"));
    m_errorRow->findChild<QLabel *>(QStringLiteral("text"))->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorRow->hide();
    m_form->addWidget(m_output);
    m_form->addWidget(m_errorRow);
    m_form->addStretch(1);
    scroll->setWidget(page);
    root->addWidget(scroll, 1);

    auto *bottom = new QWidget(this);
    m_buttons = new QHBoxLayout(bottom);
    m_buttons->setContentsMargins(16, 0, 16, 12);
    m_buttons->setSpacing(8);
    m_progress = new BusyIndicator(14, bottom);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->hide();
    m_buttons->addWidget(m_progress);
    m_buttons->addStretch(1);
    m_close = new QPushButton(bottom);
    m_close->setObjectName(QStringLiteral("close"));
    // Buttons in a dialog are auto-default, so Return could otherwise press this one.
    m_close->setAutoDefault(false);
    m_buttons->addWidget(m_close);
    root->addWidget(bottom);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // The watch connects models while it is built but does not call back yet, so the close button
    // has no text until the first refresh().
    m_watch = new SiteCommandWatch(this, [this] { refresh(); });
    setFixedSize(width, m_emptyHeight);
}

// Inserting at index 0 puts a further section above an earlier one, and m_footer then points to
// the newest caption.
QBoxLayout *ToolSheet::mainSection(const QString &header)
{
    // In front of the output and the error, which the base made.
    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    QBoxLayout *card = CollectionWidgets::section(header, block, m_form->parentWidget());
    m_footer = CollectionWidgets::caption(QString(), m_form->parentWidget(), SemanticColor::secondaryText);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setContentsMargins(8, 0, 8, 0);
    block->addWidget(m_footer);
    m_form->insertLayout(0, block);
    return card;
}

QWidget *ToolSheet::noteRow(QBoxLayout *card, const QString &objectName, const QString &symbol, SemanticColor color,
                            int pixelSize)
{
    QWidget *row = CollectionWidgets::symbolLabel(symbol, QString(), color, card->parentWidget(), pixelSize);
    row->setObjectName(objectName);
    row->hide();
    card->addWidget(row);
    return row;
}

void ToolSheet::addBusyRow(QBoxLayout *card)
{
    m_busy = noteRow(card, QStringLiteral("busy"), QStringLiteral("hourglass"), SemanticColor::orange);
}

void ToolSheet::addModulesRow(QBoxLayout *card)
{
    m_modules = noteRow(card, QStringLiteral("modules"), QStringLiteral("xmark.octagon"), SemanticColor::red);
}

bool ToolSheet::hasNodeModules() const
{
    const std::optional<QString> &root = m_model.root();
    if (!root)
        return false;
    const QFileInfo launcher(*root + QStringLiteral("/node_modules/.bin/astro"));
    // exists() follows links and is false when the target is gone; isSymLink() lets such a
    // launcher count as installed all the same.
    return launcher.exists() || launcher.isSymLink();
}

std::optional<QString> ToolSheet::otherCommand() const
{
    // During a run the site's command is this sheet's own, so it must not be reported as another
    // one.
    return m_running ? std::nullopt : m_model.commandRunningForSite();
}

void ToolSheet::refresh()
{
    m_watch->rescan();
    using CollectionWidgets::setNote;
    // Both note rows are optional: the pointers stay null unless the subclass has added them.
    if (m_busy) {
        const std::optional<QString> other = otherCommand();
        setNote(m_busy, other ? std::optional(tr("Es läuft schon „%1“ in dieser Website.").arg(*other)) : std::nullopt);
    }
    if (m_modules) {
        setNote(m_modules, hasNodeModules() ? std::nullopt
                                            : std::optional(tr("Die Abhängigkeiten sind nicht installiert. Zuerst "
                                                               "unter „Umgebung prüfen …“ installieren.")));
    }
    setNote(m_errorRow, m_error);
    m_progress->setVisible(m_running);
    m_close->setText(m_finished ? tr("Fertig") : tr("Abbrechen"));
    m_close->setEnabled(!m_running);
    // A cleared log brings back the small height, so a second run shrinks the sheet at a refresh
    // and grows it again with its first line.
    setFixedHeight(m_log.isEmpty() ? m_emptyHeight : m_outputHeight);
}

std::optional<QString> ToolSheet::runningQuestion() const
{
    if (!m_running)
        return std::nullopt;
    return runQuestion();
}

// Escape, the close button and closing the window all lead here, so one test keeps the sheet open
// during a run.
void ToolSheet::reject()
{
    if (m_running)
        return;
    QDialog::reject();
}

void ToolSheet::beginRun()
{
    m_running = true;
    m_error.reset();
    m_log.clear();
    m_output->clear();
}

void ToolSheet::appendLine(const QString &line)
{
    // Must be read before the append, after which the log is no longer empty.
    const bool first = m_log.isEmpty();
    m_log.append(line);
    m_output->append(line);
    // Only the first line changes more than the output: the sheet grows.
    if (first)
        refresh();
}

void ToolSheet::markSite(const QString &name)
{
    m_model.setSiteCommand(name);
}

// The comparison spares a mark that another command has set in the meantime.
void ToolSheet::unmarkSite(const QString &name)
{
    if (m_model.siteCommand() == name)
        m_model.setSiteCommand(std::nullopt);
}

} // namespace Ravelsund
