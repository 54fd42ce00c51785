#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace Ravelsund {

class SiteModel;

// The window's GitHub sign-in, placed into sheets and wizard pages: while a
// sign-in waits, its code (selectable) with the page to enter it; else the
// signed-in login with "Abmelden", or "Nicht angemeldet" with the button
// that starts a sign-in. Shows the model's state only.
class GitHubAccountView : public QWidget
{
    Q_OBJECT
public:
    explicit GitHubAccountView(SiteModel &model, QWidget *parent = nullptr);

    enum class State { waiting, signedIn, signedOut };
    State state() const;

private:
    void refresh();

    SiteModel &m_model;
    QWidget *m_waiting;
    QWidget *m_signedIn;
    QWidget *m_signedOut;
    QLabel *m_code;
    QLabel *m_login;
};

} // namespace Ravelsund
