#pragma once

#include <QWidget>

class QFileDialog;
class QLabel;
class QPushButton;

namespace Ravelsund {

// The settings tab "Komponenten": the folder of the component library.
class ComponentSettings : public QWidget
{
    Q_OBJECT
public:
    explicit ComponentSettings(QWidget *parent = nullptr);

    QString shownPath() const { return m_fullPath; }
    QPushButton *revealButton() const { return m_reveal; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *defaultButton() const { return m_default; }
    // The folder chooser of "Ändern …" while it is shown.
    QFileDialog *folderChooser() const { return m_chooser; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void choose();
    void elidePath();

    QString m_fullPath;
    QLabel *m_path;
    QPushButton *m_reveal;
    QPushButton *m_change;
    QPushButton *m_default;
    QFileDialog *m_chooser = nullptr;
};

} // namespace Ravelsund
