#include "Editors/MenuSection.h"
#include "Model/Menus/MenuTarget.h"
#include "Model/Menus/MenuPlace.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Editors/NestedEditor.h"
#include "Editors/WheelGuard.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/SiteModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.9);
    return font;
}

QCoro::Task<> addEntry(SiteModel *model, MenuPlace place, QPointer<MenuSection> section)
{
    co_await model->menuLinks()->addSelectedEntry(std::move(place));
    // The picker asks again, whatever the result.
    if (section)
        section->setTargetID(std::nullopt);
}

} // namespace

MenuSection::MenuSection(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("menuSection"));
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    auto *header = new QLabel(tr("Menü"), this);
    header->setObjectName(QStringLiteral("sectionHeader"));
    QFont headerFont = header->font();
    headerFont.setWeight(QFont::DemiBold);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 0.9);
    header->setFont(headerFont);
    QPalette palette = header->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette));
    header->setPalette(palette);
    m_content->addWidget(header);
    if (m_model) {
        for (auto signal : {&SiteModel::menusChanged, &SiteModel::sidebarSelectionChanged,
                            &SiteModel::selectedEntryChanged, &SiteModel::loadedDataChanged, &SiteModel::routesChanged,
                            &SiteModel::sourcesChanged, &SiteModel::draftChanged, &SiteModel::isBusyChanged})
            connect(m_model, signal, this, &MenuSection::refresh);
        for (auto signal : {&MenuLinks::menuPlacementsChanged, &MenuLinks::menuTargetsChanged})
            connect(m_model->menuLinks(), signal, this, &MenuSection::refresh);
    }
    refresh();
}

QLabel *MenuSection::note(const QString &text)
{
    auto *label = new QLabel(text, m_body);
    label->setObjectName(QStringLiteral("menuNote"));
    label->setWordWrap(true);
    label->setFont(captionFont(font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette));
    label->setPalette(palette);
    m_body->layout()->addWidget(label);
    return label;
}

void MenuSection::refresh()
{
    if (!m_model)
        return;
    // The structure follows the menus, the address and the places; typing
    // elsewhere in the form only changes the add button and its note.
    QStringList from;
    from << QString::number(m_model->menus().size()) << m_model->selectedEntryURL().value_or(QStringLiteral("\n"))
         << (m_model->selectedHasCustomIDs() ? QStringLiteral("ids") : QString())
         << m_model->selectedCollection().value_or(QString());
    for (const MenuPlace &place : m_model->menuLinks()->menuPlacements())
        from << QStringLiteral("p ") + place.id() + u' ' + place.trail;
    for (const MenuTarget &target : m_model->menuLinks()->menuTargets()) {
        if (!target.taken)
            from << QStringLiteral("t ") + target.place.id() + u' ' + target.place.trail;
    }
    if (from != m_builtFrom || !m_body) {
        m_builtFrom = from;
        rebuild();
    }
    refreshState();
}

void MenuSection::rebuild()
{
    NestedEditor::discard(m_body);
    m_body = new QWidget(this);
    m_targets = nullptr;
    m_add = nullptr;
    m_addNote = nullptr;
    m_draftWarning = nullptr;
    m_removeButtons.clear();
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    m_content->addWidget(m_body);

    if (m_model->menus().empty()) {
        note(tr("Die Website hat kein Menü als Datendatei."));
        return;
    }
    const std::optional<QString> url = m_model->selectedEntryURL();
    if (!url) {
        if (m_model->selectedHasCustomIDs())
            note(tr("Adresse unbekannt: Die IDs dieser Collection entstehen mit eigenem Code (generateId). "
                    "Menüpunkte bitte direkt im Menü anlegen."));
        else
            note(tr("Ohne Adresse: Für diese Collection fehlt das URL-Muster in .ravelsund.json (collections › %1 › "
                    "url).")
                     .arg(m_model->selectedCollection().value_or(QString())));
        return;
    }

    if (m_model->menuLinks()->menuPlacements().empty())
        note(tr("Steht in keinem Menü."));
    for (const MenuPlace &place : m_model->menuLinks()->menuPlacements()) {
        auto *row = new QWidget(m_body);
        row->setObjectName(QStringLiteral("placement"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *trail = new QLabel(place.trail, row);
        trail->setObjectName(QStringLiteral("trail"));
        trail->setWordWrap(true);
        trail->setMaximumHeight(2 * trail->fontMetrics().lineSpacing() + 2);
        line->addWidget(trail, 1, Qt::AlignVCenter);
        const auto button = [&](const QString &symbol, const QString &text) {
            auto *tool = new QToolButton(row);
            tool->setAutoRaise(true);
            tool->setIcon(SymbolIcon::icon(symbol, tool));
            tool->setProperty(SymbolIcon::symbolProperty, symbol);
            tool->setToolTip(text);
            tool->setAccessibleName(text);
            line->addWidget(tool, 0, Qt::AlignVCenter);
            return tool;
        };
        QToolButton *show = button(QStringLiteral("arrow.forward.circle"), tr("Im Menü zeigen"));
        connect(show, &QToolButton::clicked, this, [this, place] { showInMenu(place); });
        QToolButton *remove = button(QStringLiteral("minus.circle"), tr("Aus dem Menü entfernen"));
        connect(remove, &QToolButton::clicked, this, [this, place] {
            if (m_model)
                m_model->menuLinks()->launch(m_model->menuLinks()->removeFromMenu(place));
        });
        m_removeButtons << remove;
        body->addWidget(row);
    }

    auto *pick = new QWidget(m_body);
    auto *pickLine = new QHBoxLayout(pick);
    pickLine->setContentsMargins(0, 0, 0, 0);
    pickLine->setSpacing(8);
    auto *pickLabel = new QLabel(tr("Aufnehmen unter"), pick);
    pickLine->addWidget(pickLabel);
    m_targets = new QComboBox(pick);
    m_targets->setObjectName(QStringLiteral("menuTargets"));
    m_targets->setAccessibleName(tr("Aufnehmen unter"));
    m_targets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    WheelGuard::install(m_targets);
    m_targets->setMinimumContentsLength(8);
    m_targets->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pickLabel->setBuddy(m_targets);
    m_targets->addItem(tr("Bitte wählen"), QString());
    for (const MenuTarget &target : m_model->menuLinks()->menuTargets()) {
        if (!target.taken)
            m_targets->addItem(target.place.trail, target.place.id());
    }
    connect(m_targets, &QComboBox::activated, this, [this](int index) {
        const QString id = m_targets->itemData(index).toString();
        setTargetID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    pickLine->addWidget(m_targets, 1);
    body->addWidget(pick);

    m_add = new QPushButton(tr("Ins Menü"), m_body);
    m_add->setObjectName(QStringLiteral("addToMenu"));
    connect(m_add, &QPushButton::clicked, this, &MenuSection::addToChosenPlace);
    body->addWidget(m_add, 0, Qt::AlignLeft);
    m_addNote = note(QString());

    m_draftWarning = new QWidget(m_body);
    m_draftWarning->setObjectName(QStringLiteral("draftWarning"));
    auto *warningLine = new QHBoxLayout(m_draftWarning);
    warningLine->setContentsMargins(0, 0, 0, 0);
    warningLine->setSpacing(4);
    const QColor orange = SemanticColors::color(SemanticColor::orange, palette());
    auto *icon = new QLabel(m_draftWarning);
    icon->setPixmap(SymbolIcon::icon(QStringLiteral("exclamationmark.circle"), orange).pixmap(14, 14));
    icon->setProperty(SymbolIcon::symbolProperty, QStringLiteral("exclamationmark.circle"));
    warningLine->addWidget(icon, 0, Qt::AlignTop);
    auto *warning = new QLabel(tr("Die Seite ist ein Entwurf: Der Menüpunkt zeigt ins Leere, bis sie veröffentlicht ist."),
                               m_draftWarning);
    warning->setWordWrap(true);
    warning->setFont(captionFont(font()));
    QPalette warningPalette = warning->palette();
    warningPalette.setColor(QPalette::WindowText, orange);
    warning->setPalette(warningPalette);
    warningLine->addWidget(warning, 1);
    body->addWidget(m_draftWarning);
}

void MenuSection::refreshState()
{
    for (QWidget *remove : std::as_const(m_removeButtons))
        remove->setEnabled(!m_model->isBusy());
    if (!m_add)
        return;
    // A chosen place that is no longer offered counts as none.
    if (m_targetID && m_targets->findData(*m_targetID) < 0)
        m_targetID.reset();
    m_targets->setCurrentIndex(m_targetID ? m_targets->findData(*m_targetID) : 0);
    const bool changed = m_model->hasChanges();
    m_add->setEnabled(m_targetID && !changed);
    m_addNote->setText(changed ? tr("Erst sichern: Die Adresse kommt aus dem gesicherten Stand.")
                               : tr("Wird als letzter Punkt mit Titel und Adresse %1 eingetragen; Text und "
                                    "Reihenfolge danach im Menü ändern.")
                                     .arg(m_model->selectedEntryURL().value_or(QString())));
    const auto draft = m_model->draft().find(QStringLiteral("draft"));
    m_draftWarning->setVisible(draft != m_model->draft().end() && draft->second == JSONValue(true));
}

void MenuSection::setTargetID(std::optional<QString> id)
{
    m_targetID = std::move(id);
    if (m_model)
        refreshState();
}

void MenuSection::addToChosenPlace()
{
    if (!m_model || !m_targetID || m_model->hasChanges())
        return;
    for (const MenuTarget &target : m_model->menuLinks()->menuTargets()) {
        if (!target.taken && target.place.id() == *m_targetID) {
            m_model->menuLinks()->launch(addEntry(m_model, target.place, this));
            return;
        }
    }
}

void MenuSection::showInMenu(const MenuPlace &place)
{
    if (!m_model)
        return;
    // Like every selection change: unsaved edits are saved first, and a
    // failed save keeps the entry selected.
    QPointer<SiteModel> model = m_model;
    m_model->changeSelection([model, place] {
        if (!model)
            return;
        model->setSidebarSelection(SidebarItem::collection(place.menu.collection));
        model->menuLinks()->setPendingNode(place.path);
        model->setSelectedEntry(place.menu.id);
    });
}

} // namespace Ravelsund
