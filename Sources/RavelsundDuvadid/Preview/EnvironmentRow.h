#pragma once

#include "Model/Preview/EnvironmentCheck.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace Ravelsund {

// One row of the environment check: status symbol, title, detail, a button
// that copies the row's command and, with a site folder, its fix button.
class EnvironmentRow : public QWidget
{
    Q_OBJECT
public:
    EnvironmentRow(EnvironmentCheck::Item item, EnvironmentCheck *check, std::optional<QString> siteRoot,
                   QWidget *parent = nullptr);

    const EnvironmentCheck::Item &item() const { return m_item; }
    // The symbol's name ("" while running) and its accessible label.
    QString symbolName() const { return m_symbolName; }
    QString statusLabel() const;
    QLabel *detailLabel() const { return m_detail; }
    // The commands of a fix that takes several steps, one a line, shown in
    // the order they are run and wrapped anywhere (an address is one long
    // word); none for a single command.
    QTextEdit *commandsLabel() const { return m_commands; }
    // Whether the copy button shows that it copied (for a moment after a
    // click).
    bool showsCopied() const { return m_copied; }
    QToolButton *copyButton() const { return m_copy; }
    QPushButton *fixButton() const { return m_fix; }

    // The fix button's tooltip: the install's warning, or the command that
    // keeps it from starting.
    static QString installWarning(const QString &command);

private:
    void updateFixState();

    EnvironmentCheck::Item m_item;
    QPointer<EnvironmentCheck> m_check;
    std::optional<QString> m_siteRoot;
    QString m_symbolName;
    QLabel *m_detail = nullptr;
    QTextEdit *m_commands = nullptr;
    bool m_copied = false;
    QToolButton *m_copy = nullptr;
    QPushButton *m_fix = nullptr;
};

} // namespace Ravelsund
