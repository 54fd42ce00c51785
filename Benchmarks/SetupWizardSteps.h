#pragma once

#include "Setup/SetupWizard.h"

#include <QStackedWidget>
#include <QString>

#include <functional>
#include <optional>

// The setup wizard taken through its steps as a person does: clicks on the
// shown step's choices, typed fields and "Weiter".
namespace SetupWizardSteps {

// The shown step's child of type T called `name`.
template <class T> T *shown(Ravelsund::SetupWizard *wizard, const QString &name)
{
    return wizard->findChild<QStackedWidget *>()->currentWidget()->findChild<T *>(name);
}

// Replaces the text of the shown step's field `field` by typing `text`.
void type(Ravelsund::SetupWizard *wizard, const QString &field, const QString &text);

// Presses "Weiter" and waits until the step's work ended; whether it could
// be pressed and the work ended in time.
bool forward(Ravelsund::SetupWizard *wizard);

// From the first step to the upload: the folder `site` as the source, the
// Gitea repository at `address` as the destination, `token` typed where
// the wizard asks for one (none: it finds a stored one), and at the upload
// the author's name typed. `next` presses "Weiter" after the address and
// after the token (forward() unless the caller measures those steps).
// Whether the wizard shows the upload.
bool toUpload(Ravelsund::SetupWizard *wizard, const QString &site, const QString &address,
              const std::optional<QString> &token, const std::function<bool()> &next = {});

} // namespace SetupWizardSteps
