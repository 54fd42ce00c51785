/*
 * Shows the selected entry's draft as one row per field of its collection's schema, or a
 * placeholder when no entry or schema is available. Changes of selection, schemas, sources or
 * loaded text go to rebuild, which makes new widgets only if the entry, the fields or the set of
 * sections differ from what was last built. Draft changes and validation messages go to refresh,
 * which updates the existing rows. Rows read and write the model's draft through the bindings made
 * here, so the form keeps no copy of the values.
 */
#include "Editors/FieldForm.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Editors/FieldRow.h"
#include "Editors/IssueList.h"
#include "Editors/MenuSection.h"
#include "Editors/NestedEditor.h"
#include "Model/SiteModel.h"
#include "Model/Lists/ReferenceFields.h"
#include "Model/Document/DraftValidation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

QWidget *note(const QString &symbol, const QString &text, QWidget *parent, bool callout = false)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The colour is resolved once, from the parent's palette at the time of building, and used for
    // both icon and text.
    const QColor secondary = SemanticColors::color(SemanticColor::secondaryText, parent->palette());
    auto *icon = new QLabel(box);
    icon->setPixmap(SymbolIcon::icon(symbol, secondary).pixmap(16, 16));
    icon->setProperty(SymbolIcon::symbolProperty, symbol);
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("noteText"));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary);
    label->setPalette(palette);
    // Captions are a step smaller than callouts.
    QFont small = label->font();
    // With a 10 point font, a callout gets 9.5 points and a caption 9.
    small.setPointSizeF(small.pointSizeF() * (callout ? 0.95 : 0.9));
    label->setFont(small);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return box;
}

} // namespace

FieldForm::FieldForm(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("fieldForm"));
    m_stack = new QStackedLayout(this);

    m_emptyState = new QWidget(this);
    auto *emptyLayout = new QVBoxLayout(m_emptyState);
    emptyLayout->addStretch(1);
    auto *emptyIcon = new QLabel(m_emptyState);
    const QColor secondary = SemanticColors::color(SemanticColor::secondaryText, palette());
    emptyIcon->setPixmap(SymbolIcon::icon(QStringLiteral("list.bullet.rectangle"), secondary).pixmap(40, 40));
    emptyIcon->setProperty(SymbolIcon::symbolProperty, QStringLiteral("list.bullet.rectangle"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto *emptyTitle = new QLabel(tr("Keine Felder"), m_emptyState);
    emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = emptyTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setWeight(QFont::DemiBold);
    emptyTitle->setFont(titleFont);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addSpacing(8);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addStretch(1);
    m_stack->addWidget(m_emptyState);

    m_scroll = new QScrollArea(this);
    // The page follows the viewport's width. With the horizontal bar switched off, its content has
    // to wrap or shrink to fit.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(m_scroll);

    if (m_model) {
        // The braced list needs one common pointer type, so a signal added here must have the same
        // signature as the others.
        for (auto signal : {&SiteModel::sidebarSelectionChanged, &SiteModel::selectedEntryChanged,
                            &SiteModel::schemasChanged, &SiteModel::sourcesChanged, &SiteModel::loadedTextChanged})
            connect(m_model, signal, this, &FieldForm::rebuild);
        // A draft change does not rebuild: replacing the rows on each edit would take away the
        // widget being typed in.
        connect(m_model, &SiteModel::draftChanged, this, &FieldForm::refresh);
        // The messages of the last validation, under their fields.
        const DraftValidation *validation = m_model->validation();
        // setMessages replaces both maps, so either signal passes on the current issues and
        // warnings together.
        const auto takeMessages = [this, validation] { setMessages(validation->issues(), validation->warnings()); };
        connect(validation, &DraftValidation::issuesChanged, this, takeMessages);
        connect(validation, &DraftValidation::warningsChanged, this, takeMessages);
        // Stored directly, since there are no rows to update yet; the rebuild below shows them if
        // it makes a form.
        m_issues = validation->issues();
        m_warnings = validation->warnings();
    }
    rebuild();
}

FieldForm::~FieldForm() = default;

// The functions capture the name and a guarded model pointer, not the form. If the model is
// destroyed first, reading gives no value and writing does nothing.
ValueBinding FieldForm::binding(const QString &name) const
{
    QPointer<SiteModel> model = m_model;
    return {[model, name]() -> std::optional<JSONValue> {
                if (!model)
                    return std::nullopt;
                const auto &draft = model->draft();
                const auto found = draft.find(name);
                // No value means that the draft lacks the key, which is different from a key that
                // holds a null.
                if (found == draft.end())
                    return std::nullopt;
                return found->second;
            },
            [model, name](std::optional<JSONValue> value) {
                if (!model)
                    return;
                // The draft is copied, changed in one field and written back whole. Writing no
                // value removes the key: from title and date, clearing date leaves title alone.
                JSONValue::Object draft = model->draft();
                if (value)
                    draft[name] = std::move(*value);
                else
                    draft.erase(name);
                // Validation follows every write, also one that stores the
                // value already there.
                model->setDraft(std::move(draft));
            }};
}

// Returns a copy of the selected collection's schema, or nothing if there is no model, no selected
// collection or no schema with that name.
std::optional<CollectionSchema> FieldForm::schema() const
{
    if (!m_model || !m_model->sidebarSelection())
        return std::nullopt;
    const auto collection = m_model->sidebarSelection()->selectedCollection();
    if (!collection)
        return std::nullopt;
    for (const CollectionSchema &schema : m_model->schemas())
        if (schema.name == *collection)
            return schema;
    return std::nullopt;
}

bool FieldForm::showsFields() const
{
    return m_stack->currentWidget() == m_scroll;
}

// The pointer is good until the next rebuild discards the rows; an unknown name gives null.
FieldRow *FieldForm::row(const QString &name) const
{
    for (FieldRow *row : m_rows)
        if (row->field().name == name)
            return row;
    return nullptr;
}

void FieldForm::setMessages(std::map<QString, QStringList> issues, std::map<QString, QStringList> warnings)
{
    m_issues = std::move(issues);
    m_warnings = std::move(warnings);
    refresh();
}

// Ends in one of three ways: the placeholder without a selected entry or schema, a plain refresh
// if what is built still fits, or a completely new page.
void FieldForm::rebuild()
{
    const std::optional<CollectionSchema> current = schema();
    const std::optional<QString> entry = m_model ? m_model->selectedEntry() : std::nullopt;
    if (!current || !entry) {
        m_stack->setCurrentWidget(m_emptyState);
        if (m_content) {
            // The row pointers go before the page that owns the rows, so the list does not keep
            // pointers to discarded widgets. takeWidget hands the page over without deleting it,
            // which leaves its disposal to this code.
            m_rows.clear();
            NestedEditor::discard(m_scroll->takeWidget());
            m_content = nullptr;
        }
        // Forgetting what was built makes the next selection build afresh, even if it is the same
        // entry.
        m_builtSchema.reset();
        m_builtEntry.reset();
        m_builtSections.clear();
        m_menuSection = nullptr;
        return;
    }
    // A schema was found, which implies a model, so m_model needs no further check below.
    const bool toml = m_model->isTOMLEntry();
    const bool customIDs = m_model->selectedHasCustomIDs();
    const bool showsMenu = !m_model->isDataEntry() && !m_model->isTrash();
    const bool imageFieldsByName = !m_model->references()->imageFields();
    // Four flags as digits, a fingerprint of which sections the page has. A TOML entry with a menu
    // section, no custom IDs and readable image fields gives 1010. A new optional section needs
    // its condition in here, or switching it would not rebuild the page.
    const QString sections = QStringLiteral("%1%2%3%4").arg(toml).arg(customIDs).arg(showsMenu).arg(imageFieldsByName);
    // Name and fields decide; any other difference between the schemas does not cause a rebuild.
    const bool sameSchema =
        m_builtSchema && m_builtSchema->name == current->name && m_builtSchema->fields == current->fields;
    // The draft is not part of the test, so newly loaded text for the same entry keeps its widgets
    // and is shown by refresh.
    if (m_content && sameSchema && m_builtEntry == entry && m_builtSections == sections) {
        refresh();
        return;
    }
    m_builtSchema = current;
    m_builtEntry = entry;
    m_builtSections = sections;
    m_menuSection = nullptr;
    m_rows.clear();
    NestedEditor::discard(m_scroll->takeWidget());

    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("fieldFormContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 12, 16, 16);
    m_contentLayout->setSpacing(16);

    m_tomlNote = note(QStringLiteral("lock"),
                      tr("TOML kann die App nur lesen. Ändern bitte in einem Texteditor; die Prüfung zeigt Fehler "
                         "weiterhin an."),
                      m_content, true);
    m_tomlNote->setObjectName(QStringLiteral("tomlNote"));
    m_tomlNote->setVisible(toml);
    m_contentLayout->addWidget(m_tomlNote);

    if (customIDs)
        m_contentLayout->addWidget(note(QStringLiteral("info.circle"),
                                        tr("Diese Collection bildet ihre IDs mit eigenem Code (generateId). Adresse, "
                                           "Menü und Verweise auf ihre Einträge kann die App deshalb nicht sicher "
                                           "bestimmen."),
                                        m_content));

    m_formErrors = new IssueList(false, m_content);
    m_formErrors->setObjectName(QStringLiteral("formErrors"));
    m_contentLayout->addWidget(m_formErrors);

    m_fieldSection = new QWidget(m_content);
    m_fieldSection->setObjectName(QStringLiteral("fieldSection"));
    m_fieldLayout = new QVBoxLayout(m_fieldSection);
    m_fieldLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldLayout->setSpacing(12);
    auto *header = new QLabel(tr("Felder"), m_fieldSection);
    header->setObjectName(QStringLiteral("sectionHeader"));
    QFont headerFont = header->font();
    headerFont.setWeight(QFont::DemiBold);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 0.9);
    header->setFont(headerFont);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, headerPalette));
    header->setPalette(headerPalette);
    m_fieldLayout->addWidget(header);
    // Top-level rows start at depth 0, with no enclosing list and no inherited reference target.
    FieldEnvironment environment;
    environment.model = m_model;
    for (const Field &field : current->fields) {
        auto *row = new FieldRow(field, binding(field.name), environment, m_fieldSection);
        m_fieldLayout->addWidget(row);
        m_rows.push_back(row);
    }
    // Disabling the container disables every field row at once. The note, the form errors and the
    // menu section lie outside it and are not affected.
    m_fieldSection->setEnabled(!toml);
    m_contentLayout->addWidget(m_fieldSection);

    if (showsMenu) {
        m_menuSection = new MenuSection(m_model, m_content);
        m_contentLayout->addWidget(m_menuSection);
    }
    if (imageFieldsByName) {
        auto *imageNote = new QLabel(
            tr("Bildfelder sind am Namen erkannt: content.config.ts ließ sich für diese Collection nicht lesen."),
            m_content);
        imageNote->setObjectName(QStringLiteral("imageFieldNote"));
        imageNote->setWordWrap(true);
        QFont small = imageNote->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        imageNote->setFont(small);
        QPalette palette = imageNote->palette();
        palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette));
        imageNote->setPalette(palette);
        m_contentLayout->addWidget(imageNote);
    }
    // Takes up the spare height, so a short form stays at the top instead of spreading its rows.
    m_contentLayout->addStretch(1);

    // Set once the page has its layout, as QScrollArea expects.
    m_scroll->setWidget(m_content);
    m_stack->setCurrentWidget(m_scroll);
    refresh();
}

void FieldForm::refresh()
{
    // There is no page while the placeholder shows. Messages that arrive then stay in the maps and
    // appear with the next page.
    if (!m_content)
        return;
    const auto messages = [](const std::map<QString, QStringList> &map, const QString &key) {
        const auto found = map.find(key);
        return found == map.end() ? QStringList() : found->second;
    };
    // Issues filed under the empty key belong to no single field and go to the list above the
    // rows.
    m_formErrors->setMessages(messages(m_issues, QString()));
    // A field without messages is handed empty lists instead of being skipped, so that messages
    // from an earlier validation can go away.
    for (FieldRow *row : m_rows)
        row->refresh(messages(m_issues, row->field().name), messages(m_warnings, row->field().name));
}

} // namespace Ravelsund
