#include "Platform/MessageBoxPresenter.h"

#include "Support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::awaitTask;

namespace {

AlertRequest quitQuestion()
{
    return {AlertRequest::Style::critical,
            QStringLiteral("Nicht alles ließ sich sichern"),
            QStringLiteral("Blog: Kein Platz"),
            {{QStringLiteral("Nicht beenden")}, {QStringLiteral("Trotzdem beenden"), AlertRequest::Role::destructive}}};
}

QMessageBox *openBox(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        if (box->isVisible())
            return box;
    return nullptr;
}

} // namespace

TEST(MessageBoxPresenter, ShowsAWindowModalBoxAndAnswersTheClickedButton)
{
    QWidget window;
    window.show();
    MessageBoxPresenter presenter;
    QTimer::singleShot(50, &window, [&] {
        QMessageBox *box = openBox(&window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), QStringLiteral("Nicht alles ließ sich sichern"));
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Nicht beenden"));
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QStringLiteral("Trotzdem beenden"))
                button->click();
    });
    EXPECT_EQ(awaitTask(presenter.present(&window, quitQuestion())), 1);
}

TEST(MessageBoxPresenter, ABoxThatGoesAwayWithItsWindowAnswersDismissed)
{
    auto *window = new QWidget;
    window->show();
    MessageBoxPresenter presenter;
    QTimer::singleShot(50, [window] { delete window; });
    EXPECT_EQ(awaitTask(presenter.present(window, quitQuestion())), -1);
}
