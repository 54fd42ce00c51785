#pragma once

#include <QPointer>
#include <QWidget>

namespace Ravelsund {

class EditorController;

// The format panel: paragraph styles, inline formats and lists, each a
// command of the editor controller. It stays open after a command.
class FormatPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FormatPanel(EditorController *controller, QWidget *parent = nullptr);

private:
    QPointer<EditorController> m_controller;
};

} // namespace Ravelsund
