// Shows the text editor the way the main window will, for screenshots:
//   EditorPreview markdown   a styled Markdown entry with a misspelt word and
//                            the format panel beside it
//   EditorPreview FILE       a project file, coloured by its extension
#include "Platform/SemanticColor.h"
#include "Editors/EditorController.h"
#include "Editors/FormatPanel.h"
#include "Editors/MarkdownEditor.h"
#include "SyntaxLanguage.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Ravelsund;

// Builds one plain window around a MarkdownEditor and runs the event loop until it closes. The
// argument picks the content: the word "markdown", also used when no argument is given, loads a
// built-in German sample and sets a FormatPanel beside the editor, both working on the same
// EditorController. Anything else is taken as a path, whose text is shown as code without the
// panel. A path that cannot be opened ends the program with 1 before the window is shown.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTranslator qtTranslator;
    // Qt's own texts appear in German whatever the system's locale; if the catalogue is not found,
    // the program goes on without it.
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("markdown");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Ravelsund"));
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    EditorController controller;
    auto *editor = new MarkdownEditor(&controller, &window);
    // The stretch of 1 gives the editor the spare width, while the side panel, added later without
    // a stretch, keeps its own.
    layout->addWidget(editor, 1);

    if (what == QLatin1String("markdown")) {
        editor->setText(QString::fromUtf8(
            "# Sommerfest im Hafen\n\n"
            "Am **Samstag** feiern wir mit *Musik*, Kuchen und einer Bootsfahrt. Die Anmeldung "
            "läuft über das [Formular](https://example.org/anmeldung) oder per `E-Mail`.\n\n"
            "## Programm\n\n"
            "- 14 Uhr: Begrüßung am Steg\n"
            "- 15 Uhr: Kinderprogramm mit Rechtschreibfeler\n"
            "- 18 Uhr: ~~Grillen~~ Picknick\n\n"
            "> Bitte bringt eigene Becher mit – wir wollen Müll vermeiden.\n\n"
            "```js\nconst start = new Date(\"2026-07-04T14:00\");\n```\n"));
        auto *side = new QFrame(&window);
        side->setAutoFillBackground(true);
        QPalette palette = side->palette();
        palette.setColor(QPalette::Window, SemanticColors::color(SemanticColor::sidebarBackground, palette));
        side->setPalette(palette);
        auto *sideLayout = new QVBoxLayout(side);
        sideLayout->setContentsMargins(0, 0, 0, 0);
        sideLayout->addWidget(new FormatPanel(&controller, side));
        sideLayout->addStretch();
        layout->addWidget(side);
    } else {
        QFile file(what);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("cannot read %s", qPrintable(what));
            return 1;
        }
        editor->setMarkdown(false);
        // The suffix is what follows the last dot, so "astro.config.mjs" is looked up as "mjs".
        editor->setCodeLanguage(syntaxLanguageForFileExtension(QFileInfo(what).suffix()));
        editor->setText(QString::fromUtf8(file.readAll()));
    }
    window.resize(900, 560);
    window.show();
    editor->setFocus();
    return app.exec();
}
