#include "Editors/KeyField.h"

#include "Platform/SemanticColor.h"
#include "Editors/FieldValues.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Ravelsund {

KeyField::KeyField(QString key, std::function<void(const QString &)> commit, QWidget *parent)
    : QWidget(parent), m_key(std::move(key)), m_commit(std::move(commit)), m_edit(new QLineEdit(this)),
      m_problem(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_edit->setPlaceholderText(tr("Schlüssel"));
    m_edit->setAccessibleName(tr("Schlüssel"));
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_edit->setText(m_key);
    layout->addWidget(m_edit);
    QPalette palette = m_problem->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::red, palette));
    m_problem->setPalette(palette);
    m_problem->setVisible(false);
    layout->addWidget(m_problem);
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        const QString text = problem();
        m_problem->setText(text);
        m_problem->setVisible(!text.isEmpty());
    });
    connect(m_edit, &QLineEdit::editingFinished, this, &KeyField::finish);
}

QString KeyField::problem() const
{
    return FieldValues::keyProblem(m_edit->text(), m_key, m_taken).value_or(QString());
}

void KeyField::setKey(const QString &key, const QSet<QString> &taken)
{
    m_taken = taken;
    if (key == m_key && m_edit->hasFocus())
        return;
    m_key = key;
    if (m_edit->text() != key)
        m_edit->setText(key);
}

void KeyField::finish()
{
    const QString text = m_edit->text().trimmed();
    m_problem->setVisible(false);
    if (!problem().isEmpty() || text == m_key) {
        m_edit->setText(m_key);
        return;
    }
    m_commit(text);
}

} // namespace Ravelsund
