#pragma once

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace Ravelsund {

// The settings tab "Claude": how the assistant reaches Claude, the model,
// what the agent may do, and what this computer has of Claude Code and
// Node.js (looked up each time the tab is shown, never blocking the window).
class ClaudeSettings : public QWidget
{
    Q_OBJECT
public:
    explicit ClaudeSettings(QWidget *parent = nullptr);

    // Looks for Claude Code and Node.js again.
    void search();
    bool searched() const { return m_searched; }

    // The major version in a "node --version" line ("v22.11.0" → 22).
    static std::optional<int> nodeMajor(const std::optional<QString> &line);
    // The Node.js version ACP needs at least.
    static constexpr int requiredNodeMajor = 22;

    // What the rows show now (tests).
    QComboBox *backendPicker() const { return m_backend; }
    QComboBox *modelPicker() const { return m_model; }
    QComboBox *accessPicker() const { return m_access; }
    QWidget *nodeRow() const { return m_nodeRow; }
    QLabel *nodeText() const { return m_node; }
    QLabel *versionText() const { return m_version; }
    QLabel *pathText() const { return m_path; }
    QWidget *accessSection() const { return m_accessSection; }
    QLabel *accessDescription() const { return m_accessDescription; }
    QLabel *acpParagraph() const { return m_acpParagraph; }
    QPushButton *searchButton() const { return m_searchAgain; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> runSearch();
    void refresh();
    void showResults();

    QComboBox *m_backend;
    QComboBox *m_model;
    QComboBox *m_access;
    QWidget *m_nodeRow;
    QStackedWidget *m_nodeState;
    QLabel *m_node;
    QStackedWidget *m_claudeState;
    QLabel *m_version;
    QLabel *m_path;
    QLabel *m_notFound;
    QPushButton *m_searchAgain;
    QWidget *m_accessSection;
    QLabel *m_accessDescription;
    QLabel *m_acpParagraph;

    std::optional<QString> m_executable;
    std::optional<QString> m_versionLine;
    std::optional<int> m_nodeMajor;
    bool m_searched = false;
};

} // namespace Ravelsund
