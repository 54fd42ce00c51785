/*
 * Shows an alert as a non-blocking message box and turns its signals into an awaitable button
 * index. The request is translated into icon, texts and buttons first, then a promise is connected
 * to the box's end, and only then is the box opened. The coroutine stays suspended until the user
 * answers or the box is destroyed.
 */
#include "Platform/MessageBoxPresenter.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Ravelsund {

QCoro::Task<int> MessageBoxPresenter::present(QWidget *window, AlertRequest request)
{
    // The box can be deleted together with its parent window while the coroutine is suspended, so
    // it is held by a pointer that then becomes null.
    QPointer<QMessageBox> box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    switch (request.style) {
    case AlertRequest::Style::informational:
        box->setIcon(QMessageBox::Information);
        break;
    case AlertRequest::Style::warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case AlertRequest::Style::critical:
        box->setIcon(QMessageBox::Critical);
        break;
    }
    box->setText(request.title);
    box->setInformativeText(request.message);
    box->setTextFormat(Qt::PlainText);

    QList<QAbstractButton *> buttons;
    // Without this fallback the button list would be empty and the lookup of the default button
    // below would have no element to return.
    if (request.buttons.isEmpty())
        request.buttons.append({QStringLiteral("OK"), AlertRequest::Role::normal});
    for (const AlertRequest::Button &button : request.buttons) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (button.role == AlertRequest::Role::destructive)
            role = QMessageBox::DestructiveRole;
        else if (button.role == AlertRequest::Role::cancel)
            role = QMessageBox::RejectRole;
        // Kept in the request's order, since the box may arrange its buttons differently on
        // screen. The position in this list is the answer.
        buttons.append(box->addButton(button.text, role));
    }
    const int defaultIndex = request.defaultButton();
    box->setDefaultButton(qobject_cast<QPushButton *>(buttons[defaultIndex]));
    // A dialog that asks before something is destroyed: Escape cancels too.
    for (int i = 0; i < request.buttons.size(); ++i)
        if (request.buttons[i].role == AlertRequest::Role::cancel)
            box->setEscapeButton(buttons[i]);

    // The answer arrives when the box finishes, or as -1 when the box goes
    // away with its window before the user chose anything.
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    const QFuture<int> answer = promise->future();
    // Both signals below can call this for one box, and the first call wins. If the second of two
    // buttons is clicked, finished settles 1; the deletion on close then calls with -1, which is
    // ignored.
    auto settle = [promise](int index) {
        if (promise->future().isFinished())
            return;
        promise->addResult(index);
        promise->finish();
    };
    QObject::connect(box.data(), &QMessageBox::finished, box.data(),
                     [box, buttons, settle] { settle(box ? int(buttons.indexOf(box->clickedButton())) : -1); });
    QObject::connect(box.data(), &QObject::destroyed, [settle] { settle(-1); });
    box->open();
    co_return co_await answer;
}

} // namespace Ravelsund
