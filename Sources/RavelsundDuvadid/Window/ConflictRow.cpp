/*
 * Turns one merge conflict into a heading, the versions to compare and two radio buttons. The
 * static helpers pick the texts by which parts of the conflict are set: a field, the server's
 * value, the local value. A click stores the choice and emits choiceChanged(), while setChoice()
 * checks the button without a signal, so the owner can push a choice in without hearing it back.
 */
#include "Window/ConflictRow.h"

#include "Platform/SemanticColor.h"
#include "Foundation/CharacterClusters.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

constexpr int shownCharacters = 400;

} // namespace

// The field is tested first because a field can be missing on one side without the file being
// deleted; after that, a missing side means a deletion as a whole. labels() tests in the same
// order, so heading and options match.
QString ConflictRow::what(const MergeConflict &conflict)
{
    if (conflict.field)
        return tr("Feld „%1“").arg(*conflict.field);
    if (!conflict.server)
        return tr("Von jemand anderem endgültig gelöscht, von dir geändert");
    if (!conflict.local)
        return tr("Von dir endgültig gelöscht, von jemand anderem geändert");
    return tr("Text");
}

ConflictRow::Labels ConflictRow::labels(const MergeConflict &conflict)
{
    if (conflict.field)
        return {tr("Fassung vom Server"), tr("Meine Fassung")};
    if (!conflict.server)
        return {tr("Löschen übernehmen"), tr("Meine Fassung behalten")};
    if (!conflict.local)
        return {tr("Geänderte Fassung behalten"), tr("Trotzdem löschen")};
    return {tr("Fassung vom Server"), tr("Meine Fassung")};
}

QString ConflictRow::format(const MergeConflict &conflict, const std::optional<JSONValue> &value)
{
    QString text;
    // No value means a field that this side does not have or, without a field, a deletion.
    if (!value)
        text = conflict.field ? tr("(nicht vorhanden)") : tr("(gelöscht)");
    else if (value->isBool())
        text = value->toBool() ? tr("ja") : tr("nein");
    else if (value->isString())
        text = *value->stringValue();
    else
        text = QString::fromUtf8(value->toJson(false));
    const std::vector<QStringView> characters = splitCharacters(text);
    if (characters.size() <= shownCharacters)
        return text;
    // The views point into text, so the end of the 400th character is its start offset plus its
    // length in UTF-16 units. With more than 400 emoji of two units each, that character starts at
    // 798 and end is 800; left(400) would keep just 200 of them.
    const QStringView last = characters[shownCharacters - 1];
    const qsizetype end = (last.data() - text.constData()) + last.size();
    return text.left(end) + QStringLiteral(" …");
}

// The parameter is moved from here, so the body reads m_conflict.
ConflictRow::ConflictRow(MergeConflict conflict, QWidget *parent) : QWidget(parent), m_conflict(std::move(conflict))
{
    setObjectName(QStringLiteral("conflictRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    auto *heading = new QLabel(what(m_conflict), this);
    heading->setObjectName(QStringLiteral("conflictHeading"));
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    column->addWidget(heading);

    auto *values = new QFormLayout();
    values->setContentsMargins(0, 0, 0, 0);
    values->setHorizontalSpacing(12);
    values->setVerticalSpacing(6);
    values->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto addValue = [&](const QString &label, const std::optional<JSONValue> &value, const QString &name) {
        auto *caption = new QLabel(label, this);
        QPalette secondary = caption->palette();
        secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
        caption->setPalette(secondary);
        auto *shown = new QLabel(format(m_conflict, value), this);
        shown->setObjectName(name);
        // Plain text keeps markup in a value visible as written; QLabel would otherwise guess the
        // format.
        shown->setTextFormat(Qt::PlainText);
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        values->addRow(caption, shown);
    };
    // For a conflict without a field the base is left out and two versions are compared.
    if (m_conflict.field)
        addValue(tr("Vorher"), m_conflict.base, QStringLiteral("baseValue"));
    addValue(tr("Server"), m_conflict.server, QStringLiteral("serverValue"));
    addValue(tr("Deine Fassung"), m_conflict.local, QStringLiteral("localValue"));
    column->addLayout(values);

    const Labels texts = labels(m_conflict);
    auto *options = new QHBoxLayout();
    options->setSpacing(16);
    m_server = new QRadioButton(texts.server, this);
    m_server->setObjectName(QStringLiteral("chooseServer"));
    m_local = new QRadioButton(texts.local, this);
    m_local->setObjectName(QStringLiteral("chooseLocal"));
    m_group = new QButtonGroup(this);
    m_group->addButton(m_server);
    m_group->addButton(m_local);
    options->addWidget(m_server);
    options->addWidget(m_local);
    options->addStretch(1);
    column->addLayout(options);
    setAccessibleName(tr("Entscheidung für %1").arg(what(m_conflict)));
    // toggled also fires with false for the button that loses the check; that half of the change
    // is ignored.
    connect(m_server, &QRadioButton::toggled, this, [this](bool on) {
        if (on && m_choice != MergeChoice::server) {
            m_choice = MergeChoice::server;
            emit choiceChanged(MergeChoice::server);
        }
    });
    connect(m_local, &QRadioButton::toggled, this, [this](bool on) {
        if (on && m_choice != MergeChoice::local) {
            m_choice = MergeChoice::local;
            emit choiceChanged(MergeChoice::local);
        }
    });
}

void ConflictRow::setChoice(std::optional<MergeChoice> choice)
{
    // Stored before the button is checked: the toggled handler then finds the choice already equal
    // and emits nothing.
    m_choice = choice;
    if (choice == MergeChoice::server)
        m_server->setChecked(true);
    else if (choice == MergeChoice::local)
        m_local->setChecked(true);
}

} // namespace Ravelsund
