/*
 * Collects what is needed to generate the pages of one collection: a layout, a field for each of
 * the layout's props and, if wanted, an overview page. The state lives in m_layout, m_mapping,
 * m_withIndex and m_indexTitle; the controls' handlers change it and then call refresh(), which
 * reads the layout's props once and passes them to the helpers, so that rows, warnings, preview
 * and buttons agree. Choosing a layout resets the mapping through preselect() before that refresh.
 * create() hands the same plan() that feeds the preview to a coroutine, which closes the sheet on
 * success or shows the failure.
 */
#include "Collections/NewRouteSheet.h"
#include "Collections/LayoutProps.h"

#include "Collections/CodeArea.h"
#include "Collections/CollectionWidgets.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Scaffolding/SiteScaffolding.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace Ravelsund {

// Signals are connected only after the widgets are filled, so the setup triggers no handler. The
// constructor ends in refresh() either way, directly or through chooseLayout(), which sets the
// visibility of the optional parts.
NewRouteSheet::NewRouteSheet(SiteModel *model, QString collection, QWidget *parent)
    : QDialog(parent), m_model(model), m_collection(std::move(collection))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("newRouteSheet"));
    setWindowTitle(tr("Seiten anlegen"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(600);
    // The suggested heading is the name with its first letter raised: "termine" becomes "Termine".
    m_indexTitle = m_collection.isEmpty() ? QString() : m_collection.left(1).toUpper() + m_collection.mid(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(12);
    outer->addWidget(title(tr("Seiten für „%1“ anlegen").arg(m_collection), this));
    outer->addWidget(caption(tr("Legt src/pages/%1/[...slug].astro an: eine Seite je Eintrag unter /%1/…/, mit dem Text "
                                "im gewählten Layout.")
                                 .arg(m_collection),
                             this, SemanticColor::secondaryText));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("form"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(260);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);

    QBoxLayout *layoutGroup = section(QString(), column, form);
    auto *layoutRow = new QHBoxLayout;
    auto *layoutLabel = new QLabel(tr("Layout"), layoutGroup->parentWidget());
    m_layoutPicker = new QComboBox(layoutGroup->parentWidget());
    m_layoutPicker->setObjectName(QStringLiteral("layout"));
    m_layoutPicker->setMinimumWidth(260);
    layoutRow->addWidget(layoutLabel);
    layoutRow->addStretch(1);
    layoutRow->addWidget(m_layoutPicker);
    layoutGroup->addLayout(layoutRow);

    m_slotWarning = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                tr("Dieses Layout hat kein <slot />: Der Text der Einträge erschiene nicht."),
                                SemanticColor::orange, form);
    m_slotWarning->setObjectName(QStringLiteral("slotWarning"));
    column->addWidget(m_slotWarning);
    m_collectionData = caption(QString(), form, SemanticColor::secondaryText);
    m_collectionData->setObjectName(QStringLiteral("collectionData"));
    column->addWidget(m_collectionData);

    m_propsSection = new QWidget(form);
    auto *propsColumn = new QVBoxLayout(m_propsSection);
    propsColumn->setContentsMargins(0, 0, 0, 0);
    propsColumn->setSpacing(4);
    // The cast relies on section() creating a QVBoxLayout behind the QBoxLayout it returns; a
    // different layout there would break it.
    m_propRows = static_cast<QVBoxLayout *>(section(tr("Was das Layout bekommt"), propsColumn, m_propsSection));
    column->addWidget(m_propsSection);

    m_indexSection = new QWidget(form);
    auto *indexColumn = new QVBoxLayout(m_indexSection);
    indexColumn->setContentsMargins(0, 0, 0, 0);
    indexColumn->setSpacing(4);
    QBoxLayout *indexGroup = section(tr("Übersicht"), indexColumn, m_indexSection);
    m_indexToggle = new QCheckBox(tr("Übersichtsseite /%1/ mit allen Einträgen").arg(m_collection),
                                  indexGroup->parentWidget());
    m_indexToggle->setObjectName(QStringLiteral("withIndex"));
    indexGroup->addWidget(m_indexToggle);
    m_indexBlocker = caption(QString(), indexGroup->parentWidget(), SemanticColor::secondaryText);
    m_indexBlocker->setObjectName(QStringLiteral("indexBlocker"));
    indexGroup->addWidget(m_indexBlocker);
    m_indexTitleField = new QLineEdit(m_indexTitle, indexGroup->parentWidget());
    m_indexTitleField->setObjectName(QStringLiteral("indexTitle"));
    m_indexTitleField->setPlaceholderText(tr("Überschrift"));
    indexGroup->addWidget(m_indexTitleField);
    column->addWidget(m_indexSection);
    column->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    // This is the scroll area, not the widget inside it; fitHeight() sets the height of the one
    // from the needs of the other.
    m_form = scroll;

    m_preview = new CodeArea(150, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    outer->addWidget(m_preview);
    m_missing = caption(QString(), this, SemanticColor::red);
    m_missing->setObjectName(QStringLiteral("missing"));
    outer->addWidget(m_missing);
    m_failureLabel = caption(QString(), this, SemanticColor::red);
    m_failureLabel->setObjectName(QStringLiteral("failure"));
    m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(m_failureLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    m_busy = spinner;
    buttons->addWidget(spinner);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    m_create = new QPushButton(tr("Anlegen"), this);
    m_create->setObjectName(QStringLiteral("create"));
    m_create->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    outer->addLayout(buttons);

    // The placeholder carries empty data, which stands for "no layout chosen". It also counts as
    // an item, so two items mean exactly one real layout.
    m_layoutPicker->addItem(tr("Bitte wählen"), QString());
    for (const QString &file : m_model->scaffolding()->layoutFiles())
        m_layoutPicker->addItem(file, file);

    connect(m_layoutPicker, &QComboBox::currentIndexChanged, this,
            [this] { chooseLayout(m_layoutPicker->currentData().toString()); });
    connect(m_indexToggle, &QCheckBox::toggled, this, [this](bool on) {
        m_withIndex = on;
        refresh();
    });
    connect(m_indexTitleField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_indexTitle = text;
        refresh();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewRouteSheet::create);

    // Only a starting size: the refresh that follows queues fitHeight(), which sets the height
    // from the content.
    resize(600, 680);

    // One layout only: it is chosen at once.
    if (m_layoutPicker->count() == 2)
        chooseLayout(m_layoutPicker->itemData(1).toString());
    else
        refresh();
}

void NewRouteSheet::chooseLayout(const QString &layout)
{
    // Choosing the current layout again must not go on, as preselect() would throw away the fields
    // picked by hand.
    if (layout == m_layout)
        return;
    m_layout = layout;
    {
        // When the layout is set from code, the picker has to follow without reporting the change
        // back here.
        const QSignalBlocker quiet(m_layoutPicker);
        m_layoutPicker->setCurrentIndex(std::max(0, m_layoutPicker->findData(layout)));
    }
    // Before refresh(), which shows and checks the mapping this fills in.
    preselect();
    refresh();
}

void NewRouteSheet::setField(const QString &prop, const QString &field)
{
    // An empty field name is stored as well and means "not assigned"; missing() and plan() treat
    // it like an absent entry.
    m_mapping.insert(prop, field);
    refresh();
}

std::vector<Field> NewRouteSheet::fields() const
{
    for (const CollectionSchema &schema : m_model->schemas()) {
        if (schema.name == m_collection)
            return schema.fields;
    }
    // A collection without a known schema simply has no fields, so the pickers offer nothing but
    // the dash.
    return {};
}

std::optional<LayoutProps> NewRouteSheet::props() const
{
    // No layout gives no props. The helpers accept that: missing() is then empty and
    // indexBlocker() has no objection, so canCreate() must test the layout by itself.
    if (m_layout.isEmpty())
        return std::nullopt;
    return m_model->scaffolding()->layoutProps(m_layout);
}

QStringList NewRouteSheet::missing(const std::optional<LayoutProps> &props) const
{
    QStringList result;
    if (!props)
        return result;
    for (const QString &name : props->requiredNames()) {
        // Absent and empty entries both count. With title and date required and only title
        // assigned, the result is "date".
        if (m_mapping.value(name).isEmpty())
            result << name;
    }
    return result;
}

std::optional<QString> NewRouteSheet::indexBlocker(const std::optional<LayoutProps> &props) const
{
    if (!props)
        return std::nullopt;
    QStringList names = props->requiredNames();
    // A required title is no obstacle, as the sheet has its own heading field for the overview
    // page. Any other required prop is: title and date together block it and name "date", title
    // alone does not.
    names.removeAll(QStringLiteral("title"));
    if (names.isEmpty())
        return std::nullopt;
    return tr("Für eine Übersicht verlangt dieses Layout zu viel: %1.").arg(names.join(QStringLiteral(", ")));
}

bool NewRouteSheet::isImageField(const QString &name) const
{
    const std::optional<std::set<QString>> images = m_model->source(m_collection).imageFields;
    // If the image fields of the collection are not known, no field counts as an image.
    return images && images->count(name) > 0;
}

std::optional<QString> NewRouteSheet::warning(const LayoutProps::Prop &prop) const
{
    const QString chosen = m_mapping.value(prop.name);
    // Unassigned props get no warning here; a required one is reported through missing() instead.
    if (chosen.isEmpty())
        return std::nullopt;
    for (const Field &field : fields()) {
        if (field.name != chosen)
            continue;
        return LayoutProps::mismatch(prop, field, isImageField(field.name));
    }
    // The assigned name matches no field of the schema, so there is nothing to compare the prop
    // with.
    return std::nullopt;
}

std::vector<Field> NewRouteSheet::offeredFields(const LayoutProps::Prop &prop) const
{
    std::vector<Field> offered;
    for (const Field &field : fields()) {
        // The same test decides in unofferedNote(), so a field is either offered in the picker or
        // counted in the note, not both.
        if (LayoutProps::fits(prop, field, isImageField(field.name)))
            offered.push_back(field);
    }
    return offered;
}

std::optional<std::pair<QString, QString>> NewRouteSheet::unofferedNote(const LayoutProps::Prop &prop) const
{
    QStringList left;
    QString single;
    for (const Field &field : fields()) {
        const bool image = isImageField(field.name);
        if (!LayoutProps::fits(prop, field, image)) {
            left << field.name + QStringLiteral(" (") + LayoutProps::fieldTypeLabel(field, image) + u')';
            // Overwritten for each field that does not fit, but used only when there is exactly
            // one, in which case it describes that one.
            single =
                tr("das Feld „%1“ (%2) passt nicht dazu").arg(field.name, LayoutProps::fieldTypeLabel(field, image));
        }
    }
    // Without a known type there is no expectation to name, so the note is dropped even if fields
    // were left out.
    if (left.isEmpty() || !prop.type)
        return std::nullopt;
    // A type outside the known kinds is quoted from the layout's source; simplified() folds a type
    // written over several lines into one.
    const QString expected = prop.type->kind == LayoutProps::PropType::Kind::Other
                                 ? QStringLiteral("„") + prop.type->text.simplified() + QStringLiteral("“")
                                 : prop.type->label();
    const QString which = left.size() == 1 ? single : tr("%1 andere Felder passen nicht dazu").arg(left.size());
    // The first text is shown under the picker, the second is the list for its tooltip. Three
    // unfitting fields read as "3 andere Felder passen nicht dazu", with their names and types in
    // the tooltip.
    return std::pair{tr("Das Layout erwartet %1, %2.").arg(expected, which), left.join(QStringLiteral(", "))};
}

RouteScaffold::Plan NewRouteSheet::plan(const std::optional<LayoutProps> &props) const
{
    RouteScaffold::Plan plan;
    plan.collection = m_collection;
    plan.layout = m_layout;
    if (props) {
        // Walking the props rather than the mapping gives the layout's own order and leaves out
        // whatever is not assigned.
        for (const LayoutProps::Prop &prop : props->props) {
            const QString field = m_mapping.value(prop.name);
            if (!field.isEmpty())
                plan.mapping.emplace_back(prop.name, field);
        }
    }
    plan.fields = fields();
    // A blocker overrules the checkbox without clearing m_withIndex, so the wish counts again once
    // another layout allows it.
    plan.withIndex = m_withIndex && !indexBlocker(props);
    plan.indexTitle = m_indexTitle;
    return plan;
}

QString NewRouteSheet::previewText(const std::optional<LayoutProps> &props) const
{
    QStringList pieces;
    // Built from the files the current plan yields, each headed by its path as a comment line,
    // even while required props are still missing.
    for (const RouteScaffold::File &file : RouteScaffold::files(plan(props)))
        pieces << QStringLiteral("// ") + file.path + u'\n' + file.text;
    return pieces.join(u'\n');
}

bool NewRouteSheet::canCreate(const std::optional<LayoutProps> &props) const
{
    // A layout whose props could not be read does not prevent creation; one that was read and has
    // no slot does, because the entries' text would not appear.
    return !m_running && !m_layout.isEmpty() && missing(props).isEmpty() && (!props || props->hasSlot);
}

void NewRouteSheet::preselect()
{
    // The old entries belong to the props of the previous layout.
    m_mapping.clear();
    if (const std::optional<LayoutProps> read = props()) {
        // A field of the prop's own name, when it fits the prop.
        for (const LayoutProps::Prop &prop : read->props) {
            // The name alone is not enough. A prop "date" is assigned the field "date" only if
            // that field fits its type; otherwise it starts on the dash.
            const std::vector<Field> offered = offeredFields(prop);
            const bool named = std::any_of(offered.begin(), offered.end(),
                                           [&](const Field &field) { return field.name == prop.name; });
            m_mapping.insert(prop.name, named ? prop.name : QString());
        }
    }
}

// Works in two ways: for the props already on display it updates the rows in place, for others it
// builds new rows and then calls itself once to fill in markers and warnings. Updating in place
// keeps the picker the user is just working with.
void NewRouteSheet::rebuildProps(const std::optional<LayoutProps> &props)
{
    using namespace CollectionWidgets;
    const std::vector<LayoutProps::Prop> shown = props ? props->props : std::vector<LayoutProps::Prop>();
    QWidget *card = m_propRows->parentWidget();
    if (m_rowsFor && *m_rowsFor == shown) {
        // Same props: markers and warnings follow the mapping in place.
        const QStringList absent = missing(props);
        for (const LayoutProps::Prop &prop : shown) {
            // Rows are found by the object name given to them when they were built, so both places
            // must use the same "prop:" prefix.
            auto *row = card->findChild<QWidget *>(QStringLiteral("prop:") + prop.name);
            if (!row)
                continue;
            // Only a definite requirement changes colour, red while unassigned and orange once
            // assigned. The grey "Pflicht?" of an unknown one stays as it is.
            if (auto *marker = row->findChild<QLabel *>(QStringLiteral("marker")); marker && prop.required == true)
                colour(marker, absent.contains(prop.name) ? SemanticColor::red : SemanticColor::orange);
            auto *warningBox = row->findChild<QWidget *>(QStringLiteral("warning"));
            const std::optional<QString> text = warning(prop);
            if (warningBox) {
                warningBox->setVisible(text.has_value());
                if (auto *label = warningBox->findChild<QLabel *>(QStringLiteral("text")))
                    label->setText(text.value_or(QString()));
            }
            if (auto *picker = row->findChild<QComboBox *>(QStringLiteral("field"))) {
                // Without the blocker, moving the picker would call setField(), and that would
                // refresh again from within this refresh.
                const QSignalBlocker quiet(picker);
                picker->setCurrentIndex(std::max(0, picker->findData(m_mapping.value(prop.name))));
            }
        }
        return;
    }
    // Has to be set before the call at the end of this function: that call must find equal props
    // and take the in-place branch, or it would rebuild without end.
    m_rowsFor = shown;
    // The old rows go later: this may run inside one of their pickers' signals.
    while (QLayoutItem *item = m_propRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Detaching matters as much as deleting. Until the event loop deletes it, an old row
            // "prop:title" would still be a child of the card and could be found in place of the
            // new one of the same name.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() passes the layout item to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
    if (shown.empty()) {
        auto *none = new QLabel(tr("Keine Props erkannt."), card);
        none->setObjectName(QStringLiteral("noProps"));
        colour(none, SemanticColor::secondaryText);
        m_propRows->addWidget(none);
        return;
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    bool first = true;
    for (const LayoutProps::Prop &prop : shown) {
        // Separators go between rows only, so three props get two lines.
        if (!first)
            m_propRows->addWidget(rowSeparator(card));
        first = false;
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("prop:") + prop.name);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(2);
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        auto *name = new QLabel(prop.name, row);
        name->setFont(mono);
        line->addWidget(name);
        // The requirement has three states: unknown shows "Pflicht?", true shows "Pflicht", false
        // shows no marker.
        if (!prop.required) {
            QLabel *marker = caption(tr("Pflicht?"), row, SemanticColor::secondaryText);
            marker->setObjectName(QStringLiteral("marker"));
            marker->setWordWrap(false);
            marker->setToolTip(tr("Aus dem Layout nicht ablesbar, ob es diese Angabe braucht"));
            line->addWidget(marker);
        } else if (*prop.required) {
            QLabel *marker = caption(tr("Pflicht"), row, SemanticColor::orange);
            marker->setObjectName(QStringLiteral("marker"));
            marker->setWordWrap(false);
            line->addWidget(marker);
        }
        if (prop.type && prop.type->kind != LayoutProps::PropType::Kind::Other) {
            QLabel *type = caption(prop.type->label(), row, SemanticColor::secondaryText);
            type->setObjectName(QStringLiteral("type"));
            type->setWordWrap(false);
            line->addWidget(type);
        }
        line->addStretch(1);
        auto *picker = new QComboBox(row);
        picker->setObjectName(QStringLiteral("field"));
        picker->setMinimumWidth(200);
        // The dash sits at index 0 with empty data, which is why a failed lookup, -1, is raised to
        // 0 below.
        picker->addItem(QStringLiteral("–"), QString());
        for (const Field &field : offeredFields(prop))
            picker->addItem(field.name, field.name);
        // Set before connecting, so that showing the stored choice does not count as a new one.
        picker->setCurrentIndex(std::max(0, picker->findData(m_mapping.value(prop.name))));
        // The name is copied into the handler because prop refers to a loop element that is gone
        // by the time the signal comes; the field is read at that moment.
        connect(picker, &QComboBox::currentIndexChanged, this,
                [this, picker, name = prop.name] { setField(name, picker->currentData().toString()); });
        line->addWidget(picker);
        rowColumn->addLayout(line);
        if (const auto note = unofferedNote(prop)) {
            QLabel *unoffered = caption(note->first, row, SemanticColor::secondaryText);
            unoffered->setObjectName(QStringLiteral("unoffered"));
            unoffered->setWordWrap(true);
            unoffered->setToolTip(tr("Nicht zur Wahl: %1").arg(note->second));
            rowColumn->addWidget(unoffered);
        }
        QWidget *warningBox = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(),
                                          SemanticColor::orange, row, 11);
        // Names the box only; the label inside keeps the name "text", under which the in-place
        // pass fills it. That pass also decides whether the box shows.
        warningBox->setObjectName(QStringLiteral("warning"));
        rowColumn->addWidget(warningBox);
        m_propRows->addWidget(row);
    }
    // Markers and warnings for the current mapping.
    rebuildProps(props);
}

void NewRouteSheet::refresh()
{
    // Read once and passed on, so the parts below do not each read the layout again or judge
    // different props.
    const std::optional<LayoutProps> read = props();
    m_slotWarning->setVisible(read && !read->hasSlot);
    m_collectionData->setVisible(read && read->collectionData);
    if (read && read->collectionData)
        m_collectionData->setText(tr("Die Props sind die Felder der Collection „%1“ (CollectionEntry<'%1'>['data']).")
                                      .arg(*read->collectionData));
    // Without readable props there is nothing to assign and nothing to check the overview page
    // against, so both sections disappear.
    m_propsSection->setVisible(read.has_value());
    m_indexSection->setVisible(read.has_value());
    if (read)
        rebuildProps(read);
    const std::optional<QString> blocker = indexBlocker(read);
    m_indexToggle->setEnabled(!blocker);
    {
        // The toggled handler would call refresh() again from in here.
        const QSignalBlocker quiet(m_indexToggle);
        m_indexToggle->setChecked(m_withIndex);
    }
    m_indexBlocker->setVisible(blocker.has_value());
    m_indexBlocker->setText(blocker.value_or(QString()));
    // The heading is of use only if an overview page will really be made, which takes both the
    // tick and the absence of a blocker.
    m_indexTitleField->setVisible(m_withIndex && !blocker);
    m_preview->setVisible(!m_layout.isEmpty());
    if (!m_layout.isEmpty())
        m_preview->setText(previewText(read));
    const QStringList absent = missing(read);
    m_missing->setVisible(!absent.isEmpty());
    m_missing->setText(tr("Pflicht für das Layout, aber keinem Feld zugeordnet: %1. Die Seiten brächen beim Build ab. "
                          "Feld zuordnen oder ein anderes Layout wählen.")
                           .arg(absent.join(QStringLiteral(", "))));
    m_failureLabel->setVisible(m_failure.has_value());
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_busy->setVisible(m_running);
    m_cancel->setEnabled(!m_running);
    // Judged from the same props as the messages above, so a disabled button goes with a visible
    // reason where a prop or the slot is missing.
    m_create->setEnabled(canCreate(read));
    // The sheet follows its content once the layout has caught up.
    QTimer::singleShot(0, this, &NewRouteSheet::fitHeight);
}

// Called through a zero timer after each refresh(), when rows have been shown or hidden; measuring
// inside refresh() would see the old layout. The timer is tied to the sheet and lapses with it.
void NewRouteSheet::fitHeight()
{
    // The form is as high as its rows (at least 260), within the window the
    // sheet belongs to; beyond that it scrolls.
    const auto heightAt = [](QLayout *layout, int width) {
        // Wrapping captions need more height the narrower they are, so the size hint is used only
        // for layouts that do not depend on the width.
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    };
    // Back to the base first: a height left from the previous run would be counted among the other
    // parts below, and the sheet could not shrink properly.
    m_form->setMinimumHeight(260);
    layout()->invalidate();
    // Everything except the form: margins, captions, preview, messages and buttons. What is
    // subtracted matches the share the form has in the total.
    const int others = heightAt(layout(), width()) - std::max(m_form->sizeHint().height(), 260);
    const int wanted = heightAt(m_form->widget()->layout(), m_form->viewport()->width());
    // 40 px are kept free on the screen and, below, against the parent's window; the smaller room
    // counts.
    int room = screen() ? screen()->availableGeometry().height() - 40 : 680;
    if (QWidget *host = parentWidget())
        room = std::min(room, host->window()->height() - 40);
    // With 860 px of room, 420 for the others and 500 wanted, the form gets 440 and scrolls. If
    // only 200 were left it would still get 260, and the sheet would exceed the room. The inner
    // max also keeps the upper bound from falling below the lower one, which std::clamp requires.
    const int formHeight = std::clamp(wanted, 260, std::max(260, room - others));
    m_form->setMinimumHeight(formHeight);
    resize(width(), others + formHeight);
}

void NewRouteSheet::create()
{
    // One reading serves both the check and the plan, so what was approved is what gets created.
    const std::optional<LayoutProps> read = props();
    if (!canCreate(read))
        return;
    // Set before refresh(), which then shows the spinner and disables both buttons, and before the
    // launch, so a second call ends at the check above.
    m_running = true;
    refresh();
    m_model->scaffolding()->launch(this, createRoute(this, m_model, plan(read)));
}

// Static, with a guarded sheet pointer and the plan by value, because the sheet may be destroyed
// while the creation is still waiting.
QCoro::Task<> NewRouteSheet::createRoute(QPointer<NewRouteSheet> sheet, SiteModel *model, RouteScaffold::Plan plan)
{
    const std::optional<QString> failure = co_await model->scaffolding()->createRoute(plan);
    if (!sheet)
        co_return;
    // Also clears the message of an earlier attempt, as an empty optional means success.
    sheet->m_failure = failure;
    sheet->m_running = false;
    if (!failure) {
        sheet->accept();
        co_return;
    }
    // Brings back the buttons and shows the failure; layout and mapping are untouched, so the user
    // can change them and try again.
    sheet->refresh();
}

void NewRouteSheet::reject()
{
    // Escape and closing the window end up here as well; the sheet stays open until the coroutine
    // has reset the flag.
    if (m_running)
        return;
    QDialog::reject();
}

} // namespace Ravelsund
