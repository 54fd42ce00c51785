/*
 * Drives the setup wizard through its own buttons and fields, except for the folder, which is
 * handed over directly; toUpload() chains the steps and stops pressing forward once one fails.
 */
#include "SetupWizardSteps.h"

#include "RunUntil.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Ravelsund;
using namespace std::chrono_literals;

namespace SetupWizardSteps {

void type(SetupWizard *wizard, const QString &field, const QString &text)
{
    QLineEdit *edit = shown<QLineEdit>(wizard, field);
    edit->selectAll();
    // Clears the field even when `text` is empty and no typing follows.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

bool forward(SetupWizard *wizard)
{
    // Clicking a disabled button does nothing, so the wait below could end at once and report
    // success.
    if (!wizard->forwardButton()->isEnabled())
        return false;
    wizard->forwardButton()->click();
    // True means only that the work ended within 60 s, not that the wizard moved on.
    return Testing::runUntil([&] { return !wizard->state().working; }, 60s);
}

bool toUpload(SetupWizard *wizard, const QString &site, const QString &address, const std::optional<QString> &token,
              const std::function<bool()> &next)
{
    const std::function<bool()> step = next ? next : [wizard] { return forward(wizard); };
    shown<QAbstractButton>(wizard, QStringLiteral("sourceFolder"))->click();
    bool ready = forward(wizard);
    wizard->chooseFolder(site);
    ready = ready && forward(wizard);
    shown<QAbstractButton>(wizard, QStringLiteral("destinationGitea"))->click();
    ready = ready && forward(wizard);
    type(wizard, QStringLiteral("repoAddressField"), address);
    ready = ready && step();
    if (ready && token)
        type(wizard, QStringLiteral("tokenField"), *token);
    // Pressed with or without a typed token; the step is compared afterwards because a finished
    // press doesn't prove arrival.
    ready = ready && step() && wizard->step() == SetupWizard::Step::upload;
    if (ready)
        type(wizard, QStringLiteral("authorField"), QStringLiteral("Anna Beispiel"));
    return ready;
}

} // namespace SetupWizardSteps
