/*
 * Builds a window-modal dialog that creates a file or folder inside one fixed folder and previews
 * what the input will become. Kind and name are held by the widgets alone; file name, path,
 * problem and the state of "Anlegen" are computed from them whenever they are asked for. A change
 * to either input runs refresh, which rewrites the dependent labels and notes. Creation runs as a
 * coroutine launched on the project: m_running blocks a second start meanwhile, success closes the
 * sheet, and failure leaves it open with the input kept.
 */
#include "Window/NewFileSheet.h"
#include "ProjectModel/ProjectFiles.h"

#include "Collections/CollectionWidgets.h"
#include "Foundation/TextBlanks.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

NewFileSheet::NewFileSheet(SiteModel *model, QString folder, QWidget *parent)
    : QDialog(parent), m_model(model), m_folder(std::move(folder))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("newFileSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(460, 340);

    QBoxLayout *outer = sheetColumn(this);
    m_title = title(QString(), this);
    outer->addWidget(m_title);

    QBoxLayout *group = section(QString(), outer, this);
    QWidget *card = group->parentWidget();
    QFormLayout *fields = formIn(group);
    auto *folderValue = new QLabel(m_folder.isEmpty() ? tr("/ (Wurzel der Site)") : m_folder, card);
    folderValue->setObjectName(QStringLiteral("folder"));
    folderValue->setTextFormat(Qt::PlainText);
    fields->addRow(tr("Ordner"), folderValue);
    m_kind = new QComboBox(card);
    m_kind->setObjectName(QStringLiteral("kind"));
    // The template travels as an int in the item's data, where kind() and setKind() find it, so
    // neither the order nor the wording of the items matters to them.
    for (ProjectFiles::Template kind : ProjectFiles::allTemplates())
        m_kind->addItem(ProjectFiles::title(kind), int(kind));
    fields->addRow(tr("Art"), m_kind);
    m_name = new QLineEdit(card);
    m_name->setObjectName(QStringLiteral("name"));
    // The row gets a label of its own because refresh switches its text between "Ordnername" and
    // "Dateiname".
    m_nameLabel = new QLabel(card);
    fields->addRow(m_nameLabel, m_name);

    QBoxLayout *notes = section(QString(), outer, this);
    QWidget *notesCard = notes->parentWidget();
    m_pathRow = new QWidget(notesCard);
    m_pathRow->setObjectName(QStringLiteral("pathRow"));
    auto *pathLayout = new QHBoxLayout(m_pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    pathLayout->setSpacing(12);
    pathLayout->addWidget(new QLabel(tr("Pfad"), m_pathRow));
    m_path = new QLabel(m_pathRow);
    m_path->setObjectName(QStringLiteral("path"));
    m_path->setTextFormat(Qt::PlainText);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_path->setFont(mono);
    pathLayout->addWidget(m_path, 1);
    notes->addWidget(m_pathRow);
    // This label and the page note start without text; refresh passes each an optional text
    // through setNote.
    m_problem = symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), SemanticColor::red, notesCard);
    m_problem->setObjectName(QStringLiteral("problem"));
    notes->addWidget(m_problem);
    m_pageNote = symbolLabel(QStringLiteral("globe"), QString(), SemanticColor::secondaryText, notesCard);
    m_pageNote->setObjectName(QStringLiteral("pageNote"));
    notes->addWidget(m_pageNote);
    m_pageHint = caption(tr("Die Vorlage bindet layouts/Layout.astro ein; gibt es das nicht, meldet erst der Build den "
                            "Fehler."),
                         notesCard, SemanticColor::secondaryText);
    m_pageHint->setObjectName(QStringLiteral("pageHint"));
    notes->addWidget(m_pageHint);
    outer->addStretch(1);

    QPushButton *cancel = nullptr;
    std::tie(cancel, m_create) = sheetButtons(tr("Anlegen"), QStringLiteral("create"), outer, this);

    // Filling the combo box and choosing the kind both change its index, so they come before the
    // connections: an earlier refresh would reach member pointers that are not set yet. The
    // explicit refresh below then fills everything once.
    setKind(ProjectFiles::suggested(m_folder));
    connect(m_kind, &QComboBox::currentIndexChanged, this, &NewFileSheet::refresh);
    connect(m_name, &QLineEdit::textChanged, this, &NewFileSheet::refresh);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewFileSheet::create);
    refresh();
    m_name->setFocus();
}

ProjectFiles::Template NewFileSheet::kind() const
{
    return ProjectFiles::Template(m_kind->currentData().toInt());
}

void NewFileSheet::setKind(ProjectFiles::Template kind)
{
    // findData yields -1 for a kind that is not in the list, which leaves the box without a
    // selection.
    m_kind->setCurrentIndex(m_kind->findData(int(kind)));
}

QString NewFileSheet::name() const
{
    return m_name->text();
}

void NewFileSheet::setName(const QString &name)
{
    m_name->setText(name);
}

QString NewFileSheet::fileName() const
{
    return ProjectFiles::fileName(name(), kind());
}

QString NewFileSheet::path() const
{
    // An empty folder stands for the site's root, so no slash is put in front. Folder "src/pages"
    // with file name "karte.astro" gives "src/pages/karte.astro", while the root gives
    // "karte.astro".
    return m_folder.isEmpty() ? fileName() : m_folder + u'/' + fileName();
}

std::optional<QString> NewFileSheet::problem() const
{
    // A blank name is not reported, so an untouched sheet shows no error. canCreate therefore has
    // to test for blanks itself.
    if (TextBlanks::trimBlanksAndTabs(name()).isEmpty())
        return std::nullopt;
    // The name rules come first, so the existence lookup sees just paths whose file name passed
    // them.
    if (std::optional<QString> problem = ProjectFiles::problem(fileName()))
        return problem;
    if (!m_model->project()->projectFileURL(path()))
        return std::nullopt;
    return tr("Gibt es schon");
}

bool NewFileSheet::canCreate() const
{
    return !m_running && !TextBlanks::trimBlanksAndTabs(name()).isEmpty() && !problem();
}

// Writes to labels, notes and the button but never to the kind or name field, so it cannot trigger
// itself through their signals.
void NewFileSheet::refresh()
{
    const bool folder = kind() == ProjectFiles::Template::folder;
    const QString heading = folder ? tr("Neuer Ordner") : tr("Neue Datei");
    m_title->setText(heading);
    setWindowTitle(heading);
    m_nameLabel->setText(folder ? tr("Ordnername") : tr("Dateiname"));
    m_name->setPlaceholderText(folder ? tr("z. B. partials") : tr("z. B. karte (Endung wird ergänzt)"));
    m_pathRow->setVisible(!name().isEmpty());
    m_path->setText(path());
    const std::optional<QString> problem = this->problem();
    CollectionWidgets::setNote(m_problem, problem);
    // A problem takes the place of the page note, and a folder gets no page note at all.
    CollectionWidgets::setNote(m_pageNote, problem || folder ? std::nullopt : ProjectFiles::pageNote(path()));
    m_pageHint->setVisible(kind() == ProjectFiles::Template::astroPage);
    m_create->setEnabled(canCreate());
}

void NewFileSheet::create()
{
    // This method is public and can be reached without the button, so the button's disabled state
    // is not enough as a guard.
    if (!canCreate())
        return;
    // Set before the launch, so that refresh already finds canCreate() false and disables the
    // button.
    m_running = true;
    refresh();
    m_model->project()->launch(createNow());
}

QCoro::Task<> NewFileSheet::createNow()
{
    // The sheet may be destroyed while the coroutine waits. After the co_await no member may be
    // touched until this pointer has been checked.
    const QPointer<NewFileSheet> self(this);
    QCoro::Task<bool> creating = m_model->project()->createProjectFile(m_folder, name(), kind());
    const bool created = co_await std::move(creating);
    if (!self)
        co_return;
    // Cleared before refresh, which would otherwise keep "Anlegen" disabled after a failure and
    // prevent another try.
    m_running = false;
    if (created)
        accept();
    else
        refresh();
}

} // namespace Ravelsund
