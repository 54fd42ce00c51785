/*
 * Shows the selected menu node as a column of field rows, or a placeholder when there is nothing
 * to edit. Signals from the model, its menu links and its validation lead to one refresh, which
 * reads the selection, makes or reuses the rows, hands out messages and then chooses the page.
 * Edits travel the other way: a row writes through its binding into the menu links. The rows are
 * tied to an entry and a depth and not to a single node, so moving between siblings keeps the
 * widgets.
 */
#include "Editors/NodeForm.h"

#include "Platform/SemanticColor.h"
#include "Editors/FieldRow.h"
#include "Model/SiteModel.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Menus/MenuLinks.h"
#include "Platform/ContentUnavailableView.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Ravelsund {

NodeForm::NodeForm(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("nodeForm"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The order of the two addWidget calls fixes the page numbers: the placeholder becomes index
    // 0, the scroll area index 1. showsNode and refresh rely on them.
    m_empty = new ContentUnavailableView(QStringLiteral("list.bullet.indent"), tr("Kein Menüpunkt gewählt"),
                                         tr("Wähle im Baum einen Punkt, um ihn zu bearbeiten."), this);
    m_stack->addWidget(m_empty);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = new QWidget(scroll);
    m_form->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    m_section = new QLabel(m_form);
    m_section->setObjectName(QStringLiteral("nodeSection"));
    QFont headline = m_section->font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    m_section->setFont(headline);
    layout->addWidget(m_section);
    m_rowsBox = new QWidget(m_form);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(12);
    layout->addWidget(m_rowsBox);
    layout->addSpacing(8);
    m_children = new QLabel(m_form);
    m_children->setObjectName(QStringLiteral("nodeChildren"));
    QFont caption = m_children->font();
    caption.setPixelSize(11);
    m_children->setFont(caption);
    QPalette secondary = m_children->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_children->setPalette(secondary);
    layout->addWidget(m_children);
    layout->addStretch(1);
    scroll->setWidget(m_form);
    m_stack->addWidget(scroll);

    for (auto signal : {&SiteModel::draftChanged, &SiteModel::selectedEntryChanged, &SiteModel::schemasChanged})
        connect(m_model, signal, this, &NodeForm::refresh);
    connect(m_model->menuLinks(), &MenuLinks::selectedNodeChanged, this, &NodeForm::refresh);
    connect(m_model->validation(), &DraftValidation::messagesChanged, this, &NodeForm::refresh);
    // What the rows learned from the content configuration (reference
    // targets, image fields) may have changed: they are made anew.
    connect(m_model, &SiteModel::sourcesChanged, this, [this] {
        // Clearing the key makes the comparison in refresh fail even if entry, depth and fields
        // are the same, which forces new rows.
        m_built.reset();
        refresh();
    });
    // The first fill comes last because refresh uses the stack, the labels and the rows layout
    // created above.
    refresh();
}

bool NodeForm::showsNode() const
{
    return m_stack->currentIndex() == 1;
}

QString NodeForm::sectionTitle() const
{
    return m_section->text();
}

QString NodeForm::childrenNote() const
{
    // isHidden reports only the label's own explicit hide. Testing isVisible instead would give an
    // empty note whenever a parent or the window is not on screen.
    return m_children->isHidden() ? QString() : m_children->text();
}

FieldRow *NodeForm::row(const QString &name) const
{
    // Gives null for a name the current level lacks. A returned row lives only until the next
    // rebuild in refresh, so callers should not keep it.
    for (FieldRow *row : m_rows) {
        if (row->field().name == name)
            return row;
    }
    return nullptr;
}

void NodeForm::refresh()
{
    const std::optional<TreeShape> shape = m_model->treeShape();
    const std::optional<IndexPath> &path = m_model->menuLinks()->selectedNode();
    // A selected path can outlive its node, for example after the draft changed, so the path is
    // looked up in the current draft too. The existing rows stay behind the placeholder and can be
    // reused later.
    if (!shape || !path || path->empty() || !shape->node(*path, m_model->draft())) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // The path length is the level: {2} is a top-level item with depth 1, {2, 0} a sub-item with
    // depth 2. Below, depths beyond the last described level share its fields: with two levels,
    // depth 3 gives min(3, 2) - 1 = 1, the second set.
    const int depth = int(path->size());
    m_section->setText(depth == 1 ? tr("Menüpunkt") : tr("Unterpunkt"));
    m_section->setAccessibleName(m_section->text());

    // The rows belong to a level: made anew when the level, its fields or
    // the entry change, otherwise refreshed in place (the caret stays).
    const std::vector<Field> &fields = shape->levels[std::min<size_t>(depth, shape->levels.size()) - 1];
    // The key leaves out the path on purpose: going from {0} to {3} keeps depth 1 and therefore
    // the rows, while going to {3, 1} changes the depth and replaces them.
    const std::pair<QString, int> key{m_model->selectedEntry().value_or(QString()), depth};
    if (m_built != key || m_builtFields != fields) {
        for (FieldRow *row : m_rows)
            delete row;
        m_rows.clear();
        m_builtFields = fields;
        SiteModel *model = m_model;
        for (const Field &field : fields) {
            const QString name = field.name;
            // Neither closure holds a path. Both name only the field, and the menu links apply it
            // to whichever node is selected at the time of the call, which is what lets siblings
            // share rows.
            ValueBinding binding{[model, name] { return model->menuLinks()->nodeValue(name); },
                                 [model, name](std::optional<JSONValue> value) { model->menuLinks()->setNodeValue(name, std::move(value)); }};
            // The rows see the model as the entry form's rows do: reference
            // pickers, notes and the file line work inside a node as well.
            FieldEnvironment environment;
            environment.model = m_model;
            auto *row = new FieldRow(field, std::move(binding), environment, m_rowsBox);
            m_rowsLayout->addWidget(row);
            m_rows.push_back(row);
        }
        m_built = key;
    }
    const auto messages = m_model->menuLinks()->nodeMessages(*path);
    // Rows without messages are refreshed with empty lists as well, so that a message that has
    // been resolved disappears.
    for (FieldRow *row : m_rows) {
        QStringList issues;
        QStringList warnings;
        if (const auto found = messages.find(row->field().name); found != messages.end()) {
            for (const auto &note : found->second)
                (note.isWarning ? warnings : issues) << note.text;
        }
        row->refresh(issues, warnings);
    }

    // Only levels that may have children show the count. With a maximum depth of 2, an item at
    // depth 1 shows it and one at depth 2 hides it.
    if (depth < shape->maxDepth()) {
        const int count = int(shape->children(*path, m_model->draft()).size());
        m_children->setText(count > 0 ? tr("%1 Unterpunkte – im Baum ziehen zum Ändern").arg(count)
                                      : tr("Keine Unterpunkte"));
        m_children->show();
    } else {
        m_children->hide();
    }
    // The form page comes forward only after rows, messages and note are up to date.
    m_stack->setCurrentIndex(1);
}

} // namespace Ravelsund
