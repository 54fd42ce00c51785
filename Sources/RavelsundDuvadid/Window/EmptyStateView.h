#pragma once

#include <QWidget>

class QLabel;

namespace Ravelsund {

// What a window shows while no site is open: a picture, the title, what
// the application can do, and the way to open a site folder. Work that
// runs before a site is open (a clone and its install) shows its status
// below, one line with a spinner.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyStateView(QWidget *parent = nullptr);

    // The work's status; empty: no work shown.
    void setProgress(const QString &text);
    QString progressText() const { return m_progressText; }
    // The line as drawn: cut with "…" when wider than the column.
    QString shownProgress() const;

signals:
    void openFolderRequested();

private:
    QWidget *m_progress;
    QLabel *m_progressLabel;
    QString m_progressText;
};

} // namespace Ravelsund
