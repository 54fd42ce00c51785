#pragma once

#include <QToolButton>

#include <memory>

namespace Ravelsund {

class SiteModel;

// "Zurücksetzen" in the toolbar: drops the unsaved edits at once, without
// asking; disabled without unsaved changes.
class RevertButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RevertButton(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);

private:
    void refresh();
    std::shared_ptr<SiteModel> m_model;
};

} // namespace Ravelsund
