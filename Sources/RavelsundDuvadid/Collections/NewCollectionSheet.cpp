/*
 * Lets the user describe a new collection, shows the resulting configuration text while typing,
 * and runs the creation as a coroutine. Edits lead to refresh(), which derives the messages,
 * preview and button states from the input fields, m_running and m_result. create() sets m_running
 * and starts createCollection(), which ends in one of three ways: the sheet is accepted, a failure
 * is shown in the form, or showSnippet() swaps the form for code to paste. While m_running is set
 * the sheet can be neither cancelled nor started again.
 */
#include "Collections/NewCollectionSheet.h"
#include "Model/Scaffolding/NewCollectionResult.h"

#include "Platform/SymbolIcon.h"
#include "Collections/CodeArea.h"
#include "Collections/CollectionWidgets.h"
#include "Foundation/TextBlanks.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Ravelsund {

// The taken names are read once, here, so the name check compares against the state at opening.
// Both pages are built up front, and refresh() runs last because it touches widgets from all over
// the form.
NewCollectionSheet::NewCollectionSheet(SiteModel *model, QWidget *parent)
    : QDialog(parent), m_model(model), m_taken(model->scaffolding()->takenCollectionNames())
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("newCollectionSheet"));
    setWindowTitle(tr("Neue Collection"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(560);

    QBoxLayout *outer = sheetColumn(this);
    outer->addWidget(title(tr("Neue Collection"), this));
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // The form.
    auto *form = new QWidget(m_pages);
    m_form = form;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QBoxLayout *group = section(QString(), column, form);
    auto *fields = new QFormLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(8);
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // section() returns the card's layout; its parent widget is the card itself, which the
    // controls take as their parent.
    QWidget *card = group->parentWidget();
    m_name = new QLineEdit(card);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(tr("z. B. termine"));
    fields->addRow(tr("Name"), m_name);
    m_problem = caption(QString(), card, SemanticColor::red);
    m_problem->setObjectName(QStringLiteral("problem"));
    fields->addRow(QString(), m_problem);
    m_kind = new QComboBox(card);
    m_kind->setObjectName(QStringLiteral("kind"));
    // The enum value travels as item data, and plan() reads it back from there, so labels and
    // order can change without touching plan().
    m_kind->addItem(tr("Markdown (Text mit Feldern)"), int(CollectionScaffold::Kind::Markdown));
    m_kind->addItem(tr("JSON-Dateien (nur Felder)"), int(CollectionScaffold::Kind::Json));
    m_kind->addItem(tr("YAML-Dateien (nur Felder)"), int(CollectionScaffold::Kind::Yaml));
    fields->addRow(tr("Art"), m_kind);
    m_template = new QComboBox(card);
    m_template->setObjectName(QStringLiteral("template"));
    fields->addRow(tr("Felder"), m_template);
    m_firstTitle = new QLineEdit(card);
    m_firstTitle->setObjectName(QStringLiteral("firstTitle"));
    m_firstTitle->setPlaceholderText(tr("Titel"));
    fields->addRow(tr("Erster Eintrag"), m_firstTitle);
    group->addLayout(fields);

    m_configFile = caption(QString(), form, SemanticColor::secondaryText);
    m_configFile->setObjectName(QStringLiteral("configFile"));
    column->addWidget(m_configFile);
    m_preview = new CodeArea(130, form);
    m_preview->setObjectName(QStringLiteral("preview"));
    column->addWidget(m_preview);
    column->addWidget(caption(tr("Danach prüft astro sync die Datei; schlägt das fehl, wird sie zurückgesetzt. Seiten "
                                 "auf der Website entstehen erst mit einer Route in src/pages."),
                              form, SemanticColor::secondaryText));
    m_failure = caption(QString(), form, SemanticColor::red);
    m_failure->setObjectName(QStringLiteral("failure"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_failure->setFont(mono);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->hide();
    column->addWidget(m_failure);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_busy = new QWidget(form);
    auto *busyLayout = new QHBoxLayout(m_busy);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->setSpacing(6);
    auto *spinner = new QProgressBar(m_busy);
    // An empty range makes the bar run as a busy indicator, as the creation reports no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    busyLayout->addWidget(spinner);
    m_status = caption(QString(), m_busy, SemanticColor::secondaryText);
    m_status->setObjectName(QStringLiteral("status"));
    // The status sits in the button row, where a wrapping label would be squeezed into several
    // lines and change the row's height.
    m_status->setWordWrap(false);
    busyLayout->addWidget(m_status);
    m_busy->hide();
    buttons->addWidget(m_busy);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Abbrechen"), form);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    m_create = new QPushButton(tr("Anlegen"), form);
    m_create->setObjectName(QStringLiteral("create"));
    m_create->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    m_pages->addWidget(form);

    // The code to paste by hand.
    m_snippet = new QWidget(m_pages);
    m_snippet->setObjectName(QStringLiteral("snippet"));
    auto *snippetColumn = new QVBoxLayout(m_snippet);
    snippetColumn->setContentsMargins(0, 0, 0, 0);
    snippetColumn->setSpacing(12);
    auto *reasonBox = new QWidget(m_snippet);
    auto *reasonLayout = new QHBoxLayout(reasonBox);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->setSpacing(6);
    auto *warning = new QLabel(reasonBox);
    warning->setPixmap(SymbolIcon::icon(QStringLiteral("exclamationmark.triangle.fill"),
                                        SemanticColors::color(SemanticColor::orange, palette()))
                           .pixmap(14, 14));
    warning->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    reasonLayout->addWidget(warning, 0, Qt::AlignTop);
    m_reason = new QLabel(reasonBox);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setWordWrap(true);
    m_reason->setTextFormat(Qt::PlainText);
    colour(m_reason, SemanticColor::orange);
    reasonLayout->addWidget(m_reason, 1);
    snippetColumn->addWidget(reasonBox);
    m_snippetFile = caption(QString(), m_snippet);
    m_snippetFile->setObjectName(QStringLiteral("snippetFile"));
    snippetColumn->addWidget(m_snippetFile);
    m_code = new CodeArea(200, m_snippet);
    m_code->setObjectName(QStringLiteral("code"));
    snippetColumn->addWidget(m_code);
    auto *snippetButtons = new QHBoxLayout;
    snippetButtons->setSpacing(8);
    auto *copy = new QPushButton(tr("Kopieren"), m_snippet);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setAutoDefault(false);
    m_openFile = new QPushButton(tr("Datei öffnen"), m_snippet);
    m_openFile->setObjectName(QStringLiteral("openFile"));
    m_openFile->setAutoDefault(false);
    m_close = new QPushButton(tr("Schließen"), m_snippet);
    m_close->setObjectName(QStringLiteral("close"));
    snippetButtons->addWidget(copy);
    snippetButtons->addWidget(m_openFile);
    snippetButtons->addStretch(1);
    snippetButtons->addWidget(m_close);
    snippetColumn->addLayout(snippetButtons);
    snippetColumn->addStretch(1);
    m_pages->addWidget(m_snippet);

    // Filled before the signals are connected and before the first refresh(), because plan() reads
    // the current data of both pickers.
    fillTemplates();
    connect(m_name, &QLineEdit::textChanged, this, &NewCollectionSheet::refresh);
    connect(m_firstTitle, &QLineEdit::textChanged, this, &NewCollectionSheet::refresh);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &NewCollectionSheet::kindChanged);
    connect(m_template, &QComboBox::currentIndexChanged, this, &NewCollectionSheet::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewCollectionSheet::create);
    connect(copy, &QPushButton::clicked, this, [this] {
        // The result is looked up at the click, not when connecting: it does not exist until a
        // creation has ended.
        if (m_result)
            QApplication::clipboard()->setText(m_result->code);
    });
    connect(m_openFile, &QPushButton::clicked, this, [this] {
        // The file name and a guarded model pointer are copied to locals first. After accept() the
        // sheet may be on its way out, so nothing below it touches a member.
        const QString file = m_result ? m_result->file : QString();
        QPointer<SiteModel> model = m_model;
        accept();
        if (model)
            model->showProjectFile(file);
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // The status can change many times during a creation; only its label is updated, without
    // rebuilding the preview.
    connect(m_model, &SiteModel::statusChanged, this, [this] { m_status->setText(m_model->status()); });
    refresh();
}

CollectionScaffold::Plan NewCollectionSheet::plan() const
{
    CollectionScaffold::Plan plan;
    // The name goes in exactly as typed, so the name check, the preview and the creation see the
    // same text.
    plan.name = m_name->text();
    plan.kind = CollectionScaffold::Kind(m_kind->currentData().toInt());
    plan.templ = CollectionScaffold::Template(m_template->currentData().toInt());
    plan.mdx = m_model->scaffolding()->hasMDX();
    return plan;
}

QString NewCollectionSheet::previewText() const
{
    // With nothing typed yet, the copy of the plan gets "name" as a filler so the preview has
    // something to show. The real plan() keeps the empty name, and canCreate() judges the field
    // itself.
    CollectionScaffold::Plan shown = plan();
    if (shown.name.isEmpty())
        shown.name = QStringLiteral("name");
    return CollectionScaffold::duvadid(shown);
}

bool NewCollectionSheet::canCreate() const
{
    // The title must hold more than blanks and tabs: "  " keeps the button disabled, while " Fest
    // " passes and is handed on untrimmed.
    return !m_running && !CollectionScaffold::problem(m_name->text(), m_taken) &&
           !TextBlanks::trimBlanksAndTabs(m_firstTitle->text()).isEmpty();
}

void NewCollectionSheet::fillTemplates()
{
    using Template = CollectionScaffold::Template;
    // Remembered as data, not as an index, since the positions shift: the list template is at
    // index 2 for Markdown but at index 1 for JSON and YAML.
    const QVariant chosen = m_template->currentData();
    const bool markdown = CollectionScaffold::Kind(m_kind->currentData().toInt()) == CollectionScaffold::Kind::Markdown;
    // Clearing and refilling would otherwise fire refresh() while the picker is empty or half
    // filled.
    const QSignalBlocker quiet(m_template);
    m_template->clear();
    m_template->addItem(tr("Seiten: Titel, Beschreibung"), int(Template::Pages));
    if (markdown)
        m_template->addItem(tr("Beiträge: dazu Datum, Entwurf, Titelbild"), int(Template::Posts));
    m_template->addItem(tr("Liste: Name, Beschreibung"), int(Template::List));
    // Posts are Markdown only: without them the choice falls back to pages.
    const int index = chosen.isValid() ? m_template->findData(chosen) : 0;
    // Switching from Markdown with posts chosen to JSON makes findData return -1, hence index 0.
    // The very first call has no earlier choice and starts at 0 as well.
    m_template->setCurrentIndex(index < 0 ? 0 : index);
}

void NewCollectionSheet::kindChanged()
{
    // The templates come first because refresh() previews the chosen one. The explicit refresh()
    // is needed, as fillTemplates() keeps the picker's signal quiet.
    fillTemplates();
    refresh();
}

void NewCollectionSheet::refresh()
{
    const QString name = m_name->text();
    const std::optional<QString> problem = CollectionScaffold::problem(name, m_taken);
    m_problem->setText(problem.value_or(QString()));
    // An untouched, empty name field shows no complaint, although canCreate() still applies the
    // same check to it.
    m_problem->setVisible(!name.isEmpty() && problem.has_value());
    m_configFile->setText(tr("Wird in %1 eingetragen:").arg(m_model->scaffolding()->overviewConfigFile()));
    m_preview->setText(previewText());
    // A failure from the last attempt stays readable, even during a retry, until a new result
    // replaces it.
    m_failure->setVisible(m_result && m_result->kind == NewCollectionResult::Kind::Failed);
    if (m_result && m_result->kind == NewCollectionResult::Kind::Failed)
        m_failure->setText(m_result->message);
    m_busy->setVisible(m_running);
    m_status->setText(m_model->status());
    m_cancel->setEnabled(!m_running);
    m_create->setEnabled(canCreate());
}

void NewCollectionSheet::create()
{
    // Checked again because create() is public and can be called without the button; it also stops
    // a second run while one is under way.
    if (!canCreate())
        return;
    // Set before refresh(), which reads it to show the spinner and lock both buttons.
    m_running = true;
    refresh();
    // Plan and title are taken now, as values, so typing during the creation does not alter what
    // gets created.
    m_model->scaffolding()->launch(this, createCollection(this, m_model, plan(), m_firstTitle->text()));
}

// Static on purpose of lifetime: the coroutine can outlast the sheet, so it holds a guarded
// pointer instead of this, and its arguments by value in its own frame.
QCoro::Task<> NewCollectionSheet::createCollection(QPointer<NewCollectionSheet> sheet, SiteModel *model,
                                                   CollectionScaffold::Plan plan, QString firstTitle)
{
    const NewCollectionResult result = co_await model->scaffolding()->createCollection(plan, firstTitle);
    // The sheet may have been destroyed during the wait; from here on it is reached only after
    // this check.
    if (!sheet)
        co_return;
    sheet->m_running = false;
    if (result.kind == NewCollectionResult::Kind::Created) {
        sheet->accept();
        co_return;
    }
    // Stored before showSnippet() and refresh(), which both read it.
    sheet->m_result = result;
    if (result.kind == NewCollectionResult::Kind::Snippet)
        sheet->showSnippet();
    sheet->refresh();
}

void NewCollectionSheet::showSnippet()
{
    // Needs m_result to be set, with a reason, a file and the code.
    m_reason->setText(m_result->reason);
    m_snippetFile->setText(tr("Diesen Code bitte von Hand in %1 eintragen, danach astro sync:").arg(m_result->file));
    m_code->setText(m_result->code);
    // The button appears only if the project can resolve the file to a URL.
    m_openFile->setVisible(m_model->project()->projectFileURL(m_result->file).has_value());
    // The default moves along with the page, so that Enter closes the sheet instead of aiming at
    // the hidden create button.
    m_create->setDefault(false);
    m_close->setDefault(true);
    m_pages->setCurrentWidget(m_snippet);
    // The form does not come back: the sheet takes the snippet's height and
    // keeps it. The height is read from the laid-out page (the room left
    // over gathers below the buttons), as size hints guess wrapped texts
    // taller than they are.
    m_pages->removeWidget(m_form);
    // The form is taken out of the stack but not deleted, because refresh() goes on writing to its
    // labels and buttons.
    m_form->hide();
    // Positions are valid only after a layout pass. The outer layout goes first, since it gives
    // the page the width at which its texts wrap.
    layout()->invalidate();
    layout()->activate();
    m_snippet->layout()->activate();
    const int buttonsBottom = m_close->mapTo(this, QPoint(0, m_close->height())).y();
    // With the close button ending at y = 400 and the 20 px margin of sheetColumn(), the sheet
    // becomes 420 px high.
    setFixedHeight(buttonsBottom + layout()->contentsMargins().bottom());
    m_close->setFocus();
}

// Escape and the window's close button arrive here too, so disabling the cancel button alone would
// not hold the sheet open.
void NewCollectionSheet::reject()
{
    // The creation cannot be cut short: the sheet stays until it ends.
    if (m_running)
        return;
    QDialog::reject();
}

} // namespace Ravelsund
