#pragma once

#include <QFrame>
#include <QPoint>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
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
    static constexpr int panelWidth = 420;

    // Shows the panel with its top-left at `topLeft`, or as near to it as
    // the screen of the window it belongs to allows; it stays there as it
    // grows.
    void placeAt(QPoint topLeft);
    // The part with the rows and the output, which scrolls when the screen
    // is too small for it.
    QScrollArea *body() const { return m_body; }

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
    // As tall as its rows and output need (at least the usual height, at
    // most the screen's), and wholly on the screen.
    void fitHeight();

    std::shared_ptr<SiteModel> m_model;
    QLabel *m_header;
    QScrollArea *m_body;
    QWidget *m_bodyContent;
    QVBoxLayout *m_rows;
    QWidget *m_output;
    QPlainTextEdit *m_outputText;
    QLabel *m_failure;
    BusyIndicator *m_busy;
    QPushButton *m_recheck;
    QHBoxLayout *m_bottom;
    std::optional<QPoint> m_anchor;
};

} // namespace Ravelsund
