/*
 * A tool button that launches the model's save and mirrors the model in its label, tooltip and
 * enabled state. Changes, mode and validation issues all lead to refresh(), which works out
 * everything anew, so the order of the signals does not matter.
 */
#include "Window/SaveButton.h"

#include "Platform/SymbolIcon.h"
#include "Model/SiteModel.h"
#include "Model/Document/DraftValidation.h"
#include "Window/ChangeSignals.h"

#include <algorithm>

namespace Ravelsund {

SaveButton::SaveButton(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QToolButton(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("saveButton"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(SymbolIcon::icon(QStringLiteral("square.and.arrow.down"), this));
    // The lambda holds its own shared_ptr, so the model lives as long as this connection.
    connect(this, &QToolButton::clicked, this, [model = m_model] { model->launch(model->save()); });
    onChangesMayDiffer(m_model.get(), this, [this] { refresh(); });
    connect(m_model.get(), &SiteModel::modeChanged, this, &SaveButton::refresh);
    // The label follows the validation as the user types.
    connect(m_model->validation(), &DraftValidation::issuesChanged, this, &SaveButton::refresh);
    refresh();
}

void SaveButton::refresh()
{
    // An entry with errors can still be saved; the label says so.
    const auto &issues = m_model->validation()->issues();
    // A field may be listed with an empty set of issues, so the presence of a key is not enough.
    const bool withErrors = std::any_of(issues.begin(), issues.end(), [](const auto &field) { return !field.second.isEmpty(); });
    setText(withErrors ? tr("Sichern (mit Fehlern)") : tr("Sichern"));
    setToolTip(m_model->mode() == SiteMode::Git
                   ? tr("Im Entwurf sichern und hochladen, noch nicht veröffentlichen (Strg+S)")
                   : tr("Im Ordner sichern; die alte Fassung kommt in die Sicherung (Strg+S)"));
    setEnabled(m_model->hasChanges());
}

} // namespace Ravelsund
