#include "Editors/FieldRow.h"
#include "Model/Menus/MenuLinks.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Editors/DictionaryEditor.h"
#include "Editors/GrowingTextEdit.h"
#include "Editors/ImageThumbnail.h"
#include "Editors/IssueList.h"
#include "Editors/ListEditor.h"
#include "Editors/ObjectEditor.h"
#include "Editors/ReferencePicker.h"
#include "Editors/WheelGuard.h"
#include "Media/MediaLibrary.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Model/Lists/ReferenceFields.h"

#include <QCoroTask>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QUrl>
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

QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// Imports one file for the entry (and menu node) selected now and hands its
// reference to store, unless the selection moved on meanwhile: a reference
// seen from one entry is never written into another, nor into another node.
QCoro::Task<> importFirst(QPointer<SiteModel> model, QString file, std::function<void(const QString &)> store)
{
    const std::optional<QString> entry = model->selectedEntry();
    // Rows of the node form write into the selected menu node.
    const auto node = model->menuLinks()->selectedNode();
    QStringList files;
    files << file;
    const QStringList references = co_await model->media()->importMedia(std::move(files));
    if (!model || references.isEmpty() || model->selectedEntry() != entry || model->menuLinks()->selectedNode() != node)
        co_return;
    store(references.first());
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
        m_control = Control::Text;
        break;
    case FieldKind::Tag::Reference:
        m_control = referenceTarget() ? Control::Reference : Control::Text;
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
    if (m_control == Control::List || m_control == Control::Dictionary) {
        inner.listFieldName = m_field.name;
        inner.referenceTarget = referenceTarget();
    }

    switch (m_control) {
    case Control::Text: {
        m_text = new GrowingTextEdit(this);
        m_text->setAccessibleName(FieldValues::spokenLabel(m_field));
        m_caption->setBuddy(m_text);
        m_layout->addWidget(m_text);
        connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
            QString text = m_text->toPlainText();
            if (m_trailingNewline && !text.isEmpty())
                text += QLatin1Char('\n');
            write(FieldValues::writeText(m_field, text));
        });
        if (m_field.maxLength) {
            m_counter = new QLabel(this);
            m_counter->setObjectName(QStringLiteral("lengthCounter"));
            m_counter->setFont(captionFont(font()));
            useSecondaryText(m_counter);
            m_layout->addWidget(m_counter);
        }
        if (kind.tag() == FieldKind::Tag::Reference) {
            // No picker can be offered: the identifier is typed.
            m_referenceNote = new QLabel(m_environment.model
                                             ? m_environment.model->references()->referenceNote(m_field.name)
                                             : tr("Verweis: Ziel-Collection in content.config.ts nicht lesbar"),
                                         this);
            m_referenceNote->setObjectName(QStringLiteral("referenceNote"));
            m_referenceNote->setWordWrap(true);
            m_referenceNote->setFont(captionFont(font()));
            useSecondaryText(m_referenceNote);
            m_layout->addWidget(m_referenceNote);
        }
        if (kind.tag() == FieldKind::Tag::Text && m_environment.model) {
            // The file line itself is made when the field first counts as
            // a file field.
            m_offersFileLine = true;
            setAcceptDrops(true);
            m_text->viewport()->installEventFilter(this);
        }
        break;
    }
    case Control::Reference:
        m_reference = new ReferencePicker(FieldValues::spokenLabel(m_field), *referenceTarget(), m_field.required,
                                          m_value, m_environment.model, this);
        m_caption->setBuddy(m_reference);
        m_layout->addWidget(m_reference, 0, Qt::AlignLeft);
        break;
    case Control::Number:
        m_line = makeLineEdit();
        // Wide enough for long numbers, not for a line of text.
        m_line->setMaximumWidth(m_line->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16 + 12);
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
        WheelGuard::install(m_choice);
        m_caption->setBuddy(m_choice);
        m_layout->addWidget(m_choice, 0, Qt::AlignLeft);
        connect(m_choice, &QComboBox::activated, this, [this](int index) {
            write(FieldValues::writeChoice(m_field, m_choice->itemData(index).toString()));
        });
        break;
    case Control::Date:
        // The text field, the button and the picker are made when the value
        // first needs them (refreshDate).
        break;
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

}

void FieldRow::placeBeforeMessages(QWidget *widget)
{
    // Messages stay last, errors above warnings.
    int index = m_layout->count();
    for (QWidget *list : {static_cast<QWidget *>(m_issues), static_cast<QWidget *>(m_warnings)}) {
        if (list) {
            index = std::min(index, m_layout->indexOf(list));
        }
    }
    m_layout->insertWidget(index, widget);
}

void FieldRow::showMessages(bool warnings, const QStringList &messages)
{
    IssueList *&list = warnings ? m_warnings : m_issues;
    if (!list) {
        // Most rows never show a message: the list is made with the first.
        if (messages.isEmpty())
            return;
        list = new IssueList(warnings, this);
        if (warnings || !m_warnings)
            m_layout->addWidget(list);
        else
            m_layout->insertWidget(m_layout->indexOf(m_warnings), list);
    }
    list->setMessages(messages);
}

void FieldRow::buildFileLine()
{
    m_fileLine = new QWidget(this);
    m_fileLine->setObjectName(QStringLiteral("fileLine"));
    auto *line = new QHBoxLayout(m_fileLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_thumbnail = new ImageThumbnail(m_fileLine);
    line->addWidget(m_thumbnail, 0, Qt::AlignTop);
    auto *button = new QToolButton(m_fileLine);
    button->setObjectName(QStringLiteral("fileButton"));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(captionFont(font()));
    button->setIcon(SymbolIcon::icon(QStringLiteral("photo.badge.plus"), button));
    button->setProperty(SymbolIcon::symbolProperty, QStringLiteral("photo.badge.plus"));
    connect(button, &QToolButton::clicked, this, &FieldRow::chooseFile);
    // The line never pushes the form past the inspector's edge: where the
    // button does not fit beside the thumbnail it goes under it
    // (arrangeFileLine), so it needs no width of its own here.
    button->setMinimumWidth(1);
    line->addWidget(button, 0, Qt::AlignTop | Qt::AlignLeft);
    line->addStretch(1);
    m_fileButton = button;
    m_fileLine->installEventFilter(this);
    connect(m_thumbnail, &ImageThumbnail::loaded, this, &FieldRow::arrangeFileLine);
    placeBeforeMessages(m_fileLine);
}

void FieldRow::arrangeFileLine()
{
    if (!m_fileLine)
        return;
    auto *line = static_cast<QBoxLayout *>(m_fileLine->layout());
    int needed = m_fileButton->sizeHint().width();
    if (!m_thumbnail->isHidden())
        needed += m_thumbnail->sizeHint().width() + line->spacing();
    const auto direction = m_fileLine->width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (line->direction() != direction)
        line->setDirection(direction);
}

std::optional<QString> FieldRow::referenceTarget() const
{
    if (m_environment.model) {
        if (std::optional<QString> own = m_environment.model->references()->referenceTarget(m_field.name))
            return own;
    }
    return m_environment.referenceTarget;
}

bool FieldRow::isImageField() const
{
    if (!m_environment.model)
        return false;
    return FieldValues::isImageField(m_field, m_environment.model->references()->imageFields(), m_environment.depth,
                                     m_environment.listFieldName);
}

bool FieldRow::isFileField() const
{
    if (!m_environment.model)
        return false;
    const SiteModel &model = *m_environment.model;
    return FieldValues::isFileField(m_field, m_value.get(), isImageField(), model.media()->canImportMedia(),
                                    model.references()->imageFields().has_value());
}

void FieldRow::refreshFileLine(const std::optional<JSONValue> &value)
{
    if (!m_offersFileLine)
        return;
    const bool image = isImageField();
    const bool shown = isFileField();
    if (!shown) {
        if (m_fileLine)
            m_fileLine->hide();
        return;
    }
    if (!m_fileLine)
        buildFileLine();
    m_fileLine->show();
    m_fileButton->setText(image ? tr("Bild wählen …") : tr("Datei wählen …"));
    m_fileButton->setToolTip(
        image ? tr("Bild neben den Eintrag kopieren und hier eintragen (oder auf das Feld ziehen)")
              : tr("Bild oder Datei neben den Eintrag kopieren und hier eintragen (oder auf das Feld ziehen)"));
    const std::optional<QString> text = value ? value->stringValue() : std::nullopt;
    const std::optional<QString> file = image && text ? m_environment.model->media()->mediaFile(*text) : std::nullopt;
    m_thumbnail->setVisible(file.has_value());
    if (file)
        m_thumbnail->setFile(*file, *text);
    arrangeFileLine();
}

QFileDialog *FieldRow::fileChooser() const
{
    return m_chooser;
}

void FieldRow::chooseFile()
{
    if (m_chooser || !m_environment.model)
        return;
    const bool image = isImageField();
    auto *chooser = new QFileDialog(window(), image ? tr("Bild wählen") : tr("Datei wählen"));
    chooser->setObjectName(QStringLiteral("fileChooser"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    QStringList images;
    for (const QString &extension : MediaLibrary::extensions().mid(0, 12))
        images << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    const QString imageFilter = tr("Bilder (%1)").arg(images.join(u' '));
    if (image)
        chooser->setNameFilters({imageFilter});
    else
        chooser->setNameFilters({tr("Alle Dateien (*)"), imageFilter, tr("PDF-Dokumente (*.pdf *.PDF)")});
    // It opens in the entry's folder.
    if (const std::optional<QString> &entry = m_environment.model->selectedEntry(); entry && m_environment.model->root())
        chooser->setDirectory(QFileInfo(m_environment.model->fileURL(*entry)).path());
    connect(chooser, &QFileDialog::fileSelected, this, &FieldRow::importFile);
    m_chooser = chooser;
    chooser->open();
}

bool FieldRow::takesDrop(const QMimeData *data) const
{
    return m_field.kind.tag() == FieldKind::Tag::Text && m_environment.model &&
           m_environment.model->media()->canImportMedia() && !droppedFiles(data).isEmpty();
}

void FieldRow::importFile(const QString &file)
{
    if (!m_environment.model)
        return;
    QPointer<FieldRow> self(this);
    m_environment.model->media()->launch(importFirst(m_environment.model, file, [self](const QString &reference) {
        if (!self)
            return;
        // Unlike typing, the control does not show this value yet.
        self->m_value.set(JSONValue(reference));
        self->refreshControl(self->m_value.get());
    }));
}

void FieldRow::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void FieldRow::dragMoveEvent(QDragMoveEvent *event)
{
    if (takesDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FieldRow::dropEvent(QDropEvent *event)
{
    if (!takesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Taken at once; the reference follows when the import has finished.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    importFile(droppedFiles(event->mimeData()).first());
}

bool FieldRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_fileLine && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        arrangeFileLine();
    // File drops on the text field are the row's: without this the text
    // field would type the file's address.
    if (m_text && watched == m_text->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (droppedFiles(drop->mimeData()).isEmpty())
                break; // text drags stay the text field's
            if (event->type() == QEvent::Drop)
                dropEvent(drop);
            else
                dragMoveEvent(static_cast<QDragMoveEvent *>(event));
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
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
    showMessages(false, issues);
    showMessages(true, warnings);
}

void FieldRow::refreshControl(const std::optional<JSONValue> &value)
{
    if (m_nested) {
        m_nested->refresh();
        return;
    }
    refreshFileLine(value);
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
        // The line feed that ends a block of lines (a YAML block scalar
        // "|") is not shown: the box would hold an invisible empty line,
        // and Enter at the end of the text would add a blank one. It is
        // written back after what the user types.
        QString text = FieldValues::text(value);
        m_trailingNewline = text.endsWith(QLatin1Char('\n'));
        if (m_trailingNewline)
            text.chop(1);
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
    case Control::Reference:
        m_reference->refresh();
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

void FieldRow::buildDateText()
{
    m_line = makeLineEdit();
    placeBeforeMessages(m_line);
    connect(m_line, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_dateTyped = true;
        write(FieldValues::writeText(m_field, text));
    });
}

void FieldRow::buildDateButton()
{
    m_setDate = new QPushButton(tr("Datum setzen"), this);
    placeBeforeMessages(m_setDate);
    m_layout->setAlignment(m_setDate, Qt::AlignLeft);
    connect(m_setDate, &QPushButton::clicked, this,
            [this] { write(JSONValue(FieldValues::dateText(FieldValues::todayUTC()))); });
}

void FieldRow::buildDatePicker()
{
    m_datePicker = new QWidget(this);
    auto *pickerRow = new QHBoxLayout(m_datePicker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(4);
    m_date = new QDateEdit(m_datePicker);
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setCalendarPopup(true);
    m_date->setAccessibleName(FieldValues::spokenLabel(m_field));
    WheelGuard::install(m_date);
    pickerRow->addWidget(m_date);
    connect(m_date, &QDateEdit::userDateChanged, this,
            [this](const QDate &date) { write(JSONValue(FieldValues::dateText(date))); });
    if (!m_field.required || m_field.nullable) {
        m_clearDate = new QToolButton(m_datePicker);
        m_clearDate->setAutoRaise(true);
        m_clearDate->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"),
                                              SemanticColors::color(SemanticColor::secondaryText, palette())));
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
    placeBeforeMessages(m_datePicker);
}

void FieldRow::refreshDate(const std::optional<JSONValue> &value)
{
    const auto date = FieldValues::calendarDate(value);
    const bool isString = value && value->isString();
    // What the user types stays in the text field, also once it reads as a
    // plain date on the way to a date with a time: the control under the
    // caret never changes. A value from elsewhere chooses the control anew.
    if (m_dateTyped && !(isString && m_line && m_line->text() == *value->stringValue()))
        m_dateTyped = false;
    const bool asText = isString && (!date || m_dateTyped);
    const bool asButton = !isString && (!m_field.required || m_field.nullable);
    const bool asPicker = !asText && !asButton;
    if (asText && !m_line)
        buildDateText();
    if (asButton && !m_setDate)
        buildDateButton();
    if (asPicker && !m_datePicker)
        buildDatePicker();
    if (m_line)
        m_line->setVisible(asText);
    if (m_setDate)
        m_setDate->setVisible(asButton);
    if (m_datePicker)
        m_datePicker->setVisible(asPicker);
    if (m_caption)
        m_caption->setBuddy(asText ? static_cast<QWidget *>(m_line) : asButton ? static_cast<QWidget *>(m_setDate) : m_date);
    if (asText && m_line->text() != *value->stringValue()) {
        const QSignalBlocker blocker(m_line);
        m_line->setText(*value->stringValue());
    }
    if (asPicker) {
        const QSignalBlocker blocker(m_date);
        m_date->setDate(date.value_or(FieldValues::todayUTC()));
    }
}

} // namespace Ravelsund
