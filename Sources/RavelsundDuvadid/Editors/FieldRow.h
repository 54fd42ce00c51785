#pragma once

#include "Editors/FieldEnvironment.h"
#include "Editors/ValueBinding.h"
#include "ProjectModel/Field.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QMimeData;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Ravelsund {

class GrowingTextEdit;
class ImageThumbnail;
class IssueList;
class NestedEditor;
class ReferencePicker;

// Edits one field of an entry: a control for the field's kind, the
// conversion between the control and the stored value, and the field's
// errors and warnings under it. The row keeps no copy of the value: it reads
// its binding on every refresh and writes through it as the user edits.
// Refreshing updates the controls in place, so a control being typed into
// keeps its focus and caret.
class FieldRow : public QWidget
{
    Q_OBJECT

public:
    FieldRow(Field field, ValueBinding value, FieldEnvironment environment = {}, QWidget *parent = nullptr);
    ~FieldRow() override;

    const Field &field() const { return m_field; }
    // Re-reads the value and shows the messages.
    void refresh(const QStringList &issues = {}, const QStringList &warnings = {});

    static bool editable(const FieldKind &kind) { return FieldValues::editable(kind); }

    // Image fields (declared with image(), or elements of a list of images)
    // and the text fields that get the file line: a thumbnail of the named
    // image and the button that chooses a file.
    bool isImageField() const;
    bool isFileField() const;
    // The file chooser while it is open.
    QFileDialog *fileChooser() const;
    // Opens the file chooser (images only for an image field).
    void chooseFile();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Control { Text, Reference, Number, Boolean, Choice, Date, Object, List, Dictionary, ReadOnly };

    void build();
    void buildCaption(bool shown);
    void refreshControl(const std::optional<JSONValue> &value);
    void refreshDate(const std::optional<JSONValue> &value);
    void buildDateText();
    void buildDateButton();
    void buildDatePicker();
    void refreshChoice(const std::optional<JSONValue> &value);
    void write(const FieldValues::Change &change);
    void write(std::optional<JSONValue> value);
    void buildFileLine();
    // Adds a widget made after the row was built above its messages.
    void placeBeforeMessages(QWidget *widget);
    void showMessages(bool warnings, const QStringList &messages);
    void refreshFileLine(const std::optional<JSONValue> &value);
    // The button beside the thumbnail where both fit at full width, under
    // it where they do not: its title is never cut short.
    void arrangeFileLine();
    // Files dropped on a text row are taken while files can be placed for
    // the entry; only the first is imported.
    bool takesDrop(const QMimeData *data) const;
    void importFile(const QString &file);
    QLineEdit *makeLineEdit();
    bool usesCaption() const;
    // The collection a reference names: the row's own, else the one the
    // enclosing list or dictionary hands down.
    std::optional<QString> referenceTarget() const;

    Field m_field;
    ValueBinding m_value;
    FieldEnvironment m_environment;
    Control m_control = Control::ReadOnly;
    // The value the controls show; an equal value read on refresh leaves
    // them as they are (caret, selection, half-typed number text).
    std::optional<std::optional<JSONValue>> m_shown;

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_caption = nullptr;
    GrowingTextEdit *m_text = nullptr;
    QLabel *m_counter = nullptr;
    // The text's value ends in a line feed that the box does not show.
    bool m_trailingNewline = false;
    QLineEdit *m_line = nullptr;
    QCheckBox *m_switch = nullptr;
    QComboBox *m_choice = nullptr;
    QWidget *m_datePicker = nullptr;
    QDateEdit *m_date = nullptr;
    QToolButton *m_clearDate = nullptr;
    // The date's text field holds what the user typed.
    bool m_dateTyped = false;
    QPushButton *m_setDate = nullptr;
    QLabel *m_summary = nullptr;
    ReferencePicker *m_reference = nullptr;
    QLabel *m_referenceNote = nullptr;
    bool m_offersFileLine = false;
    QWidget *m_fileLine = nullptr;
    ImageThumbnail *m_thumbnail = nullptr;
    QToolButton *m_fileButton = nullptr;
    QPointer<QFileDialog> m_chooser;
    NestedEditor *m_nested = nullptr;
    IssueList *m_issues = nullptr;
    IssueList *m_warnings = nullptr;
};

} // namespace Ravelsund
