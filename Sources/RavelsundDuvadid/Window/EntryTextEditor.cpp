/*
 * Puts the body editor of the selected entry together with its format bar, trash notice, warnings
 * and media strip, and keeps them in step with the model. Model signals lead to refresh, which
 * decides what is editable and visible and then passes on to refreshMediaControls; settings
 * changes reach the strip and the menu directly. Media from the strip, the library sheet, the file
 * chooser or a drop all end in insertMedia. The routes that take time remember the entry they
 * began with and insert nothing if another one is selected by then.
 */
#include "Window/EntryTextEditor.h"
#include "Model/Media/MediaItem.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Editors/EditorController.h"
#include "Editors/FormatButton.h"
#include "Editors/FormatPanel.h"
#include "Editors/MarkdownEditor.h"
#include "Editors/FileDropTextView.h"
#include "Media/MediaImport.h"
#include "Media/MediaLibrary.h"
#include "Media/MediaLibraryView.h"
#include "Media/MediaStrip.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Model/Document/DraftValidation.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsNotifier.h"
#include "Window/BodyWarnings.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// A widget that fills itself with one colour (the notice's yellow, the bar's
// background).
class TintedStrip : public QWidget
{
public:
    TintedStrip(SemanticColor color, qreal opacity, QWidget *parent)
        : QWidget(parent), m_color(color), m_opacity(opacity)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so the strip follows a palette change without
        // being told.
        QColor fill = SemanticColors::color(m_color, palette());
        fill.setAlphaF(m_opacity);
        painter.fillRect(rect(), fill);
    }

private:
    SemanticColor m_color;
    qreal m_opacity;
};

// The rounded plate the format buttons sit on.
class Plate : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(SemanticColors::color(SemanticColor::separator, palette()));
        painter.setBrush(SemanticColors::color(SemanticColor::cardBackground, palette()));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A radius of half the height makes the ends full semicircles: a plate 37 pixels high has
        // a box of 36 and a radius of 18.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

// Builds the column from top to bottom and connects the signals afterwards. The refresh calls at
// the end are needed because the signals report only later changes, not the state the model is
// already in.
EntryTextEditor::EntryTextEditor(SiteModel *model, EditorController *controller, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("entryTextEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The trash notice.
    m_trashNotice = new TintedStrip(SemanticColor::yellow, 0.15, this);
    m_trashNotice->setObjectName(QStringLiteral("trashNotice"));
    auto *notice = new QHBoxLayout(m_trashNotice);
    notice->setContentsMargins(10, 10, 10, 10);
    notice->setSpacing(6);
    auto *trashIcon = new QLabel(m_trashNotice);
    trashIcon->setPixmap(SymbolIcon::icon(QStringLiteral("trash"), palette().color(QPalette::WindowText)).pixmap(14, 14));
    trashIcon->setProperty(SymbolIcon::symbolProperty, QStringLiteral("trash"));
    const QString noticeText = tr("Im Papierkorb: online nicht sichtbar. Wiederherstellen oder endgültig löschen.");
    auto *noticeLabel = new QLabel(noticeText, m_trashNotice);
    noticeLabel->setWordWrap(true);
    QFont callout = noticeLabel->font();
    callout.setPixelSize(12);
    noticeLabel->setFont(callout);
    notice->addWidget(trashIcon, 0, Qt::AlignTop);
    notice->addWidget(noticeLabel, 1);
    m_trashNotice->setAccessibleName(noticeText);
    layout->addWidget(m_trashNotice);

    // The format bar: the buttons on a plate, centred in the width.
    m_formatBar = new QWidget(this);
    m_formatBar->setObjectName(QStringLiteral("formatBar"));
    m_formatBar->setAccessibleName(tr("Formatleiste"));
    auto *barRow = new QHBoxLayout(m_formatBar);
    barRow->setContentsMargins(0, 6, 0, 6);
    auto *plate = new Plate(m_formatBar);
    auto *buttons = new QHBoxLayout(plate);
    buttons->setContentsMargins(12, 6, 12, 6);
    buttons->setSpacing(4);
    m_formatButton = new FormatButton(controller, plate);
    m_formatButton->setAccessibleDescription(tr("Zeigt die Formatbefehle für den Text"));
    m_formatButton->setIconSize(QSize(18, 18));
    buttons->addWidget(m_formatButton);
    auto barButton = [plate](const QString &symbol, const QString &label, const QString &tip) {
        auto *button = new QToolButton(plate);
        button->setIcon(SymbolIcon::icon(symbol, button));
        button->setIconSize(QSize(18, 18));
        button->setAutoRaise(true);
        button->setAccessibleName(label);
        button->setText(label);
        button->setToolTip(tip);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return button;
    };
    m_libraryButton = barButton(QStringLiteral("photo.stack"), tr("Aus den Medien einfügen …"),
                                tr("Eine Datei aus src/ oder public/ der Website an der Cursorposition einbinden"));
    m_libraryButton->setObjectName(QStringLiteral("insertFromLibrary"));
    m_fileButton = barButton(QStringLiteral("paperclip"), tr("Bild oder Datei einfügen …"),
                             tr("Bild oder Datei in die Website kopieren (neben den Eintrag, oder wohin media.importTo "
                                "in .ravelsund.json zeigt) und an der Cursorposition verweisen; geht auch per Ziehen "
                                "auf den Text"));
    m_fileButton->setObjectName(QStringLiteral("insertFile"));
    m_mediaMenu = barButton(QStringLiteral("photo.on.rectangle"), tr("Medien"),
                            tr("Medienleiste unter dem Text ein- oder ausblenden"));
    m_mediaMenu->setObjectName(QStringLiteral("mediaMenu"));
    m_mediaMenu->setPopupMode(QToolButton::InstantPopup);
    // An instant-popup button normally draws a small arrow; hiding it keeps this button the same
    // size and look as its neighbours.
    m_mediaMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *mediaMenu = new QMenu(m_mediaMenu);
    // The order of the two actions matters: refreshMediaControls fetches them from the menu by
    // position, 0 for the strip and 1 for the unused files.
    QAction *showStripAction = mediaMenu->addAction(tr("Medienleiste zeigen"));
    showStripAction->setObjectName(QStringLiteral("showMediaStrip"));
    showStripAction->setCheckable(true);
    QAction *showUnusedAction = mediaMenu->addAction(tr("Nicht verwendete zeigen"));
    showUnusedAction->setObjectName(QStringLiteral("showUnusedMedia"));
    showUnusedAction->setCheckable(true);
    m_mediaMenu->setMenu(mediaMenu);
    // The menu's texts follow the settings and the entry when it opens.
    connect(mediaMenu, &QMenu::aboutToShow, this, &EntryTextEditor::refreshMediaControls);
    connect(showStripAction, &QAction::toggled, this, [this](bool on) {
        // refreshMediaControls sets the check mark from the setting, which fires this signal as
        // well. Comparing with the stored value lets only a real switch by the user go on and
        // prevents a loop.
        if (on == AppSettings::showMediaStrip())
            return;
        AppSettings::setShowMediaStrip(on);
        showStrip(on);
        refreshMediaControls();
    });
    connect(showUnusedAction, &QAction::toggled, this, [this](bool on) {
        if (on == AppSettings::showUnusedMedia())
            return;
        AppSettings::setShowUnusedMedia(on);
        if (m_strip)
            m_strip->setShowUnused(on);
    });
    connect(m_libraryButton, &QToolButton::clicked, this, &EntryTextEditor::openLibraryPicker);
    connect(m_fileButton, &QToolButton::clicked, this, &EntryTextEditor::chooseFiles);
    buttons->addWidget(m_libraryButton);
    buttons->addWidget(m_fileButton);
    buttons->addWidget(m_mediaMenu);
    barRow->addStretch(1);
    barRow->addWidget(plate);
    barRow->addStretch(1);
    layout->addWidget(m_formatBar);

    m_editor = new MarkdownEditor(controller, this);
    m_editor->setObjectName(QStringLiteral("entryText"));
    m_editor->setAccessibleName(tr("Text des Eintrags"));
    m_editor->setMarkdown(true);
    m_editor->setCodeLanguage(std::nullopt);
    m_editor->bindText(
        m_model, &SiteModel::bodyChanged, [model] { return model->body(); },
        [model](const QString &text) { model->setBody(text); });
    layout->addWidget(m_editor, 1);

    m_bottom = new QWidget(this);
    auto *bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    m_warnings = new BodyWarnings(m_bottom);
    bottom->addWidget(m_warnings);
    layout->addWidget(m_bottom);
    showStrip(AppSettings::showMediaStrip());
    // A drop brings its own text position along, unlike the file chooser, which leaves the
    // position open until the import is done.
    m_editor->setDropHandler([this](const QStringList &files, qsizetype index) { importAndInsert(files, index); });

    // One loop can connect all of these because the signals share one member pointer type; a
    // signal with other parameters needs its own connect.
    for (auto signal : {&SiteModel::selectedEntryChanged, &SiteModel::sidebarSelectionChanged,
                        &SiteModel::loadedTextChanged, &SiteModel::projectConfigChanged, &SiteModel::routesChanged})
        connect(m_model, signal, this, &EntryTextEditor::refresh);
    connect(m_model->validation(), &DraftValidation::bodyMessagesChanged, this, &EntryTextEditor::refreshMessages);
    // The settings window (or another window) switches the media strip.
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, [this](const QString &key) {
        if (key == u"showMediaStrip") {
            showStrip(AppSettings::showMediaStrip());
            refreshMediaControls();
        } else if (key == u"showUnusedMedia") {
            if (m_strip)
                m_strip->setShowUnused(AppSettings::showUnusedMedia());
            refreshMediaControls();
        }
    });
    refresh();
    refreshMessages();
}

// An entry in the trash shows the notice and loses the format bar; a TOML entry shows neither. In
// both cases the text is read-only. The media controls have to come last, since they ask the
// editor whether it is editable.
void EntryTextEditor::refresh()
{
    const bool trash = m_model->isTrash();
    const bool toml = m_model->isTOMLEntry();
    m_editor->setEditable(!trash && !toml);
    m_editor->setMDX(m_model->isMDXEntry());
    m_editor->setSpellingLanguage(m_model->entryLanguage());
    m_trashNotice->setVisible(trash);
    m_formatBar->setVisible(!trash && !toml);
    refreshMediaControls();
}

// Brings buttons, drops and menu in line with the model and the settings. It also runs whenever
// the menu is about to open, so the count of unused files is taken from the text as it is then.
void EntryTextEditor::refreshMediaControls()
{
    const bool canImport = m_model->media()->canImportMedia();
    m_libraryButton->setEnabled(canImport);
    m_fileButton->setEnabled(canImport);
    // Files dropped on the text are imported only where media may go.
    m_editor->textView()->dropsEnabled = canImport && m_editor->isEditable();
    const bool stripOn = AppSettings::showMediaStrip();
    const QString symbol = stripOn ? QStringLiteral("photo.on.rectangle") : QStringLiteral("photo.on.rectangle.angled");
    m_mediaMenu->setIcon(SymbolIcon::icon(symbol, m_mediaMenu));
    const QList<QAction *> actions = m_mediaMenu->menu()->actions();
    QAction *showStripAction = actions.value(0);
    QAction *showUnusedAction = actions.value(1);
    showStripAction->setChecked(stripOn);
    int unused = 0;
    const QSet<QString> used = m_model->media()->usedMediaPaths();
    // Counts the entry's media whose path is not among the used ones: with five files, three of
    // them used, the menu text ends in "(2)". At zero the number is left out.
    for (const MediaItem &item : m_model->media()->entryMedia()) {
        if (!used.contains(item.path))
            ++unused;
    }
    showUnusedAction->setText(unused < 1 ? tr("Nicht verwendete zeigen") : tr("Nicht verwendete zeigen (%1)").arg(unused));
    showUnusedAction->setChecked(AppSettings::showUnusedMedia());
    // Unused files are shown within the strip, so this choice can be changed only while the strip
    // is on.
    showUnusedAction->setEnabled(stripOn);
}

// Creates or deletes the strip, and does nothing if it is already in the wanted state, so the menu
// and the settings notifier may both call it for one change.
void EntryTextEditor::showStrip(bool show)
{
    if (show && !m_strip) {
        m_strip = new MediaStrip(m_model, AppSettings::showUnusedMedia(),
                                 [this](const QString &reference) { insertMedia({reference}, caret()); }, m_bottom);
        m_bottom->layout()->addWidget(m_strip);
    } else if (!show && m_strip) {
        delete m_strip;
        // m_strip is a plain pointer that other methods test before use, so it must be cleared
        // together with the delete.
        m_strip = nullptr;
    }
}

QDialog *EntryTextEditor::librarySheet() const
{
    return m_librarySheet.data();
}

qsizetype EntryTextEditor::caret() const
{
    const FileDropTextView *view = m_editor->controller() ? m_editor->controller()->textView() : nullptr;
    // For a selection from 10 to 15 this gives 10, whichever way it was dragged.
    return view ? view->textCursor().selectionStart() : 0;
}

// All references are joined into one text and inserted with a single call, so three files give
// three lines under one command name. An empty list or an editor without a controller leaves the
// text alone.
void EntryTextEditor::insertMedia(const QStringList &references, qsizetype index)
{
    if (references.isEmpty() || !m_editor->controller())
        return;
    QStringList lines;
    for (const QString &reference : references)
        lines << MediaImport::markdown(reference);
    const QString name = references.size() == 1 ? tr("Bild einfügen") : tr("Dateien einfügen");
    m_editor->controller()->insertOnOwnLine(lines.join(u'\n'), index, name);
}

void EntryTextEditor::openLibraryPicker()
{
    // The guarded pointer is null again once a closed sheet has been deleted, so it serves as the
    // check that keeps a second sheet from opening.
    if (!m_model->media()->canImportMedia() || m_librarySheet)
        return;
    auto *sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("mediaPickSheet"));
    sheet->setWindowTitle(tr("Aus den Medien einfügen"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(620, 480);
    sheet->resize(760, 560);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *library = new MediaLibraryView(m_model, MediaLibraryView::Purpose::Pick,
                                         [this](const QString &path) { pickFromLibrary(path); }, sheet);
    layout->addWidget(library);
    connect(library, &MediaLibraryView::cancelled, sheet, &QDialog::reject);
    m_librarySheet = sheet;
    // open() returns at once and the selection may change while the sheet is up, so the entry is
    // noted here for pickFromLibrary to compare. Without a selected entry that comparison fails
    // and a pick inserts nothing.
    m_sheetEntry = m_model->selectedEntry().value_or(QString());
    sheet->open();
}

void EntryTextEditor::pickFromLibrary(const QString &path)
{
    // Accepting closes the sheet, but Qt deletes it only later from the event loop, so the library
    // view that is calling here stays alive until this method returns.
    if (m_librarySheet)
        m_librarySheet->accept();
    // Only into the entry the sheet was opened for.
    if (m_model->selectedEntry() != m_sheetEntry)
        return;
    // A path for which the model has no reference leaves the text unchanged.
    if (const std::optional<QString> reference = m_model->media()->mediaReference(path))
        insertMedia({*reference}, caret());
}

void EntryTextEditor::chooseFiles()
{
    if (!m_model->media()->canImportMedia())
        return;
    auto *dialog = new QFileDialog(window(), tr("Bild oder Datei einfügen"));
    dialog->setObjectName(QStringLiteral("mediaFileChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    // Each extension is listed in lower and upper case, for example "*.png" and "*.PNG", for file
    // dialogs that match names by letter case.
    for (const QString &extension : MediaLibrary::extensions().mid(0, 12))
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    dialog->setNameFilters({tr("Bilder und PDF (%1 *.pdf *.PDF)").arg(patterns.join(u' ')), tr("Alle Dateien (*)")});
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        // No index is passed, so the files land at the caret as it stands after the import, even
        // if the user moved it meanwhile.
        if (!files.isEmpty())
            importAndInsert(files, std::nullopt);
    });
    dialog->open();
}

void EntryTextEditor::importAndInsert(const QStringList &files, std::optional<qsizetype> index)
{
    if (!m_model->selectedEntry())
        return;
    // The entry is copied into the task now, before any waiting, because runImport later checks
    // that the same one is still selected.
    m_model->media()->launch(
        runImport(QPointer<EntryTextEditor>(this), m_model, *m_model->selectedEntry(), files, index));
}

// Static, with its arguments taken by value, so that nothing in the coroutine depends on the
// widget while the import runs. The guarded pointer becomes null if the editor is destroyed. The
// model is a plain pointer used after the wait and must therefore outlive the task.
QCoro::Task<> EntryTextEditor::runImport(QPointer<EntryTextEditor> self, SiteModel *model, QString entry,
                                         QStringList files, std::optional<qsizetype> index)
{
    const QStringList references = co_await model->media()->importMedia(files);
    // The references are seen from the entry they were made for: nothing is
    // inserted once another entry is shown.
    if (!self || references.isEmpty() || model->selectedEntry() != entry)
        co_return;
    // A drop keeps the index it was given before the import; the caret is asked only now and only
    // when no index came.
    self->insertMedia(references, index ? *index : self->caret());
}

void EntryTextEditor::refreshMessages()
{
    std::vector<BodyWarnings::Message> messages;
    for (const auto &note : m_model->validation()->bodyMessages())
        messages.push_back({note.text, note.isWarning});
    // The whole list is replaced each time, so an empty one clears messages that no longer apply.
    m_warnings->setMessages(std::move(messages));
}

} // namespace Ravelsund
