#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace Ravelsund {

// An empty detail or list: a symbol, a title and, where given, a
// description, centred in the space it has.
class ContentUnavailableView : public QWidget
{
    Q_OBJECT

public:
    explicit ContentUnavailableView(QWidget *parent = nullptr);
    ContentUnavailableView(const QString &symbol, const QString &title, const QString &description,
                           QWidget *parent = nullptr);

    void setContent(const QString &symbol, const QString &title, const QString &description = {});
    // Sets the content and shows the view (an empty list's message).
    void showContent(const QString &symbol, const QString &title, const QString &description = {});

    // Adds a button centred below the description (an empty list's way
    // out); the caller connects it.
    QPushButton *addButton(const QString &title);

    QString symbol() const { return m_symbol; }
    QString title() const;
    QString description() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintSymbol();

    QString m_symbol;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_description;
};

} // namespace Ravelsund
