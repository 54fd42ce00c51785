#pragma once

#include <QString>
#include <QToolButton>

namespace Ravelsund {

// The small round help button that stands beside the subject it explains (a
// sheet's bottom row, a wizard's footer): a question mark in a circle, no
// text. Pressing it asks the help centre for its page.
class HelpButton : public QToolButton
{
    Q_OBJECT
public:
    explicit HelpButton(const QString &path, QWidget *parent = nullptr);

    QString path() const { return m_path; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    QString m_path;
};

} // namespace Ravelsund
