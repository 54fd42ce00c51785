/*
 * Shows one of three GitHub sign-in states and passes the clicks on to the model's Git workspace.
 * The constructor builds a child widget for each state, and refresh() makes visible the one that
 * state() derives from the workspace's code and login. The view stores no state of its own. A
 * click only asks the workspace to start, stop or sign out, and the display follows when
 * gitHubCodeChanged or gitHubLoginChanged arrives.
 */
#include "Setup/GitHubAccountView.h"

#include "Platform/SemanticColor.h"
#include "Platform/Workspace.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// Plain text is set explicitly because a QLabel otherwise guesses the format and could render a
// text that looks like HTML.
QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The model is kept as a reference and read on each refresh and click, so it has to outlive the
// view.
GitHubAccountView::GitHubAccountView(SiteModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("gitHubAccountView"));
    // One of the three states shows at a time; hidden ones take no room.
    auto *states = new QVBoxLayout(this);
    states->setContentsMargins(0, 0, 0, 0);
    states->setSpacing(0);

    // Waiting for the user to confirm the code on GitHub.
    m_waiting = new QWidget(this);
    auto *waitingColumn = new QVBoxLayout(m_waiting);
    waitingColumn->setContentsMargins(0, 0, 0, 0);
    waitingColumn->setSpacing(8);
    m_code = new QLabel(m_waiting);
    m_code->setObjectName(QStringLiteral("gitHubCode"));
    m_code->setTextFormat(Qt::PlainText);
    // Selectable by mouse and keyboard, so the code can still be copied once the clipboard holds
    // something else.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    codeFont.setPixelSize(26);
    codeFont.setBold(true);
    m_code->setFont(codeFont);
    waitingColumn->addWidget(m_code);
    auto *explanation = rowLabel(
        tr("Der Code ist in der Zwischenablage. Auf der geöffneten GitHub-Seite eingeben und bestätigen."), m_waiting);
    explanation->setWordWrap(true);
    // Room for two lines in narrow sheets, where the layout would give one.
    explanation->setMinimumHeight(explanation->fontMetrics().lineSpacing() * 2 + 2);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    explanation->setPalette(secondary);
    waitingColumn->addWidget(explanation);
    auto *waitRow = new QHBoxLayout();
    waitRow->setSpacing(8);
    // Work of unknown length: a narrow bar without text.
    auto *spinner = new QProgressBar(m_waiting);
    // A range from 0 to 0 puts QProgressBar into its busy mode, which needs no value updates.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(28, 8);
    waitRow->addWidget(spinner);
    // The waiting text keeps its words in narrow sheets.
    QLabel *waitingText = rowLabel(tr("Warte auf Bestätigung …"), m_waiting);
    waitingText->setMinimumWidth(waitingText->sizeHint().width());
    waitRow->addWidget(waitingText);
    waitRow->addStretch(1);
    auto *reopen = new QPushButton(tr("Seite erneut öffnen"), m_waiting);
    reopen->setObjectName(QStringLiteral("reopenPageButton"));
    reopen->setAutoDefault(false);
    // The code is looked up at the click, not captured here, so a newer code opens its own page
    // and a code that is gone opens none.
    connect(reopen, &QPushButton::clicked, this, [this] {
        if (const auto &code = m_model.git()->gitHubCode())
            Workspace::shared().openURL(code->verificationURI);
    });
    waitRow->addWidget(reopen);
    auto *cancel = new QPushButton(tr("Abbrechen"), m_waiting);
    cancel->setObjectName(QStringLiteral("cancelSignInButton"));
    cancel->setAutoDefault(false);
    // The stop is only a request. The waiting state stays visible until the workspace drops the
    // code and signals it.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto &task = m_model.git()->signInTask())
            task->request_stop();
    });
    waitRow->addWidget(cancel);
    waitingColumn->addLayout(waitRow);
    states->addWidget(m_waiting);

    // Signed in.
    m_signedIn = new QWidget(this);
    auto *signedInRow = new QHBoxLayout(m_signedIn);
    signedInRow->setContentsMargins(0, 0, 0, 0);
    signedInRow->setSpacing(8);
    signedInRow->addWidget(rowLabel(tr("Angemeldet als"), m_signedIn));
    signedInRow->addStretch(1);
    m_login = new QLabel(m_signedIn);
    m_login->setObjectName(QStringLiteral("gitHubLogin"));
    m_login->setTextFormat(Qt::PlainText);
    QFont bold = m_login->font();
    bold.setBold(true);
    m_login->setFont(bold);
    signedInRow->addWidget(m_login);
    auto *signOut = new QPushButton(tr("Abmelden"), m_signedIn);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setAutoDefault(false);
    // Nothing is hidden here: the row changes when the workspace reports the changed login.
    connect(signOut, &QPushButton::clicked, this, [this] { m_model.git()->launch(m_model.git()->signOutOfGitHub()); });
    signedInRow->addWidget(signOut);
    states->addWidget(m_signedIn);

    // Not signed in.
    m_signedOut = new QWidget(this);
    auto *signedOutRow = new QHBoxLayout(m_signedOut);
    signedOutRow->setContentsMargins(0, 0, 0, 0);
    signedOutRow->setSpacing(8);
    signedOutRow->addWidget(rowLabel(tr("Nicht angemeldet"), m_signedOut));
    signedOutRow->addStretch(1);
    auto *signIn = new QPushButton(tr("Bei GitHub anmelden …"), m_signedOut);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setAutoDefault(false);
    // The click leaves the view as it is; it turns to waiting once gitHubCodeChanged reports a
    // code.
    connect(signIn, &QPushButton::clicked, this, [this] { m_model.git()->signInToGitHub(); });
    signedOutRow->addWidget(signIn);
    states->addWidget(m_signedOut);

    // Both signals are needed because state() depends on both values.
    connect(m_model.git(), &GitWorkspace::gitHubCodeChanged, this, &GitHubAccountView::refresh);
    connect(m_model.git(), &GitWorkspace::gitHubLoginChanged, this, &GitHubAccountView::refresh);
    // The signals report changes only, so what the workspace already holds is shown here.
    refresh();
}

// The order of the tests matters: with a code and a login both set, the result is waiting, so a
// pending code is not hidden behind an older login.
GitHubAccountView::State GitHubAccountView::state() const
{
    if (m_model.git()->gitHubCode())
        return State::waiting;
    if (m_model.git()->gitHubLogin())
        return State::signedIn;
    return State::signedOut;
}

void GitHubAccountView::refresh()
{
    // The state is read once, so the texts and the three visibilities below agree. It also guards
    // the dereferences: waiting implies a code, signedIn implies a login.
    const State shown = state();
    if (shown == State::waiting)
        m_code->setText(m_model.git()->gitHubCode()->userCode);
    if (shown == State::signedIn)
        m_login->setText(*m_model.git()->gitHubLogin());
    m_waiting->setVisible(shown == State::waiting);
    m_signedIn->setVisible(shown == State::signedIn);
    m_signedOut->setVisible(shown == State::signedOut);
}

} // namespace Ravelsund
