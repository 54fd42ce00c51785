#pragma once

#include <QPointer>
#include <QToolButton>

namespace Ravelsund {

class EditorController;
class FormatPanel;

// The "Format" button beside the editing buttons: shows the format panel in
// a popup under it while it is on; clicking again hides it.
class FormatButton : public QToolButton
{
    Q_OBJECT

public:
    explicit FormatButton(EditorController *controller, QWidget *parent = nullptr);

    bool isShown() const;
    FormatPanel *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);

    QPointer<EditorController> m_controller;
    QPointer<QWidget> m_popup;
    QPointer<FormatPanel> m_panel;
};

} // namespace Ravelsund
