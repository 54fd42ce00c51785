#include "Assistant/AgentInstallQuestion.h"

#include "Platform/DialogPresenter.h"
#include "Assistant/ACPAgent.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace Ravelsund::AgentInstallQuestion {

AlertRequest request()
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("AgentInstallQuestion", text); };
    AlertRequest alert;
    alert.style = AlertRequest::Style::informational;
    alert.title = tr("ACP-Agent installieren?");
    alert.message = tr("Claude über ACP braucht das npm-Paket %1 %2. Ravelsund installiert es einmal aus der "
                       "npm-Registry in seinen Datenordner; welche Pakete in welcher Fassung kommen, legt die "
                       "mitgelieferte Lockdatei fest. Ihre Installationsskripte laufen mit deinen Rechten.")
                        .arg(ACPAgent::packageName(), ACPAgent::version());
    alert.buttons = {AlertRequest::Button{tr("Installieren")},
                     AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    return alert;
}

ClaudeSession::InstallConsent consent(QWidget *window)
{
    return [window = QPointer<QWidget>(window)]() -> QCoro::Task<bool> {
        QCoro::Task<int> asking = DialogPresenter::shared().present(window, request());
        const int answer = co_await std::move(asking);
        co_return answer == 0;
    };
}

} // namespace Ravelsund::AgentInstallQuestion
