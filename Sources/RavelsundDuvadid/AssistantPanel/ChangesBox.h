#pragma once

#include "Assistant/ContentSnapshot.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace Ravelsund {

// The files the conversation changed, each a link that shows the entry,
// with "Verwerfen …" and "Fertig".
class ChangesBox : public QWidget
{
    Q_OBJECT
public:
    explicit ChangesBox(QWidget *parent = nullptr);

    void setChanges(const ContentSnapshot::Changes &changes);
    void setRunning(bool running);
    // The symbol of a changed path.
    static QString symbol(const ContentSnapshot::Changes &changes, const QString &path);

    QList<QPushButton *> pathButtons() const { return m_paths; }
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *doneButton() const { return m_done; }

signals:
    void pathClicked(const QString &path);
    void discardRequested();
    void doneRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elidePaths();

    QVBoxLayout *m_rows;
    QList<QPushButton *> m_paths;
    QPushButton *m_discard;
    QPushButton *m_done;
};

} // namespace Ravelsund
