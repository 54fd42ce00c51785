#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace Ravelsund {

// The settings tab "Allgemein": reopening the last site, the appearance and
// the media strip under the editor.
class GeneralSettings : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralSettings(QWidget *parent = nullptr);

    QCheckBox *openLastSwitch() const { return m_openLast; }
    QComboBox *appearancePicker() const { return m_appearance; }
    QCheckBox *mediaStripSwitch() const { return m_mediaStrip; }
    QCheckBox *unusedMediaSwitch() const { return m_unusedMedia; }

private:
    void refresh();

    QCheckBox *m_openLast;
    QComboBox *m_appearance;
    QCheckBox *m_mediaStrip;
    QCheckBox *m_unusedMedia;
};

} // namespace Ravelsund
