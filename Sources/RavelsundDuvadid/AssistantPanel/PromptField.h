#pragma once

#include "Editors/GrowingTextEdit.h"

namespace Ravelsund {

// The assistant's input field: grows from one to eight lines, has no frame
// of its own; Return submits, Umschalt+Return breaks the line.
class PromptField : public GrowingTextEdit
{
    Q_OBJECT
public:
    explicit PromptField(QWidget *parent = nullptr);

    // Call after changing the placeholder.
    void fitPlaceholder();

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace Ravelsund
