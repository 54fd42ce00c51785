#pragma once

#include "Platform/RunningQuestion.h"
#include "Platform/SemanticColor.h"
#include "Tooling/CommandLog.h"

#include <QDialog>
#include <QString>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ravelsund {

class CommandOutputSection;
class SiteCommandWatch;
class SiteModel;

// What the sheets that run one of the site's tool commands share: a fixed
// width and a height that grows once output arrives; a form of a titled
// section, the command's output and its error; the bottom row with the
// progress indicator and the close button; the state of the last run; and
// the site's command marker, which keeps every window's tool sheets from
// starting while one command runs for the site. A running command can be
// neither cancelled nor closed from the sheet.
class ToolSheet : public QDialog, public RunningQuestion
{
    Q_OBJECT
public:
    bool running() const { return m_running; }
    bool finished() const { return m_finished; }
    const CommandLog &log() const { return m_log; }
    const std::optional<QString> &error() const { return m_error; }
    // The site folder has the site's own Astro ("node_modules/.bin/astro").
    bool hasNodeModules() const;
    // The command another sheet or window runs for the site, while this
    // sheet runs none.
    std::optional<QString> otherCommand() const;

    CommandOutputSection *output() const { return m_output; }

    void reject() override;
    std::optional<QString> runningQuestion() const override;

protected:
    // What quitting asks while the sheet's command runs.
    virtual QString runQuestion() const = 0;

    ToolSheet(SiteModel &model, int width, int emptyHeight, int outputHeight, QWidget *parent);

    // Shows the state; subclasses add their own rows and call this too.
    virtual void refresh();

    // The form's main section (header and card) and the caption below it.
    QBoxLayout *mainSection(const QString &header);
    QLabel *footerLabel() const { return m_footer; }
    // The bottom row, where a subclass puts its buttons after the close
    // button (the help button goes first).
    QHBoxLayout *buttonRow() const { return m_buttons; }
    QPushButton *closeButton() const { return m_close; }
    // A label with a symbol in the card, hidden until it has a text.
    QWidget *noteRow(QBoxLayout *card, const QString &objectName, const QString &symbol, SemanticColor color,
                     int pixelSize = 11);
    // The rows every tool sheet has in its card, where the subclass wants
    // them: another command runs for the site; the dependencies are missing.
    void addBusyRow(QBoxLayout *card);
    void addModulesRow(QBoxLayout *card);

    void setRunning(bool value) { m_running = value; }
    void setFinished(bool value) { m_finished = value; }
    void setError(std::optional<QString> value) { m_error = std::move(value); }
    // A new run: the last one's output and error are gone.
    void beginRun();
    // One output line: kept (the oldest beyond the limit dropped) and shown.
    void appendLine(const QString &line);
    // Marks the site busy with the command's name, or clears the mark when
    // it is still this sheet's.
    void markSite(const QString &name);
    void unmarkSite(const QString &name);

    SiteModel &m_model;

private:
    int m_emptyHeight;
    int m_outputHeight;
    bool m_running = false;
    bool m_finished = false;
    CommandLog m_log;
    std::optional<QString> m_error;

    QVBoxLayout *m_form;
    QLabel *m_footer = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_modules = nullptr;
    CommandOutputSection *m_output;
    QWidget *m_errorRow;
    QWidget *m_progress;
    QHBoxLayout *m_buttons;
    QPushButton *m_close;
    SiteCommandWatch *m_watch;
};

} // namespace Ravelsund
