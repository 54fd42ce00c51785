#pragma once

#include <QWidget>

class QLabel;

namespace Ravelsund {

// An empty list's message, centred over it: a symbol, a title and, where
// given, a description. Clicks pass through to the list below.
class UnavailableView : public QWidget
{
    Q_OBJECT
public:
    explicit UnavailableView(QWidget *parent = nullptr);

    void show(const QString &symbol, const QString &title, const QString &description = {});
    QString symbol() const;
    QString title() const;
    QString description() const;

private:
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
};

} // namespace Ravelsund
