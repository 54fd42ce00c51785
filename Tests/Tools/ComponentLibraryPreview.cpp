// The component library window over a library folder, for screenshots:
//   ComponentLibraryPreview LIBRARY [SCENE [PATH]]
// SCENE is one of
//   list [PATH]       the list with PATH (else the first component) selected
//   question PATH     the removal question for PATH
//   confirm PATH      the same answered with "In den Papierkorb", and what
//                     the window says then
#include "App/RavelsundDuvadidApp.h"
#include "Components/ComponentLibraryWindow.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QTimer>

using namespace Ravelsund;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RavelsundPreview"));
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 2) {
        qWarning("usage: ComponentLibraryPreview LIBRARY [SCENE [PATH]]");
        return 2;
    }
    QSettings().setValue(QStringLiteral("components.library"), QString::fromLocal8Bit(argv[1]));
    const QString scene = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("list");
    const QString path = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    ComponentLibraryWindow window;
    window.resize(960, 620);
    window.move(0, 0);
    if (!path.isEmpty())
        window.setSelection(path);
    window.show();
    if (scene == QLatin1String("question") || scene == QLatin1String("confirm"))
        QTimer::singleShot(500, &window, [&window] { window.removeAction()->trigger(); });
    if (scene == QLatin1String("confirm"))
        QTimer::singleShot(1200, &window, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                    for (QAbstractButton *button : box->buttons())
                        if (button->text() == QStringLiteral("In den Papierkorb"))
                            button->click();
        });
    // A dialog is pictured from the application itself, as the desktop
    // draws it (a virtual display without a window manager shows new windows
    // over the main window black).
    const QString shot = qEnvironmentVariable("SHOT_FILE");
    if (!shot.isEmpty())
        QTimer::singleShot(2500, &app, [shot, &window] {
            QPixmap picture = window.grab();
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && qobject_cast<QDialog *>(top)) {
                    QPainter painter(&picture);
                    painter.drawPixmap(top->geometry().topLeft() - window.geometry().topLeft(), top->grab());
                }
            picture.save(shot);
            QApplication::quit();
        });
    const int result = app.exec();
    QSettings().remove(QStringLiteral("components.library"));
    return result;
}
