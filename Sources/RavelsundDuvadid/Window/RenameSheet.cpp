/*
 * Builds the rename dialog and judges the typed name on every keystroke. Each text change runs
 * refresh(), which derives the notes and the button state from problem(), extensionChanged() and
 * canRename(). rename() checks once more, marks the sheet as running and launches the coroutine
 * renameNow(), which waits for the project's rename and then either closes the sheet or makes it
 * usable again.
 */
#include "Window/RenameSheet.h"
#include "ProjectModel/ProjectFiles.h"

#include "Collections/CollectionWidgets.h"
#include "Foundation/TextBlanks.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "ProjectModel/ProjectFiles+Templates.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

QString lastComponent(const QString &path)
{
    // Without a slash lastIndexOf() is -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// What follows the last "." of the last component, unless that dot is the
// component's first character.
QString extensionOf(const QString &path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // "Foto.JPG" gives "jpg" and ".env" gives an empty string, as its dot is at 0. Lower case
    // keeps a rename from "a.MD" to "a.md" from counting as a new extension.
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

} // namespace

// The model is used through a raw pointer and must outlive the sheet. Whether the path is a folder
// is asked once, here.
RenameSheet::RenameSheet(SiteModel *model, QString path, QWidget *parent)
    : QDialog(parent), m_model(model), m_path(std::move(path)), m_isFolder(model->project()->isProjectFolder(m_path))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("renameSheet"));
    setWindowTitle(tr("Umbenennen"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(460, 300);

    QBoxLayout *outer = sheetColumn(this);
    outer->addWidget(title(tr("Umbenennen"), this));

    QBoxLayout *group = section(QString(), outer, this);
    QWidget *card = group->parentWidget();
    QFormLayout *fields = formIn(group);
    auto *old = new QLabel(m_path, card);
    old->setObjectName(QStringLiteral("oldPath"));
    // Plain text shows a path with markup characters literally.
    old->setTextFormat(Qt::PlainText);
    old->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    old->setFont(mono);
    fields->addRow(tr("Bisher"), old);
    m_name = new QLineEdit(card);
    m_name->setObjectName(QStringLiteral("name"));
    fields->addRow(tr("Neuer Name"), m_name);

    QBoxLayout *notes = section(QString(), outer, this);
    QWidget *notesCard = notes->parentWidget();
    m_problem = symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), SemanticColor::red, notesCard);
    m_problem->setObjectName(QStringLiteral("problem"));
    notes->addWidget(m_problem);
    m_extension = symbolLabel(QStringLiteral("exclamationmark.triangle"),
                              tr("Andere Endung: Die Datei wird anders verarbeitet (z. B. .md statt .astro)."),
                              SemanticColor::orange, notesCard);
    m_extension->setObjectName(QStringLiteral("extensionWarning"));
    notes->addWidget(m_extension);
    m_pageNote = symbolLabel(QStringLiteral("globe"), QString(), SemanticColor::secondaryText, notesCard);
    m_pageNote->setObjectName(QStringLiteral("pageNote"));
    notes->addWidget(m_pageNote);
    // Depends on the old path alone, so this note is fixed for the life of the sheet, unlike the
    // ones refresh() updates.
    if (m_path.startsWith(QLatin1String("src/content/"))) {
        QLabel *content = caption(tr("Bei Inhalten kann sich die Adresse ändern. Menüpunkte stellt die App dann auf die "
                                     "neue Adresse um, Links in anderen Seiten meldet sie."),
                                  notesCard, SemanticColor::secondaryText);
        content->setObjectName(QStringLiteral("contentNote"));
        notes->addWidget(content);
    }
    notes->addWidget(caption(tr("Danach meldet die App Dateien, die den alten Namen noch nennen (Importe)."), notesCard,
                             SemanticColor::secondaryText));
    outer->addStretch(1);

    QPushButton *cancel = nullptr;
    std::tie(cancel, m_rename) = sheetButtons(tr("Umbenennen"), QStringLiteral("rename"), outer, this);

    // Set before textChanged is connected, so the first check is the explicit refresh() below.
    // That call needs the note widgets and m_rename, which have no initial values in the class and
    // must exist by then.
    m_name->setText(lastComponent(m_path));
    connect(m_name, &QLineEdit::textChanged, this, &RenameSheet::refresh);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_rename, &QPushButton::clicked, this, &RenameSheet::rename);
    refresh();
    m_name->setFocus();
    // The name without its extension is what one usually changes.
    const qsizetype dot = m_isFolder ? -1 : m_name->text().lastIndexOf(u'.');
    // "index.astro" selects the first 5 characters, "index". A folder such as "v1.2" or a file
    // such as ".env" is selected whole.
    m_name->setSelection(0, dot > 0 ? dot : m_name->text().size());
}

QString RenameSheet::name() const
{
    return m_name->text();
}

void RenameSheet::setName(const QString &name)
{
    m_name->setText(name);
}

QString RenameSheet::newPath() const
{
    const qsizetype slash = m_path.lastIndexOf(u'/');
    // "src/pages/a.md" with the name "b.md" becomes "src/pages/b.md"; an item without a slash in
    // its path becomes just the name.
    return slash < 0 ? name() : m_path.left(slash) + u'/' + name();
}

std::optional<QString> RenameSheet::problem() const
{
    const QString trimmed = TextBlanks::trimBlanksAndTabs(name());
    // An empty or unchanged name is no problem to report, yet canRename() refuses it separately.
    // So the button is disabled without a red note.
    if (trimmed.isEmpty() || newPath() == m_path)
        return std::nullopt;
    if (std::optional<QString> problem = ProjectFiles::problem(trimmed))
        return problem;
    const QString target = newPath();
    // A folder never goes into its own subtree.
    if (target.startsWith(m_path + u'/'))
        return tr("Ein Ordner kann nicht in sich selbst verschoben werden");
    // No file URL for the target means the name is free.
    if (!m_model->project()->projectFileURL(target))
        return std::nullopt;
    // On a file system that ignores case, looking up "README.md" can find the item "Readme.md"
    // itself. A pure change of case must therefore not count as a collision.
    if (ProjectFiles::differsOnlyInCase(target, m_path))
        return std::nullopt;
    return tr("Gibt es schon");
}

bool RenameSheet::extensionChanged() const
{
    if (m_isFolder)
        return false;
    // Blanks around the typed name do not count: the rename trims them.
    return extensionOf(m_path) != extensionOf(TextBlanks::trimBlanksAndTabs(name()));
}

// m_running blocks a second start while a rename is under way.
bool RenameSheet::canRename() const
{
    return !m_running && !TextBlanks::trimBlanksAndTabs(name()).isEmpty() && newPath() != m_path && !problem();
}

void RenameSheet::refresh()
{
    CollectionWidgets::setNote(m_problem, problem());
    // An empty field would otherwise look like a lost extension: "a.md" against "" differs.
    m_extension->setVisible(extensionChanged() && !name().isEmpty());
    std::optional<QString> note = ProjectFiles::pageNote(newPath());
    // If the new path has no page note, the one for the current path is shown.
    if (!note)
        note = ProjectFiles::pageNote(m_path);
    CollectionWidgets::setNote(m_pageNote, note);
    m_rename->setEnabled(canRename());
}

void RenameSheet::rename()
{
    if (!canRename())
        return;
    // Set before refresh(), so canRename() is false and the button goes grey before the coroutine
    // starts.
    m_running = true;
    refresh();
    m_model->project()->launch(renameNow());
}

QCoro::Task<> RenameSheet::renameNow()
{
    // The sheet can be destroyed while the rename is awaited. After the co_await no member may be
    // touched until `self` has been checked.
    const QPointer<RenameSheet> self(this);
    QCoro::Task<bool> renaming = m_model->project()->renameProjectItem(m_path, name());
    const bool renamed = co_await std::move(renaming);
    if (!self)
        co_return;
    // Cleared before refresh(), which would otherwise leave the button disabled after a failed
    // rename.
    m_running = false;
    if (renamed)
        accept();
    else
        refresh();
}

} // namespace Ravelsund
