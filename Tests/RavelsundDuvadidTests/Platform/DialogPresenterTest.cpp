/*
 * Drives the message box presenter through real Qt widgets: a timer armed beforehand acts as the
 * user while the test waits for present() to answer. The awaited value is the position of the
 * chosen button in the request's list, or -1 when the box vanishes unanswered. The timer must be
 * set before present() is awaited, because its callback runs while awaitTask waits.
 */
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
    // Button order matters: the tests expect list positions as answers, so the destructive button
    // here answers 1.
    return {AlertRequest::Style::critical,
            QStringLiteral("Nicht alles ließ sich sichern"),
            QStringLiteral("Blog: Kein Platz"),
            {{QStringLiteral("Nicht beenden")}, {QStringLiteral("Trotzdem beenden"), AlertRequest::Role::destructive}}};
}

// Searches the window's children, so it finds the box only if the presenter made it a child of
// that window. Hidden boxes are skipped, and nullptr means none is open.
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
    // The window is the timer's context, so the callback is dropped if the window goes first. A
    // failed ASSERT_NE leaves only this lambda, not the test.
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
    // The callback deletes the window, so the window lives on the heap and is no context object
    // here. The box is destroyed with it as its child.
    QTimer::singleShot(50, [window] { delete window; });
    EXPECT_EQ(awaitTask(presenter.present(window, quitQuestion())), -1);
}

// Where a button destroys something, neither Enter nor Escape presses it:
// both answer the cancel button. Without one, Enter presses the first.
TEST(MessageBoxPresenter, EnterAndEscapeNeverPressADestructiveButton)
{
    const AlertRequest purge{AlertRequest::Style::warning,
                             QStringLiteral("„a.md“ endgültig löschen?"),
                             QString(),
                             {{QStringLiteral("Endgültig löschen"), AlertRequest::Role::destructive},
                              {QStringLiteral("Abbrechen"), AlertRequest::Role::cancel}}};
    const AlertRequest harmless{AlertRequest::Style::informational,
                                QStringLiteral("Hinweis"),
                                QString(),
                                {{QStringLiteral("OK")}, {QStringLiteral("Später"), AlertRequest::Role::cancel}}};
    // In purge the destructive button stands first, yet Return answers 1, the cancel button. In
    // harmless Return answers 0, and Escape answers 1 in both.
    const struct
    {
        AlertRequest request;
        Qt::Key key;
        int answer;
    } cases[] = {{purge, Qt::Key_Return, 1}, {purge, Qt::Key_Escape, 1}, {harmless, Qt::Key_Return, 0},
                 {harmless, Qt::Key_Escape, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.buttons.first().text.toStdString() + " " + std::to_string(c.key));
        QWidget window;
        window.show();
        MessageBoxPresenter presenter;
        QTimer::singleShot(50, &window, [&] {
            QMessageBox *box = openBox(&window);
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, c.key);
        });
        EXPECT_EQ(awaitTask(presenter.present(&window, c.request)), c.answer);
    }
}
