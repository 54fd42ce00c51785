#include "Model/Document/DocumentQuestions.h"

#include "Platform/DialogPresenter.h"

namespace Ravelsund {

namespace {

// A warning over the window with two choices and "Abbrechen": the index of
// the choice taken (0 or 1), anything else for cancelling.
QCoro::Task<int> askWarning(QWidget *window, QString title, QString message, AlertRequest::Button first,
                            AlertRequest::Button second)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = std::move(title);
    alert.message = std::move(message);
    alert.buttons = {std::move(first), std::move(second),
                     AlertRequest::Button{DocumentQuestions::tr("Abbrechen"), AlertRequest::Role::cancel}};
    QCoro::Task<int> asking = DialogPresenter::shared().present(window, std::move(alert));
    co_return co_await std::move(asking);
}

} // namespace

QCoro::Task<DocumentQuestions::DiskAnswer> DocumentQuestions::askAboutChangeOnDisk(QString title)
{
    QCoro::Task<int> asking = askWarning(
        window(), tr("„%1“ wurde außerhalb von Ravelsund geändert").arg(title),
        tr("Seit dem Öffnen hat ein anderes Programm die Datei geändert. Neu laden verwirft deine "
           "Änderungen; Überschreiben ersetzt die andere Fassung."),
        AlertRequest::Button{tr("Neu laden"), AlertRequest::Role::destructive},
        AlertRequest::Button{tr("Überschreiben"), AlertRequest::Role::destructive});
    const int answer = co_await std::move(asking);
    co_return answer == 0 ? DiskAnswer::reload : answer == 1 ? DiskAnswer::overwrite : DiskAnswer::cancel;
}

QCoro::Task<DocumentQuestions::GoneAnswer> DocumentQuestions::askAboutDeletionOnDisk(QString title)
{
    QCoro::Task<int> asking = askWarning(
        window(), tr("„%1“ gibt es nicht mehr").arg(title),
        tr("Ein anderes Programm hat die Datei gelöscht oder umbenannt. Neu sichern legt sie mit deinen "
           "Änderungen wieder an; Verwerfen gibt deine Änderungen auf."),
        AlertRequest::Button{tr("Neu sichern")}, AlertRequest::Button{tr("Verwerfen"), AlertRequest::Role::destructive});
    const int answer = co_await std::move(asking);
    co_return answer == 0 ? GoneAnswer::recreate : answer == 1 ? GoneAnswer::discard : GoneAnswer::cancel;
}

} // namespace Ravelsund
