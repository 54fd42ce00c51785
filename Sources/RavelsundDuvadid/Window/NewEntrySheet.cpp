/*
 * Asks for the title, short name, folder and menu place of a new entry in one collection and hands
 * the result to the model. The widgets themselves hold the input: each change runs refresh(),
 * which works out messages, target path and the create button from them again. The possible menu
 * places are read by a coroutine after the sheet is built, and their section stays hidden until
 * they arrive. create() checks once more, copies its values, closes the sheet and only then starts
 * the work.
 */
#include "Window/NewEntrySheet.h"
#include "Model/Menus/MenuPlace.h"
#include "ProjectModel/EntryTemplate.h"

#include "Collections/CollectionWidgets.h"
#include "Foundation/TextBlanks.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/SiteModel.h"
#include "Model/Scaffolding/SiteScaffolding.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <QVBoxLayout>

namespace Ravelsund {

// Accepts groups of small letters and digits joined by single hyphens, such as "projekte-2026". An
// empty text, "-a", "a--b" and "a/b" all fail, so folder levels have to be checked one at a time.
bool NewEntrySheet::isValidSlug(const QString &slug)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    return pattern.match(slug).hasMatch();
}

NewEntrySheet::NewEntrySheet(SiteModel *model, QString collection, QString initialFolder, QWidget *parent)
    : QDialog(parent), m_model(model), m_collection(std::move(collection)), m_folders(model->folders(m_collection))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("newEntrySheet"));
    setWindowTitle(tr("Neuer Eintrag"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(500);

    QBoxLayout *outer = sheetColumn(this);

    // Title and short name.
    QBoxLayout *names = section(tr("Neuer Eintrag in „%1“").arg(m_collection), outer, this);
    QWidget *namesCard = names->parentWidget();
    QFormLayout *nameFields = formIn(names);
    m_title = new QLineEdit(namesCard);
    m_title->setObjectName(QStringLiteral("title"));
    nameFields->addRow(tr("Titel"), m_title);
    m_slug = new QLineEdit(namesCard);
    m_slug->setObjectName(QStringLiteral("slug"));
    nameFields->addRow(tr("Kurzname (für die Adresse)"), m_slug);
    m_slugMessage = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), SemanticColor::red,
                                namesCard, 11);
    m_slugMessage->setObjectName(QStringLiteral("slugMessage"));
    names->addWidget(m_slugMessage);

    // The folder, where the collection reads subfolders.
    m_folderSection = new QWidget(this);
    m_folderSection->setObjectName(QStringLiteral("folderSection"));
    auto *folderColumn = new QVBoxLayout(m_folderSection);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    folderColumn->setSpacing(6);
    QBoxLayout *folders = section(tr("Ordner"), folderColumn, m_folderSection);
    QWidget *foldersCard = folders->parentWidget();
    QFormLayout *folderFields = formIn(folders);
    m_parent = new QComboBox(foldersCard);
    m_parent->setObjectName(QStringLiteral("parent"));
    // The first item carries an empty folder as its data and means the top level.
    // setParentFolder() falls back to it for a folder it does not find.
    m_parent->addItem(tr("oberster Ebene"), QString());
    for (const QString &folder : m_folders)
        m_parent->addItem(folder, folder);
    folderFields->addRow(tr("Liegt in"), m_parent);
    m_newFolder = new QLineEdit(foldersCard);
    m_newFolder->setObjectName(QStringLiteral("newFolder"));
    m_newFolder->setPlaceholderText(tr("optional, z. B. projekte-2026"));
    folderFields->addRow(tr("Neuer Unterordner"), m_newFolder);
    m_newFolderMessage =
        symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                    tr("Neue Ordner nur mit Kleinbuchstaben, Ziffern und Bindestrichen, Ebenen mit /"),
                    SemanticColor::red, foldersCard, 11);
    m_newFolderMessage->setObjectName(QStringLiteral("newFolderMessage"));
    folders->addWidget(m_newFolderMessage);
    m_folderFooter = caption(QString(), m_folderSection, SemanticColor::secondaryText);
    m_folderFooter->setObjectName(QStringLiteral("folderFooter"));
    m_folderFooter->setContentsMargins(8, 0, 8, 0);
    folderColumn->addWidget(m_folderFooter);
    outer->addWidget(m_folderSection);

    // The menu place.
    m_menuSection = new QWidget(this);
    m_menuSection->setObjectName(QStringLiteral("menuSection"));
    auto *menuColumn = new QVBoxLayout(m_menuSection);
    menuColumn->setContentsMargins(0, 0, 0, 0);
    menuColumn->setSpacing(6);
    QBoxLayout *menu = section(tr("Menü"), menuColumn, m_menuSection);
    QFormLayout *menuFields = formIn(menu);
    m_menu = new QComboBox(menu->parentWidget());
    m_menu->setObjectName(QStringLiteral("menu"));
    // Empty data again stands for no choice: create() then passes no menu place on.
    m_menu->addItem(tr("Nicht ins Menü"), QString());
    menuFields->addRow(tr("Ins Menü"), m_menu);
    QLabel *menuFooter = caption(tr("Als letzter Punkt mit Titel und Adresse; Text und Reihenfolge danach im Menü ändern."),
                                 m_menuSection, SemanticColor::secondaryText);
    menuFooter->setContentsMargins(8, 0, 8, 0);
    menuColumn->addWidget(menuFooter);
    outer->addWidget(m_menuSection);
    m_menuSection->hide();

    // Where it goes.
    auto *summary = new QVBoxLayout;
    summary->setContentsMargins(8, 0, 8, 0);
    summary->setSpacing(4);
    m_summary = caption(QString(), this, SemanticColor::secondaryText);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setTextFormat(Qt::RichText);
    summary->addWidget(m_summary);
    if (m_model->source(m_collection).isAssumed) {
        QLabel *assumed = caption(tr("Ablageort angenommen: In der content.config.ts war kein glob-Loader für diese "
                                     "Collection lesbar."),
                                  this, SemanticColor::orange);
        assumed->setObjectName(QStringLiteral("assumedNote"));
        summary->addWidget(assumed);
    }
    const bool ownFolder = m_model->scaffolding()->entryTemplate(m_collection).layout == EntryTemplate::Layout::Folder;
    summary->addWidget(caption(ownFolder ? tr("Eigener Ordner wie bei den vorhandenen Einträgen, damit Bilder daneben "
                                              "liegen können.")
                                         : tr("Eine Datei wie bei den vorhandenen Einträgen."),
                               this, SemanticColor::secondaryText));
    summary->addWidget(caption(tr("Neue Einträge starten als Entwurf (draft), falls die Collection das kennt. Fehlende "
                                  "Pflichtfelder zeigt das Formular danach an."),
                               this, SemanticColor::secondaryText));
    outer->addLayout(summary);
    outer->addStretch(1);

    QPushButton *cancel = nullptr;
    // Both buttons come back together. Only the create button is kept as a member, because
    // refresh() has to enable and disable it.
    std::tie(cancel, m_create) = sheetButtons(tr("Anlegen"), QStringLiteral("create"), outer, this);

    m_folderSection->setVisible(showsFolderSection());
    // Set before the signals are connected, so it causes no refresh of its own; the one at the end
    // of the setup covers it. A folder the collection does not list becomes the top level.
    setParentFolder(m_folders.contains(initialFolder) ? initialFolder : QString());

    // The short name follows the title until it is edited by hand. The refresh is still needed
    // afterwards: an unchanged short name emits no signal, but the title alone can decide whether
    // the entry may be created.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_slugEdited)
            m_slug->setText(EntryTemplate::slug(text));
        refresh();
    });
    // textEdited reports typing and not setText(), so a name derived from the title does not count
    // as edited. Once set the flag stays, even if the field is emptied again.
    connect(m_slug, &QLineEdit::textEdited, this, [this] { m_slugEdited = true; });
    connect(m_slug, &QLineEdit::textChanged, this, &NewEntrySheet::refresh);
    connect(m_parent, &QComboBox::currentIndexChanged, this, &NewEntrySheet::refresh);
    connect(m_newFolder, &QLineEdit::textChanged, this, &NewEntrySheet::refresh);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewEntrySheet::create);
    refresh();
    m_title->setFocus();
    m_model->menuLinks()->launch(loadMenuParents());
}

// Adds the menu places once they have been read. The sheet can be closed and deleted during that
// time, so it is watched through a QPointer and not touched if it is gone.
QCoro::Task<> NewEntrySheet::loadMenuParents()
{
    const QPointer<NewEntrySheet> self(this);
    QCoro::Task<std::vector<MenuPlace>> reading = m_model->menuLinks()->menuParents();
    std::vector<MenuPlace> places = co_await std::move(reading);
    if (!self)
        co_return;
    // Kept as a member because the combo box stores only the ids; create() finds the whole place
    // again through them.
    m_menuParents = std::move(places);
    for (const MenuPlace &place : m_menuParents)
        m_menu->addItem(place.trail, place.id());
    m_menuSection->setVisible(showsMenuSection());
    // The menu section may just have become visible, and the sheet needs the height for it.
    adjustSize();
    emit menuParentsLoaded();
}

QString NewEntrySheet::title() const
{
    return m_title->text();
}

void NewEntrySheet::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString NewEntrySheet::slug() const
{
    return m_slug->text();
}

// setText() does not emit textEdited, so the flag is set by hand here. Without it the next change
// of the title would overwrite this name.
void NewEntrySheet::editSlug(const QString &slug)
{
    m_slugEdited = true;
    m_slug->setText(slug);
}

QString NewEntrySheet::parentFolder() const
{
    return m_parent->currentData().toString();
}

void NewEntrySheet::setParentFolder(const QString &folder)
{
    const int index = m_parent->findData(folder);
    m_parent->setCurrentIndex(index < 0 ? 0 : index);
}

void NewEntrySheet::setNewFolder(const QString &folder)
{
    m_newFolder->setText(folder);
}

// Null and an unknown id both select "Nicht ins Menü". Until menuParentsLoaded is emitted every id
// is unknown, so a choice made earlier is lost.
void NewEntrySheet::setMenuID(const std::optional<QString> &id)
{
    const int index = id ? m_menu->findData(*id) : 0;
    m_menu->setCurrentIndex(index < 0 ? 0 : index);
}

// Joins the chosen folder and the new levels and drops empty levels on the way: "blog" with
// "a//b/" gives "blog/a/b". With neither given the result is empty, which means the top level.
QString NewEntrySheet::cleanFolder() const
{
    QStringList parts;
    if (!parentFolder().isEmpty())
        parts << parentFolder();
    const QString levels = m_newFolder->text().split(u'/', Qt::SkipEmptyParts).join(u'/');
    if (!levels.isEmpty())
        parts << levels;
    return parts.join(u'/');
}

// Compares with the folders read when the sheet was built. Typing the name of an existing
// subfolder therefore does not count as new.
bool NewEntrySheet::folderIsNew() const
{
    const QString folder = cleanFolder();
    return !folder.isEmpty() && !m_folders.contains(folder);
}

// An empty field has no levels and counts as valid, since a new folder is optional. The chosen
// parent is not checked, as it comes from the collection's own list.
bool NewEntrySheet::newFolderIsValid() const
{
    const QStringList levels = m_newFolder->text().split(u'/', Qt::SkipEmptyParts);
    return std::all_of(levels.cbegin(), levels.cend(), [](const QString &level) { return isValidSlug(level); });
}

// The template is given the current time along with the short name, so the path is worked out anew
// on each call and is not stored.
QString NewEntrySheet::path() const
{
    const QString name = m_model->scaffolding()->entryTemplate(m_collection).path(slug(), QDateTime::currentDateTime());
    const QString folder = cleanFolder();
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// An empty short name gives no message, so the sheet does not open with an error, although
// canCreate() refuses it. The form is checked before the question whether the name is taken.
std::optional<QString> NewEntrySheet::slugMessage() const
{
    if (!slug().isEmpty() && !isValidSlug(slug()))
        return tr("Nur Kleinbuchstaben, Ziffern und Bindestriche");
    if (!slug().isEmpty() && m_model->scaffolding()->slugInUse(slug(), m_collection))
        return tr("Diesen Kurznamen gibt es in „%1“ schon").arg(m_collection);
    return std::nullopt;
}

// Builds the path a sample entry would have inside a subfolder and asks whether the collection's
// source would match it. If not, an entry in a subfolder would not be read, so the section is not
// offered.
bool NewEntrySheet::showsFolderSection() const
{
    const QString probe =
        QStringLiteral("ordner/") + m_model->scaffolding()->entryTemplate(m_collection).path(QStringLiteral("probe"),
                                                                             QDateTime::currentDateTime());
    return m_model->source(m_collection).matches(probe);
}

// Needs both a menu to go into and a URL pattern for the collection. It is false until the places
// are loaded.
bool NewEntrySheet::showsMenuSection() const
{
    return !m_menuParents.empty() && m_model->scaffolding()->hasURLPattern(m_collection);
}

// Plain text with the path between backticks; refresh() builds the same statement as rich text for
// the label. An empty short name shows as "…" in place of the path.
QString NewEntrySheet::summary() const
{
    const QString base = m_model->source(m_collection).base;
    const QString shown = slug().isEmpty() ? QStringLiteral("…") : path();
    return tr("Wird angelegt als `%1`").arg(base + u'/' + shown);
}

// Stricter than the visible messages: a title made only of blanks or an empty short name also
// blocks the button, without any message saying so.
bool NewEntrySheet::canCreate() const
{
    return !TextBlanks::trimBlanksAndTabs(title()).isEmpty() && isValidSlug(slug()) && !m_model->scaffolding()->slugInUse(slug(), m_collection) &&
           newFolderIsValid();
}

void NewEntrySheet::refresh()
{
    CollectionWidgets::setNote(m_slugMessage, slugMessage());
    m_newFolderMessage->setVisible(!newFolderIsValid());
    m_folderFooter->setText(folderIsNew() ? tr("Der Ordner „%1“ wird neu angelegt.").arg(cleanFolder())
                                          : tr("Ordner gliedern die Einträge. Ob er in der Adresse der Seite "
                                               "auftaucht, hängt von der Website ab (bei einem Feld „slug“ meist "
                                               "nicht)."));
    // The path between the backticks shows as code.
    const QString base = m_model->source(m_collection).base;
    const QString shown = slug().isEmpty() ? QStringLiteral("…") : path();
    // The label shows rich text and the folder field accepts any characters, so the path is
    // escaped. Typed angle brackets would otherwise be read as markup.
    m_summary->setText(tr("Wird angelegt als %1")
                           .arg(QStringLiteral("<code>%1</code>").arg((base + u'/' + shown).toHtmlEscaped())));
    m_create->setEnabled(canCreate());
}

void NewEntrySheet::create()
{
    // Asked again at the moment of creation, because the short name may have been taken since the
    // last refresh.
    if (!canCreate())
        return;
    std::optional<MenuPlace> place;
    const QString chosen = m_menu->currentData().toString();
    // An id that matches none of the loaded places leaves the place empty, and the entry is
    // created without a menu item.
    if (!chosen.isEmpty())
        for (const MenuPlace &candidate : m_menuParents)
            if (candidate.id() == chosen)
                place = candidate;
    // Everything the model needs is copied before accept(). Closing may end the sheet's life, so
    // neither its fields nor its members are read after that.
    const QString collection = m_collection;
    const QString title = TextBlanks::trimBlanksAndTabs(this->title());
    const QString slug = this->slug();
    const QString path = this->path();
    SiteModel *model = m_model;
    // The sheet goes first; the model reports what it finds afterwards.
    accept();
    model->scaffolding()->launch(model->scaffolding()->createEntry(collection, title, slug, path, place));
}

} // namespace Ravelsund
