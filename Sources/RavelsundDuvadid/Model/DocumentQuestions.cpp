#include "Model/DocumentQuestions.h"

#include "Platform/DialogPresenter.h"

namespace Ravelsund {

QCoro::Task<DocumentQuestions::DiskAnswer> DocumentQuestions::askAboutChangeOnDisk(QString title)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = tr("„%1“ wurde außerhalb von Ravelsund geändert").arg(title);
    alert.message = tr("Seit dem Öffnen hat ein anderes Programm die Datei geändert. Neu laden verwirft deine "
                       "Änderungen; Überschreiben ersetzt die andere Fassung.");
    alert.buttons = {AlertRequest::Button{tr("Neu laden"), AlertRequest::Role::destructive},
                     AlertRequest::Button{tr("Überschreiben"), AlertRequest::Role::destructive},
                     AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    QCoro::Task<int> asking = DialogPresenter::shared().present(window(), std::move(alert));
    const int answer = co_await std::move(asking);
    switch (answer) {
    case 0:
        co_return DiskAnswer::reload;
    case 1:
        co_return DiskAnswer::overwrite;
    default:
        co_return DiskAnswer::cancel;
    }
}

QCoro::Task<DocumentQuestions::GoneAnswer> DocumentQuestions::askAboutDeletionOnDisk(QString title)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = tr("„%1“ gibt es nicht mehr").arg(title);
    alert.message = tr("Ein anderes Programm hat die Datei gelöscht oder umbenannt. Neu sichern legt sie mit deinen "
                       "Änderungen wieder an; Verwerfen gibt deine Änderungen auf.");
    alert.buttons = {AlertRequest::Button{tr("Neu sichern")},
                     AlertRequest::Button{tr("Verwerfen"), AlertRequest::Role::destructive},
                     AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    QCoro::Task<int> asking = DialogPresenter::shared().present(window(), std::move(alert));
    const int answer = co_await std::move(asking);
    switch (answer) {
    case 0:
        co_return GoneAnswer::recreate;
    case 1:
        co_return GoneAnswer::discard;
    default:
        co_return GoneAnswer::cancel;
    }
}

} // namespace Ravelsund
