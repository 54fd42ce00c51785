#pragma once

#include <QWidget>

class QComboBox;

namespace Ravelsund {

// The settings tab "Medien": the longest side imported images are scaled to.
class MediaSettings : public QWidget
{
    Q_OBJECT
public:
    explicit MediaSettings(QWidget *parent = nullptr);

    QComboBox *sizePicker() const { return m_size; }

private:
    void refresh();

    QComboBox *m_size;
};

} // namespace Ravelsund
