/*
 * Keeps up to two publish sheets in step with the Git workspace. Each change signal leads to
 * present(), which takes down the sheet of its kind and builds a new one if the model still holds
 * a list.
 */
#include "Window/PublishSheets.h"

#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Window/PublishProblemsSheet.h"

namespace Ravelsund {

PublishSheets::PublishSheets(std::shared_ptr<SiteModel> model, QWidget *window)
    : QObject(window), m_model(std::move(model)), m_window(window)
{
    connect(m_model->git(), &GitWorkspace::publishProblemsChanged, this, [this] { present(false); });
    connect(m_model->git(), &GitWorkspace::publishWarningsChanged, this, [this] { present(true); });
}

PublishProblemsSheet *PublishSheets::problemsSheet() const
{
    return m_problems;
}

PublishProblemsSheet *PublishSheets::warningsSheet() const
{
    return m_warnings;
}

void PublishSheets::present(bool warnings)
{
    QPointer<PublishProblemsSheet> &sheet = warnings ? m_warnings : m_problems;
    const auto &list = warnings ? m_model->git()->publishWarnings() : m_model->git()->publishProblems();
    if (sheet) {
        // A new list replaces the sheet up; a cleared one closes it.
        PublishProblemsSheet *old = sheet;
        // Emptied before hide(), so the slot no longer names the outgoing sheet. hide() does not
        // emit QDialog::finished, hence the explicit deleteLater().
        sheet = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (!list)
        return;
    sheet = new PublishProblemsSheet(m_model, *list, warnings, m_window->window());
    // Once the finished sheet is deleted, its QPointer becomes null by itself.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

} // namespace Ravelsund
