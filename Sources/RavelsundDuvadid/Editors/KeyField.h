#pragma once

#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace Ravelsund {

// The editable key of a dictionary entry: a problem ("Schlüssel fehlt",
// "Gibt es schon") shows while typing; Return or leaving the field renames
// the entry, or puts the old key back when the text has a problem.
class KeyField : public QWidget
{
    Q_OBJECT

public:
    KeyField(QString key, std::function<void(const QString &)> commit, QWidget *parent = nullptr);

    void setKey(const QString &key, const QSet<QString> &taken);
    QLineEdit *edit() const { return m_edit; }
    QString problem() const;

private:
    void finish();

    QString m_key;
    QSet<QString> m_taken;
    std::function<void(const QString &)> m_commit;
    QLineEdit *m_edit;
    QLabel *m_problem;
};

} // namespace Ravelsund
