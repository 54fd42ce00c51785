#pragma once

#include <QPushButton>

#include <memory>

class QLabel;

namespace Ravelsund {

class BusyIndicator;
class SiteModel;

// The sidebar's first row: whether the open site is ready ("Prüfe …",
// "Nicht bereit", "Bereit"); a click opens the site check.
class HealthButton : public QPushButton
{
    Q_OBJECT
public:
    explicit HealthButton(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);

    QString stateText() const;
    QString symbolName() const { return m_symbolName; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState();

    std::shared_ptr<SiteModel> m_model;
    BusyIndicator *m_busy;
    QLabel *m_icon;
    QLabel *m_text;
    QString m_symbolName;
};

} // namespace Ravelsund
