#pragma once

#include <QFrame>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace Ravelsund {

class BusyIndicator;
class SiteModel;

// The site's readiness rows of the window's environment check, with their
// fixes and the output of the last fix; checks again each time it is shown
// (unless a fix runs).
//
// A floating panel over its window rather than a popup: a click elsewhere in
// that window or Escape closes it, while the help window its "?" opens
// (or any other window) leaves it standing beside the help it explains.
class SiteCheckPopover : public QFrame
{
    Q_OBJECT
public:
    explicit SiteCheckPopover(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);

    static constexpr int outputLines = 60;

    QString outputText() const;
    bool showsOutput() const;
    // What the last fix's failure means, above the output; empty without.
    QString failureText() const;
    QPushButton *recheckButton() const { return m_recheck; }
    QString header() const;

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuildRows();
    void showBusy();
    void showOutput();
    // As tall as its rows and output need (at least the usual height).
    void fitHeight();

    std::shared_ptr<SiteModel> m_model;
    QLabel *m_header;
    QVBoxLayout *m_rows;
    QWidget *m_output;
    QPlainTextEdit *m_outputText;
    QLabel *m_failure;
    BusyIndicator *m_busy;
    QPushButton *m_recheck;
};

} // namespace Ravelsund
