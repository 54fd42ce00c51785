#pragma once

#include <QToolButton>

#include <memory>

namespace Ravelsund {

class SiteModel;

// "Sichern" in the toolbar: saves the open entry or project file; says
// "Sichern (mit Fehlern)" while the draft has validation errors (it still
// saves), and is disabled without unsaved changes.
class SaveButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SaveButton(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);

private:
    void refresh();
    std::shared_ptr<SiteModel> m_model;
};

} // namespace Ravelsund
