#pragma once

#include <QWidget>

class QComboBox;

namespace Ravelsund {

// The settings tab "Vorschau": the width the preview opens at.
class DuvadidSettings : public QWidget
{
    Q_OBJECT
public:
    explicit DuvadidSettings(QWidget *parent = nullptr);

    QComboBox *devicePicker() const { return m_device; }

private:
    void refresh();

    QComboBox *m_device;
};

} // namespace Ravelsund
