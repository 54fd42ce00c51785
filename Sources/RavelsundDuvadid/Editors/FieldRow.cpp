#include "Editors/FieldRow.h"

#include "App/SemanticColor.h"
#include "App/SymbolIcon.h"
#include "Editors/DictionaryEditor.h"
#include "Editors/GrowingTextEdit.h"
#include "Editors/IssueList.h"
#include "Editors/ListEditor.h"
#include "Editors/ObjectEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// User-perceived characters.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void useSecondaryText(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette));
    widget->setPalette(palette);
}

QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.9);
    return font;
}

} // namespace

FieldRow::FieldRow(Field field, ValueBinding value, FieldEnvironment environment, QWidget *parent)
    : QWidget(parent), m_field(std::move(field)), m_value(std::move(value)), m_environment(std::move(environment))
{
    setObjectName(m_field.name);
    setAccessibleName(FieldValues::label(m_field));
    build();
    refresh();
}

FieldRow::~FieldRow() = default;

bool FieldRow::usesCaption() const
{
    switch (m_control) {
    case Control::Boolean:
    case Control::Object:
    case Control::List:
    case Control::Dictionary:
        return false;
    default:
        return true;
    }
}

QLineEdit *FieldRow::makeLineEdit()
{
    auto *line = new QLineEdit(this);
    line->setAccessibleName(FieldValues::spokenLabel(m_field));
    line->setClearButtonEnabled(false);
    return line;
}

void FieldRow::build()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);

    const FieldKind &kind = m_field.kind;
    switch (kind.tag()) {
    case FieldKind::Tag::Text:
    case FieldKind::Tag::Reference:
        m_control = Control::Text;
        break;
    case FieldKind::Tag::Number:
    case FieldKind::Tag::Integer:
        m_control = Control::Number;
        break;
    case FieldKind::Tag::Boolean:
        m_control = Control::Boolean;
        break;
    case FieldKind::Tag::Choice:
        m_control = Control::Choice;
        break;
    case FieldKind::Tag::Date:
        m_control = Control::Date;
        break;
    case FieldKind::Tag::Object:
        m_control = Control::Object;
        break;
    case FieldKind::Tag::List:
        m_control = editable(kind) ? Control::List : Control::ReadOnly;
        break;
    case FieldKind::Tag::Dictionary:
        m_control = editable(kind) ? Control::Dictionary : Control::ReadOnly;
        break;
    case FieldKind::Tag::Unknown:
        m_control = kind.reason() == QLatin1String("anyOf") ? Control::Text : Control::ReadOnly;
        break;
    }

    if (usesCaption()) {
        m_caption = new QLabel(FieldValues::label(m_field), this);
        m_caption->setObjectName(QStringLiteral("fieldLabel"));
        if (m_environment.depth >= 1) {
            m_caption->setFont(captionFont(font()));
            useSecondaryText(m_caption);
        } else {
            QFont bold = font();
            bold.setWeight(QFont::DemiBold);
            m_caption->setFont(bold);
        }
        m_layout->addWidget(m_caption);
    }

    // The environment of nested rows: one level deeper; lists and
    // dictionaries hand down their name and reference target.
    FieldEnvironment inner = m_environment.nested();
    if (m_control == Control::List || m_control == Control::Dictionary)
        inner.listFieldName = m_field.name;

    switch (m_control) {
    case Control::Text: {
        m_text = new GrowingTextEdit(this);
        m_text->setAccessibleName(FieldValues::spokenLabel(m_field));
        m_caption->setBuddy(m_text);
        m_layout->addWidget(m_text);
        connect(m_text, &QPlainTextEdit::textChanged, this,
                [this] { write(FieldValues::writeText(m_field, m_text->toPlainText())); });
        if (m_field.maxLength) {
            m_counter = new QLabel(this);
            m_counter->setObjectName(QStringLiteral("lengthCounter"));
            m_counter->setFont(captionFont(font()));
            useSecondaryText(m_counter);
            m_layout->addWidget(m_counter);
        }
        break;
    }
    case Control::Number:
        m_line = makeLineEdit();
        m_caption->setBuddy(m_line);
        m_layout->addWidget(m_line);
        connect(m_line, &QLineEdit::textEdited, this,
                [this](const QString &text) { write(FieldValues::writeNumber(m_field, text)); });
        break;
    case Control::Boolean:
        m_switch = new QCheckBox(FieldValues::label(m_field), this);
        m_switch->setAccessibleName(FieldValues::spokenLabel(m_field));
        m_layout->addWidget(m_switch);
        connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { write(JSONValue(on)); });
        break;
    case Control::Choice:
        m_choice = new QComboBox(this);
        m_choice->setAccessibleName(FieldValues::spokenLabel(m_field));
        m_caption->setBuddy(m_choice);
        m_layout->addWidget(m_choice, 0, Qt::AlignLeft);
        connect(m_choice, &QComboBox::activated, this, [this](int index) {
            write(FieldValues::writeChoice(m_field, m_choice->itemData(index).toString()));
        });
        break;
    case Control::Date: {
        m_line = makeLineEdit();
        m_layout->addWidget(m_line);
        connect(m_line, &QLineEdit::textEdited, this,
                [this](const QString &text) { write(FieldValues::writeText(m_field, text)); });
        m_setDate = new QPushButton(tr("Datum setzen"), this);
        m_layout->addWidget(m_setDate, 0, Qt::AlignLeft);
        connect(m_setDate, &QPushButton::clicked, this,
                [this] { write(JSONValue(FieldValues::dateText(FieldValues::todayUTC()))); });
        m_datePicker = new QWidget(this);
        auto *pickerRow = new QHBoxLayout(m_datePicker);
        pickerRow->setContentsMargins(0, 0, 0, 0);
        pickerRow->setSpacing(4);
        m_date = new QDateEdit(m_datePicker);
        m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        m_date->setCalendarPopup(true);
        m_date->setAccessibleName(FieldValues::spokenLabel(m_field));
        pickerRow->addWidget(m_date);
        connect(m_date, &QDateEdit::userDateChanged, this,
                [this](const QDate &date) { write(JSONValue(FieldValues::dateText(date))); });
        if (!m_field.required || m_field.nullable) {
            m_clearDate = new QToolButton(m_datePicker);
            m_clearDate->setAutoRaise(true);
            m_clearDate->setIcon(SymbolIcon::icon(
                QStringLiteral("xmark.circle.fill"), SemanticColors::color(SemanticColor::secondaryText, palette())));
            m_clearDate->setProperty(SymbolIcon::symbolProperty, QStringLiteral("xmark.circle.fill"));
            m_clearDate->setAccessibleName(tr("Datum entfernen"));
            m_clearDate->setToolTip(m_field.required ? tr("Auf null setzen (kein Datum)") : tr("Datum entfernen"));
            pickerRow->addWidget(m_clearDate);
            connect(m_clearDate, &QToolButton::clicked, this, [this] {
                if (m_field.required && m_field.nullable)
                    write(JSONValue(nullptr));
                else
                    write(std::nullopt);
            });
        }
        pickerRow->addStretch(1);
        m_layout->addWidget(m_datePicker);
        break;
    }
    case Control::Object:
        m_nested = new ObjectEditor(FieldValues::label(m_field), m_field.kind.fields(), m_value,
                                    m_environment.nested(), this);
        m_layout->addWidget(m_nested);
        break;
    case Control::List:
        m_nested = new ListEditor(FieldValues::label(m_field), *kind.element(), m_value, inner, this);
        m_layout->addWidget(m_nested);
        break;
    case Control::Dictionary:
        m_nested = new DictionaryEditor(FieldValues::label(m_field), *kind.element(), m_value, inner, this);
        m_layout->addWidget(m_nested);
        break;
    case Control::ReadOnly:
        m_summary = new QLabel(this);
        m_summary->setObjectName(QStringLiteral("summary"));
        m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        useSecondaryText(m_summary);
        m_layout->addWidget(m_summary);
        break;
    }

    m_issues = new IssueList(false, this);
    m_warnings = new IssueList(true, this);
    m_layout->addWidget(m_issues);
    m_layout->addWidget(m_warnings);
}

void FieldRow::write(const FieldValues::Change &change)
{
    if (change.kind == FieldValues::Change::Kind::Keep)
        return;
    write(change.kind == FieldValues::Change::Kind::Store ? std::optional<JSONValue>(change.value) : std::nullopt);
}

void FieldRow::write(std::optional<JSONValue> value)
{
    // What the control shows now is this value: the refresh it causes
    // leaves the control alone.
    m_shown = value;
    m_value.set(std::move(value));
}

void FieldRow::refresh(const QStringList &issues, const QStringList &warnings)
{
    refreshControl(m_value.get());
    m_issues->setMessages(issues);
    m_warnings->setMessages(warnings);
}

void FieldRow::refreshControl(const std::optional<JSONValue> &value)
{
    if (m_nested) {
        m_nested->refresh();
        return;
    }
    if (m_counter) {
        const auto string = value ? value->stringValue() : std::nullopt;
        m_counter->setText(
            tr("%1 / %2 Zeichen").arg(string ? graphemeCount(*string) : 0).arg(*m_field.maxLength));
    }
    // A date row changes its form (button, picker, text) with its value,
    // also after its own writes.
    if (m_control == Control::Date) {
        m_shown = value;
        refreshDate(value);
        return;
    }
    if (m_shown && *m_shown == value)
        return;
    m_shown = value;
    switch (m_control) {
    case Control::Text: {
        const QString text = FieldValues::text(value);
        if (m_text->toPlainText() != text) {
            const QSignalBlocker blocker(m_text);
            const int position = m_text->textCursor().position();
            m_text->setPlainText(text);
            QTextCursor cursor = m_text->textCursor();
            cursor.setPosition(std::min<int>(position, int(text.size())));
            m_text->setTextCursor(cursor);
        }
        break;
    }
    case Control::Number: {
        const QString text = FieldValues::numberText(value);
        if (m_line->text() != text) {
            const QSignalBlocker blocker(m_line);
            m_line->setText(text);
        }
        break;
    }
    case Control::Boolean: {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(FieldValues::boolValue(m_field, value));
        break;
    }
    case Control::Choice:
        refreshChoice(value);
        break;
    case Control::Date:
        refreshDate(value);
        break;
    case Control::ReadOnly:
        m_summary->setText(FieldValues::summary(value));
        break;
    default:
        break;
    }
}

void FieldRow::refreshChoice(const std::optional<JSONValue> &value)
{
    const QSignalBlocker blocker(m_choice);
    const QString current = FieldValues::text(value);
    m_choice->clear();
    if (FieldValues::offersEmptyChoice(m_field, value))
        m_choice->addItem(QStringLiteral("—"), QString());
    for (const QString &option : m_field.kind.choices())
        m_choice->addItem(option, option);
    m_choice->setCurrentIndex(m_choice->findData(current));
}

void FieldRow::refreshDate(const std::optional<JSONValue> &value)
{
    const auto date = FieldValues::calendarDate(value);
    const bool isString = value && value->isString();
    const bool asText = isString && !date;
    const bool asButton = !isString && (!m_field.required || m_field.nullable);
    m_line->setVisible(asText);
    m_setDate->setVisible(asButton);
    m_datePicker->setVisible(!asText && !asButton);
    if (m_caption)
        m_caption->setBuddy(asText ? static_cast<QWidget *>(m_line) : asButton ? static_cast<QWidget *>(m_setDate) : m_date);
    if (asText && m_line->text() != *value->stringValue()) {
        const QSignalBlocker blocker(m_line);
        m_line->setText(*value->stringValue());
    }
    if (!asText && !asButton) {
        const QSignalBlocker blocker(m_date);
        m_date->setDate(date.value_or(FieldValues::todayUTC()));
    }
}

} // namespace Ravelsund
