/*
 * Shows the site's selected file on one of two stacked pages: text with a header, an editor and an
 * optional SVG pane, or a preview for files the project reports as binary. refresh chooses the
 * page and sets up the editor by file extension; it runs when the selection, the site root or the
 * binary flag changes. The text itself stays in the model, which the editor is bound to and the
 * SVG pane follows. m_shownFile and m_svgShown record what was last set up, so a repeated refresh
 * leaves the split alone. claimController then points the shared controller at the page in front.
 */
#include "Window/ProjectFileEditor.h"
#include "ProjectModel/ProjectFiles.h"

#include "Media/MediaThumbnail.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Editors/EditorController.h"
#include "Editors/FormatButton.h"
#include "Editors/FormatPanel.h"
#include "Editors/MarkdownEditor.h"
#include "Foundation/Error.h"
#include "Foundation/SiteFiles.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "ProjectModel/GitIgnore.h"
#include "ProjectModel/ProjectFiles+Templates.h"
#include "SyntaxLanguage.h"
#include "Window/SVGDuvadid.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// Fills itself with the sidebar colour and then draws a one-pixel separator over the bottom edge.
// Colours are looked up on each paint, so they follow the palette.
class BarBackground : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SemanticColors::color(SemanticColor::sidebarBackground, palette()));
        painter.fillRect(QRect(0, height() - 1, width(), 1), SemanticColors::color(SemanticColor::separator, palette()));
    }
};

// Changes the text colour alone and keeps the rest of the label's palette. The colour is resolved
// once, at the call, and then stays as set.
void setSecondary(QLabel *label, SemanticColor color = SemanticColor::secondaryText)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(color, label->palette()));
    label->setPalette(palette);
}

QFont callout(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

} // namespace

ProjectFileEditor::ProjectFileEditor(SiteModel *model, EditorController *controller, QWidget *parent)
    : QWidget(parent), m_model(model), m_controller(controller)
{
    setObjectName(QStringLiteral("projectFileEditor"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // The text page: header over the split of text and picture.
    m_textPage = new QWidget(this);
    auto *textLayout = new QVBoxLayout(m_textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);

    m_header = new BarBackground(m_textPage);
    m_header->setObjectName(QStringLiteral("fileHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    m_path = new QLabel(m_header);
    m_path->setObjectName(QStringLiteral("filePath"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_path->setFont(mono);
    m_path->setTextFormat(Qt::PlainText);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSecondary(m_path);
    m_pageNote = new QLabel(m_header);
    m_pageNote->setObjectName(QStringLiteral("pageNote"));
    m_pageNote->setFont(callout(font()));
    m_pageNote->setTextFormat(Qt::PlainText);
    // With the Ignored policy a long note does not force the header wider; the label takes what
    // width is left and may cut the text. refreshHeader therefore puts the full note into the
    // tooltip too.
    m_pageNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setSecondary(m_pageNote);
    m_ignored = new QLabel(m_header);
    m_ignored->setObjectName(QStringLiteral("ignoredNote"));
    m_ignored->setFont(callout(font()));
    {
        const QColor orange = SemanticColors::color(SemanticColor::orange, palette());
        const QString text = tr("in .gitignore, wird nicht veröffentlicht");
        const QString icon = QStringLiteral("eye.slash");
        QPixmap picture = SymbolIcon::icon(icon, orange).pixmap(13, 13);
        m_ignored->setText(text);
        m_ignored->setProperty(SymbolIcon::symbolProperty, icon);
        m_ignored->setAccessibleName(text);
        setSecondary(m_ignored, SemanticColor::orange);
        auto *iconLabel = new QLabel(m_header);
        // refreshHeader finds the icon by this name, as no member points to it. Renaming it here
        // alone would leave the icon's visibility unmanaged.
        iconLabel->setObjectName(QStringLiteral("ignoredIcon"));
        iconLabel->setPixmap(picture);
        row->addWidget(m_path);
        row->addWidget(m_pageNote, 1);
        row->addWidget(iconLabel);
        row->addWidget(m_ignored);
    }
    // When the page note is hidden, this stretch takes the free width and keeps the format button
    // at the right edge.
    row->addStretch(1);
    m_formatButton = new FormatButton(controller, m_header);
    m_formatButton->setAccessibleDescription(tr("Zeigt die Formatbefehle für den Text"));
    row->addWidget(m_formatButton);
    textLayout->addWidget(m_header);

    m_split = new QSplitter(Qt::Horizontal, m_textPage);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_editor = new MarkdownEditor(controller, m_split);
    m_editor->setObjectName(QStringLiteral("fileText"));
    m_editor->setAccessibleName(tr("Text der Datei"));
    m_editor->setMinimumWidth(260);
    // The editor gets the model's change signal with a getter and a setter, so this class keeps no
    // copy of the text. The lambdas hold the bare model pointer, which has to stay valid as long
    // as they can be called.
    m_editor->bindText(
        m_model, &SiteModel::fileTextChanged, [model] { return model->fileText(); },
        [model](const QString &text) { model->setFileText(text); });
    m_svg = new SVGDuvadid(m_split);
    m_split->addWidget(m_editor);
    m_split->addWidget(m_svg);
    // Extra width goes to the text; the picture keeps its width when the window grows.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    textLayout->addWidget(m_split, 1);
    // The picture follows edits through the same signal as the editor. The flag keeps the text of
    // other kinds of file out of the SVG pane.
    connect(m_model, &SiteModel::fileTextChanged, this, [this] {
        if (m_svgShown)
            m_svg->setSource(m_model->fileText());
    });

    // The page of a file that is not text.
    m_binary = new QWidget(this);
    m_binary->setObjectName(QStringLiteral("binaryPreview"));
    auto *binaryLayout = new QVBoxLayout(m_binary);
    binaryLayout->setContentsMargins(16, 16, 16, 16);
    binaryLayout->setSpacing(14);
    binaryLayout->addStretch(1);
    m_thumbnail = new MediaThumbnail(QSize(420, 320), true, m_binary);
    m_thumbnail->setFixedSize(420, 320);
    binaryLayout->addWidget(m_thumbnail, 0, Qt::AlignHCenter);
    m_fileName = new QLabel(m_binary);
    m_fileName->setObjectName(QStringLiteral("binaryFileName"));
    m_fileName->setAlignment(Qt::AlignCenter);
    m_fileName->setTextFormat(Qt::PlainText);
    QFont headline = font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    m_fileName->setFont(headline);
    binaryLayout->addWidget(m_fileName);
    auto *note = new QLabel(tr("Keine Textdatei (oder größer als 2 MB): hier nur Vorschau."), m_binary);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    setSecondary(note);
    binaryLayout->addWidget(note);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *open = new QPushButton(tr("Öffnen"), m_binary);
    open->setObjectName(QStringLiteral("openFileButton"));
    open->setAccessibleDescription(tr("Öffnet die Datei mit ihrem Standardprogramm"));
    auto *reveal = new QPushButton(tr("Im Dateimanager zeigen"), m_binary);
    reveal->setObjectName(QStringLiteral("revealFileButton"));
    reveal->setAccessibleDescription(tr("Zeigt die Datei im Dateimanager"));
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(reveal);
    buttons->addStretch(1);
    binaryLayout->addLayout(buttons);
    binaryLayout->addStretch(1);
    // The location is worked out at the click, not stored by refresh, so it matches the selection
    // and root of that moment. An empty location makes the click do nothing; the button below
    // works the same way.
    connect(open, &QPushButton::clicked, this, [this] {
        const QString absolute = fileLocation(m_model->selectedFile().value_or(QString()));
        if (!absolute.isEmpty())
            Workspace::shared().openFile(absolute);
    });
    connect(reveal, &QPushButton::clicked, this, [this] {
        const QString absolute = fileLocation(m_model->selectedFile().value_or(QString()));
        if (!absolute.isEmpty())
            Workspace::shared().revealFiles({absolute});
    });

    m_stack->addWidget(m_textPage);
    m_stack->addWidget(m_binary);

    // These two signals have the same type, so one loop can connect them. The binary flag belongs
    // to the project object and is connected separately.
    for (auto signal : {&SiteModel::selectedFileChanged, &SiteModel::rootChanged})
        connect(m_model, signal, this, &ProjectFileEditor::refresh);
    connect(m_model->project(), &SiteProjectFiles::fileIsBinaryChanged, this, &ProjectFileEditor::refresh);
    refresh();
}

// Expects the extension without its dot, in either case: "MD" matches, ".md" does not.
bool ProjectFileEditor::isMarkdownExtension(const QString &extension)
{
    static const QStringList markdown{QStringLiteral("md"), QStringLiteral("mdx"), QStringLiteral("markdown"),
                                      QStringLiteral("mdoc")};
    return markdown.contains(extension.toLower());
}

QString ProjectFileEditor::extensionOf(const QString &path)
{
    // Takes what follows the last dot, in lower case: "notes.de.MDX" gives "mdx", and "README"
    // gives an empty string.
    return QFileInfo(path).suffix().toLower();
}

bool ProjectFileEditor::showsBinaryPreview() const
{
    return m_stack->currentWidget() == m_binary;
}

// Turns a site path into the file's location on disk. No path, no open site and an Error from
// writeTarget all end in an empty string, so callers have a single case to test.
QString ProjectFileEditor::fileLocation(const QString &path) const
{
    if (path.isEmpty() || !m_model->root())
        return {};
    try {
        return SiteFiles::writeTarget(*m_model->root(), path);
    } catch (const Error &) {
        return {};
    }
}

// Gives the controller the editor's text view while the text page is in front, and null on the
// preview page. It reads the stack's current page, so it must run after setCurrentWidget. The
// controller itself may be null.
void ProjectFileEditor::claimController()
{
    if (m_controller)
        m_controller->setTextView(m_stack->currentWidget() == m_textPage ? m_editor->textView() : nullptr);
}

void ProjectFileEditor::refresh()
{
    const QString path = m_model->selectedFile().value_or(QString());
    // The location is needed for the preview alone. A binary file whose location cannot be
    // resolved fails the next test and falls through to the text page.
    const QString absolute = m_model->project()->fileIsBinary() ? fileLocation(path) : QString();
    if (m_model->project()->fileIsBinary() && !absolute.isEmpty()) {
        refreshBinaryPreview(path, absolute);
        m_stack->setCurrentWidget(m_binary);
        // Recording the binary file here makes a return to the earlier file count as a change.
        // Going from an SVG to a photo and back thus resets the SVG pane and loads the picture
        // again.
        m_shownFile = path;
        // The controller comes from outside, so a hidden editor does not take it over.
        if (isVisible())
            claimController();
        return;
    }
    const QString extension = extensionOf(path);
    const bool markdown = isMarkdownExtension(extension);
    // The raw file: its front matter is data, and an MDX file's imports
    // and exports are code.
    m_editor->setFrontMatter(markdown);
    m_editor->setMDX(extension == QStringLiteral("mdx"));
    m_editor->setMarkdown(markdown);
    // Markdown gets no code language, since setMarkdown already covers it; other files get the one
    // found for their extension, such as "css".
    m_editor->setCodeLanguage(markdown ? std::nullopt : syntaxLanguageForFileExtension(extension));
    const bool svg = extension == QStringLiteral("svg");
    // Refreshing the same file again skips this block, so a split the user has dragged keeps its
    // sizes and the picture is not reset.
    if (path != m_shownFile || svg != m_svgShown) {
        m_svg->reset();
        m_svgShown = svg;
        m_svg->setVisible(svg);
        if (svg) {
            m_svg->setSource(m_model->fileText());
            // The split can still be narrow or not laid out yet, so at least 700 is assumed. A
            // width of 1200 gives 880 for the text and 320 for the picture; a width of 100 counts
            // as 700 and gives 380 and 320, which the splitter fits to its real width.
            const int total = qMax(m_split->width(), 700);
            m_split->setSizes({total - 320, 320});
        }
    }
    // Stored after the comparison above, which needs the previous file.
    m_shownFile = path;
    refreshHeader(path, markdown);
    m_stack->setCurrentWidget(m_textPage);
    if (isVisible())
        claimController();
}

void ProjectFileEditor::refreshHeader(const QString &path, bool markdown)
{
    m_path->setText(path);
    m_path->setAccessibleName(path);
    const std::optional<QString> note = ProjectFiles::pageNote(path);
    m_pageNote->setText(note.value_or(QString()));
    m_pageNote->setToolTip(note.value_or(QString()));
    // A file without a page note hides the label, and the empty text and tooltip leave nothing of
    // the previous file behind.
    m_pageNote->setVisible(bool(note));
    // The site's ".gitignore" is read every time: it may have changed.
    const bool ignored =
        m_model->root() && !path.isEmpty() && GitIgnore::fromSiteRoot(*m_model->root()).isIgnored(path, false);
    m_ignored->setVisible(ignored);
    // Text and icon are separate widgets, so both have to be switched or one would stay behind
    // alone.
    if (auto *icon = m_header->findChild<QLabel *>(QStringLiteral("ignoredIcon")))
        icon->setVisible(ignored);
    // The formatting commands are offered for Markdown files alone, by the same test that set up
    // the editor.
    m_formatButton->setVisible(markdown);
}

// Needs a resolved, non-empty location, which refresh has checked. The label is made from the site
// path and the image is read from disk: "public/img/karte.png" is shown as "karte.png".
void ProjectFileEditor::refreshBinaryPreview(const QString &path, const QString &absolute)
{
    m_fileName->setText(QFileInfo(path).fileName());
    m_thumbnail->setFile(absolute);
    // The accessible name carries the file name, so it has to be renewed with every new file.
    m_thumbnail->setAccessibleName(tr("Vorschau von %1").arg(QFileInfo(path).fileName()));
}

} // namespace Ravelsund
