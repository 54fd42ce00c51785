#include "Window/SaveButton.h"

#include "Platform/SymbolIcon.h"
#include "Model/SiteModel.h"
#include "Window/ChangeSignals.h"

namespace Ravelsund {

SaveButton::SaveButton(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QToolButton(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("saveButton"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(SymbolIcon::icon(QStringLiteral("square.and.arrow.down"), this));
    connect(this, &QToolButton::clicked, this, [model = m_model] { model->launch(model->save()); });
    onChangesMayDiffer(m_model.get(), this, [this] { refresh(); });
    connect(m_model.get(), &SiteModel::modeChanged, this, &SaveButton::refresh);
    refresh();
}

void SaveButton::refresh()
{
    setText(tr("Sichern"));
    setToolTip(m_model->mode() == SiteMode::Git
                   ? tr("Im Entwurf sichern und hochladen, noch nicht veröffentlichen (Strg+S)")
                   : tr("Im Ordner sichern; die alte Fassung kommt in die Sicherung (Strg+S)"));
    setEnabled(m_model->hasChanges());
}

} // namespace Ravelsund
