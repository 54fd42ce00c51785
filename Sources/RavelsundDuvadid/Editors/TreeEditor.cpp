/*
 * Builds the panel that shows a menu tree with its row of buttons and keeps it in step with the
 * model. Control runs in a circle: a button or one of the outline's callbacks calls the model's
 * menu-link operations, the model's signals lead to refresh(), and refresh() hands the outline a
 * fresh configuration and then sets the buttons. The panel holds no copy of the tree or of the
 * selection; both are read from the model on each refresh. The hint beside the buttons runs apart
 * from this, driven by the label's resize events alone.
 */
#include "Editors/TreeEditor.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Editors/OutlineTree.h"
#include "Model/SiteModel.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Menus/MenuLinks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// The help text serves twice, as tooltip and as accessible description, so a screen reader gets
// the same explanation as the pointer. The parent owns the button.
QToolButton *rowButton(const QString &title, const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setIcon(SymbolIcon::icon(symbol, button));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(title);
    button->setAccessibleDescription(help);
    return button;
}

} // namespace

TreeEditor::TreeEditor(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("treeEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_outline = new OutlineTree(this);
    layout->addWidget(m_outline, 1);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, palette()));
    divider->setPalette(dividerPalette);
    layout->addWidget(divider);

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("treeButtons"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    m_add = rowButton(tr("Menüpunkt"), QStringLiteral("plus"), tr("Neuer Punkt hinter dem gewählten, auf derselben Ebene"),
                      buttons);
    m_addChild = rowButton(tr("Unterpunkt"), QStringLiteral("arrow.turn.down.right"),
                           tr("Neuer Unterpunkt im gewählten Punkt"), buttons);
    m_remove = rowButton(tr("Entfernen"), QStringLiteral("minus"),
                         tr("Gewählten Punkt samt Unterpunkten entfernen (Entf)"), buttons);
    m_move = rowButton(tr("Verschieben"), QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"),
                       tr("Gewählten Punkt verschieben, im Baum auch mit Alt+Umschalt und den Pfeiltasten"), buttons);
    // With InstantPopup a press opens the menu at once, which is why this button has no clicked
    // connection like the other three.
    m_move->setPopupMode(QToolButton::InstantPopup);
    auto *moveMenu = new QMenu(m_move);
    moveMenu->setObjectName(QStringLiteral("moveMenu"));
    // Each step becomes one action. The step is captured by value for the trigger and also stored
    // as an int in the action's data, where the aboutToShow handler below reads it back.
    for (TreeShape::Step step : TreeShape::allSteps) {
        QAction *action = moveMenu->addAction(MenuOutline::stepTitle(step) + QStringLiteral("  ") + MenuOutline::stepKeys(step));
        action->setData(int(step));
        connect(action, &QAction::triggered, this, [this, step] { m_model->menuLinks()->moveSelectedNode(step); });
    }
    // Which steps are possible depends on where the selected node sits, so it is asked each time
    // the menu opens. refreshButtons() only decides whether the menu can be opened at all.
    connect(moveMenu, &QMenu::aboutToShow, this, [this, moveMenu] {
        for (QAction *action : moveMenu->actions())
            action->setEnabled(m_model->menuLinks()->canMoveSelectedNode(TreeShape::Step(action->data().toInt())));
    });
    m_move->setMenu(moveMenu);
    // The full text is kept apart from the label because fitHint() may blank the label and needs
    // the text again when the column grows wider.
    m_hintText = tr("Ziehen oder Alt+Umschalt mit Pfeiltasten zum Sortieren und Umhängen");
    m_hint = new QLabel(m_hintText, buttons);
    m_hint->setObjectName(QStringLiteral("treeHint"));
    QFont caption = m_hint->font();
    caption.setPixelSize(11);
    m_hint->setFont(caption);
    QPalette secondary = m_hint->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_hint->setPalette(secondary);
    // The hint takes the width the buttons leave: it wraps to a second line
    // where needed, and a column too narrow for that shows none of it
    // rather than a cut-off start.
    m_hint->setWordWrap(true);
    // Ignored keeps the text from claiming width, so the hint never forces the column wider. The
    // fixed height of two lines keeps the button row equally tall whether the hint is shown or
    // blank.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_hint->setFixedHeight(2 * m_hint->fontMetrics().lineSpacing());
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only the label's own resize tells how much width the buttons left, so the editor watches the
    // label instead of its own size.
    m_hint->installEventFilter(this);
    row->addWidget(m_add);
    row->addWidget(m_addChild);
    row->addWidget(m_remove);
    row->addWidget(m_move);
    row->addWidget(m_hint, 1);
    layout->addWidget(buttons);

    // The flag picks the place of the new node: false for the same level as the selected one, true
    // for a node inside it.
    connect(m_add, &QToolButton::clicked, this, [this] { m_model->menuLinks()->addNode(false); });
    connect(m_addChild, &QToolButton::clicked, this, [this] { m_model->menuLinks()->addNode(true); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model->menuLinks()->removeSelectedNode(); });

    // The loop works because the three signals have the same pointer-to-member type; a signal with
    // other parameters needs a connect of its own.
    for (auto signal : {&SiteModel::draftChanged, &SiteModel::selectedEntryChanged, &SiteModel::schemasChanged})
        connect(m_model, signal, this, &TreeEditor::refresh);
    connect(m_model->menuLinks(), &MenuLinks::selectedNodeChanged, this, &TreeEditor::refresh);
    connect(m_model->validation(), &DraftValidation::messagesChanged, this, &TreeEditor::refresh);
    // The signals report later changes only, so the first state has to be fetched here, once the
    // outline and all buttons exist.
    refresh();
}

bool TreeEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The label already has its new size when this event arrives. The event is still passed on
    // afterwards, so the label handles its resize as usual.
    if (watched == m_hint && event->type() == QEvent::Resize)
        fitHint();
    return QWidget::eventFilter(watched, event);
}

void TreeEditor::fitHint()
{
    const QFontMetrics metrics = m_hint->fontMetrics();
    // Measures the full text, not what the label shows now, so a blanked hint can come back. The
    // rectangle is ten lines high to give the wrapped text room to exceed two lines, and at least
    // 1 pixel wide for a label without width.
    const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(1, m_hint->width()), 10 * metrics.lineSpacing()),
                                              Qt::TextWordWrap, m_hintText);
    // Height catches too many lines: with a line spacing of 14 the label is 28 high, and text
    // wrapped to three lines needs about 42, so it is blanked. Width catches a single word wider
    // than the label, which wrapping at words cannot shorten.
    const bool fits = needed.width() <= m_hint->width() && needed.height() <= m_hint->height();
    m_hint->setText(fits ? m_hintText : QString());
}

void TreeEditor::refresh()
{
    // Without a tree the outline gets an empty configuration, which also replaces the callbacks of
    // the tree shown before. The buttons are still refreshed, as the selection may have changed
    // too.
    const std::optional<TreeShape> shape = m_model->treeShape();
    if (!shape) {
        m_outline->update({});
        refreshButtons();
        return;
    }
    OutlineTree::Configuration configuration;
    configuration.shape = *shape;
    configuration.data = m_model->draft();
    configuration.selection = m_model->menuLinks()->selectedNode();
    // The callbacks below are handed over to the outline and run later, so they capture a copy of
    // the model pointer and nothing local to this call. The model must stay alive as long as the
    // outline can call them.
    SiteModel *model = m_model;
    // Flattens the messages of a node, grouped by field, into one list of text and flag. The flag
    // is true for a warning and false for an error, the opposite sense of the parameter of
    // TreeCell::badgeSymbol().
    configuration.flagged = MenuOutline::flaggedNodes(*shape, configuration.data, [model](const IndexPath &path) {
        std::vector<std::pair<QString, bool>> all;
        for (const auto &[field, notes] : model->menuLinks()->nodeMessages(path))
            for (const auto &note : notes)
                all.emplace_back(note.text, note.isWarning);
        return all;
    });
    // Selection, moves and deletion go to the model and nothing is changed here directly; the
    // outline shows the result when the model's signals bring on the next refresh.
    configuration.onSelect = [model](std::optional<IndexPath> path) { model->menuLinks()->setSelectedNode(std::move(path)); };
    configuration.onMove = [model](IndexPath path, IndexPath parent, int index) {
        model->menuLinks()->moveNode(std::move(path), std::move(parent), index);
    };
    configuration.onDelete = [model] { model->menuLinks()->removeSelectedNode(); };
    configuration.onAnnounce = [model](const QString &text) { model->setStatus(text); };
    // The configuration is moved from here on, so everything that reads its data, such as the
    // flagged nodes above, has to come before.
    m_outline->update(std::move(configuration));
    refreshButtons();
}

// Removing and moving need a selected node, while a child has a rule of its own in the model. The
// add button is left alone and stays enabled, also with nothing selected.
void TreeEditor::refreshButtons()
{
    const bool selected = m_model->menuLinks()->selectedNode().has_value();
    m_addChild->setEnabled(m_model->menuLinks()->canAddChild());
    m_remove->setEnabled(selected);
    m_move->setEnabled(selected);
}

} // namespace Ravelsund
