#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace Ravelsund {

class SiteModel;

// A calm strip above the editor while the open entry's file was changed or
// removed by another program and edits are pending, with what the person
// can do about it: read the file again or keep their version over it; save
// their version anew where the file was, or discard it. Hidden otherwise.
class DocumentBanner : public QWidget
{
    Q_OBJECT

public:
    explicit DocumentBanner(SiteModel *model, QWidget *parent = nullptr);

    QLabel *text() const { return m_text; }
    // "Neu laden" / "Neu sichern", and "Meine Fassung behalten" / "Verwerfen".
    QPushButton *firstButton() const { return m_first; }
    QPushButton *secondButton() const { return m_second; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void first();
    void second();

    SiteModel *m_model;
    QLabel *m_icon;
    QLabel *m_text;
    QPushButton *m_first;
    QPushButton *m_second;
};

} // namespace Ravelsund
