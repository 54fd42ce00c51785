#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace Ravelsund {

class BusyIndicator;
class EnvironmentCheck;

// The computer's tools (Node, npm, Git, the Git identity, the npm registry,
// Claude Code) with their state, for the settings window's tab "Umgebung".
// Owns its own check and checks each time it is shown.
class ToolsCheckView : public QWidget
{
    Q_OBJECT
public:
    explicit ToolsCheckView(QWidget *parent = nullptr);

    EnvironmentCheck *check() const { return m_check; }
    QPushButton *recheckButton() const { return m_recheck; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildRows();
    void showBusy();

    EnvironmentCheck *m_check;
    QVBoxLayout *m_rows;
    BusyIndicator *m_busy;
    QPushButton *m_recheck;
};

} // namespace Ravelsund
