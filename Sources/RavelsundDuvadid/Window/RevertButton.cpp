/*
 * A tool button that calls the model's revert() on a click and follows the model's unsaved changes
 * through onChangesMayDiffer().
 */
#include "Window/RevertButton.h"

#include "Platform/SymbolIcon.h"
#include "Model/SiteModel.h"
#include "Window/ChangeSignals.h"

namespace Ravelsund {

RevertButton::RevertButton(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QToolButton(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("revertButton"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(tr("Zurücksetzen"));
    setIcon(SymbolIcon::icon(QStringLiteral("arrow.uturn.backward"), this));
    connect(this, &QToolButton::clicked, this, [this] { m_model->revert(); });
    onChangesMayDiffer(m_model.get(), this, [this] { refresh(); });
    // Sets the initial state; later calls come from the change callback.
    refresh();
}

void RevertButton::refresh()
{
    setEnabled(m_model->hasChanges());
}

} // namespace Ravelsund
