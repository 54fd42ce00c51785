/*
 * Shows which account the website is uploaded with and lets the user pick another. The constructor
 * builds one of two layouts, a list of signed-in logins for GitHub or a name field for other
 * servers, and refresh fills it from the Git workspace, again on each of its account signals. The
 * sheet keeps no account state of its own: the fixed account is read from the origin address
 * whenever it is needed. The choices for this site go through choose, which closes the sheet and
 * hands the change to the workspace; a further GitHub sign-in does the same from its callback.
 */
#include "Window/SiteAccountSheet.h"

#include "Editors/CardFrame.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Git/GitCredentialHelper.h"
#include "Hosting/GitHubRepoCheck.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Platform/HelpButton.h"
#include "Setup/GitHubAccountView.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// Plain text, so that a login or address containing markup characters appears literally and is not
// read as rich text.
QLabel *label(const QString &text, QWidget *parent, bool wrap = false)
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(wrap);
    return made;
}

// A pixel size of 0 keeps the label's font. The colour is worked out once from the palette at the
// time of the call.
void secondary(QLabel *made, int pixelSize = 0)
{
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette));
    made->setPalette(palette);
    if (pixelSize > 0) {
        QFont font = made->font();
        font.setPixelSize(pixelSize);
        made->setFont(font);
    }
}

QLabel *sectionHeader(const QString &text, QWidget *parent)
{
    auto *made = label(text, parent);
    QFont font = made->font();
    font.setBold(true);
    made->setFont(font);
    return made;
}

// A group on the same rounded card as the other sheets' forms.
QFrame *group(QWidget *parent)
{
    return new CardFrame(parent);
}

// Strips spaces and tabs at both ends but leaves inner ones and other white space. For two spaces,
// "anna" and a tab, start stops at 2 and end at 6, giving the four characters between. A text of
// blanks alone gives an empty string, as the first loop ends at start == end.
QString trimmedBlanks(const QString &text)
{
    int start = 0;
    int end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Shortens an address to its path for the title: "/team/site.git" becomes "team/site". User name
// and host drop out because only the path is used. Without a scheme or host, as with a local path,
// the text comes back unchanged.
QString SiteAccountSheet::repoName(const QString &origin)
{
    const QUrl url(origin);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return origin;
    QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    if (!segments.isEmpty() && segments.last().endsWith(QStringLiteral(".git")))
        segments.last().chop(4);
    return segments.join(u'/');
}

SiteAccountSheet::SiteAccountSheet(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("siteAccountSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Konto für diese Website"));
    setFixedWidth(520);
    // The check is built only to see whether it accepts the origin and is then dropped. The answer
    // fixes the layout for the life of the sheet; refresh later updates values but does not switch
    // between the two forms.
    m_isGitHub = GitHubRepoCheck::make(origin(), HostingSettings::gitHubAPIBase(), HttpExchange::sharedSession())
                     .has_value();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    // Heading.
    auto *heading = new QVBoxLayout();
    heading->setSpacing(4);
    m_title = label(QString(), this, true);
    m_title->setObjectName(QStringLiteral("accountTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    heading->addWidget(m_title);
    auto *intro = label(tr("Mit diesem Konto lädt Ravelsund die Website hoch. Es darf, was das Konto auf dem "
                           "Server darf."),
                        this, true);
    secondary(intro);
    heading->addWidget(intro);
    column->addLayout(heading);

    // Now.
    column->addWidget(sectionHeader(tr("Jetzt"), this));
    auto *now = group(this);
    auto *nowForm = new QFormLayout(now);
    nowForm->setContentsMargins(12, 10, 12, 10);
    nowForm->setHorizontalSpacing(16);
    m_account = label(QString(), now);
    m_account->setObjectName(QStringLiteral("currentAccount"));
    nowForm->addRow(tr("Konto"), m_account);
    m_access = label(QString(), now);
    m_access->setObjectName(QStringLiteral("currentAccess"));
    nowForm->addRow(tr("Zugang"), m_access);
    m_fixedNote = label(tr("Fest für diese Website eingetragen."), now);
    m_fixedNote->setObjectName(QStringLiteral("fixedNote"));
    secondary(m_fixedNote, 12);
    nowForm->addRow(QString(), m_fixedNote);
    column->addWidget(now);

    // Each branch creates members the other leaves unset: the rows here, the field and its two
    // buttons below. refresh and updateApply test for them before use.
    if (m_isGitHub) {
        column->addWidget(sectionHeader(tr("Konten in Ravelsund"), this));
        auto *accounts = group(this);
        auto *accountsColumn = new QVBoxLayout(accounts);
        accountsColumn->setContentsMargins(12, 10, 12, 10);
        accountsColumn->setSpacing(8);
        m_gitHubRows = new QWidget(accounts);
        m_gitHubRowsLayout = new QVBoxLayout(m_gitHubRows);
        m_gitHubRowsLayout->setContentsMargins(0, 0, 0, 0);
        m_gitHubRowsLayout->setSpacing(8);
        accountsColumn->addWidget(m_gitHubRows);
        column->addWidget(accounts);
        auto *footer = label(tr("Beim Anmelden nimmt GitHub das Konto, das im Browser angemeldet ist. Für ein anderes "
                                "Konto dort erst wechseln oder die Seite in einem privaten Fenster öffnen."),
                             this, true);
        secondary(footer, 12);
        column->addWidget(footer);
    } else {
        column->addWidget(sectionHeader(tr("Anderes Konto"), this));
        auto *other = group(this);
        auto *otherColumn = new QVBoxLayout(other);
        otherColumn->setContentsMargins(12, 10, 12, 10);
        otherColumn->setSpacing(8);
        auto *otherForm = new QFormLayout();
        otherForm->setHorizontalSpacing(16);
        otherForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        m_other = new QLineEdit(other);
        m_other->setObjectName(QStringLiteral("otherAccountField"));
        m_other->setPlaceholderText(tr("Benutzername auf dem Server"));
        m_other->setAccessibleName(tr("Konto"));
        // Empty, whatever the fixed account: the name typed is the whole new
        // one (the current account shows above, under "Jetzt").
        otherForm->addRow(tr("Konto"), m_other);
        otherColumn->addLayout(otherForm);
        auto *buttons = new QHBoxLayout();
        m_withoutFixed = new QPushButton(tr("Ohne festes Konto"), other);
        m_withoutFixed->setObjectName(QStringLiteral("withoutFixedButton"));
        // Push buttons in a dialog are auto-default, so one with the focus would take Enter.
        // Turning this off leaves "Fertig" as the default button.
        m_withoutFixed->setAutoDefault(false);
        // No value means no fixed account, which is different from choosing an account with an
        // empty name.
        connect(m_withoutFixed, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
        buttons->addWidget(m_withoutFixed);
        buttons->addStretch(1);
        m_apply = new QPushButton(tr("Übernehmen"), other);
        m_apply->setObjectName(QStringLiteral("applyButton"));
        m_apply->setAutoDefault(false);
        connect(m_apply, &QPushButton::clicked, this, [this] {
            if (m_apply->isEnabled())
                choose(trimmedBlanks(m_other->text()));
        });
        buttons->addWidget(m_apply);
        otherColumn->addLayout(buttons);
        column->addWidget(other);
        auto *footer = label(tr("Hat Ravelsund für das Konto noch keinen Zugang, fragt es danach nach einem Token."),
                             this, true);
        secondary(footer, 12);
        column->addWidget(footer);
        connect(m_other, &QLineEdit::textChanged, this, &SiteAccountSheet::updateApply);
    }

    // Closing row.
    auto *closing = new QHBoxLayout();
    closing->addWidget(new HelpButton(QStringLiteral("pflege/zugang/"), this));
    closing->addStretch(1);
    m_done = new QPushButton(tr("Fertig"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, [this] {
        // A sign-in still waiting for the browser is stopped when the user is done. The other ways
        // of closing in this class call accept directly, so a sign-in that has just succeeded does
        // not stop its own task.
        if (auto &task = m_model->git()->signInTask())
            task->request_stop();
        accept();
    });
    closing->addWidget(m_done);
    column->addSpacing(8);
    column->addLayout(closing);

    // The loop works because these signals all have the same signature, so their pointers share
    // one type.
    for (auto signal : {&GitWorkspace::gitHubAccountsChanged, &GitWorkspace::gitHubCodeChanged, &GitWorkspace::siteAccountChanged,
                        &GitWorkspace::siteAccountSourceChanged, &GitWorkspace::siteOriginChanged})
        connect(m_model->git(), signal, this, &SiteAccountSheet::refresh);
    // Has to come last: it writes to the labels and rows created above, whose texts are still
    // empty.
    refresh();
}

// A site without an origin gives an empty string, so callers need no separate case for it.
QString SiteAccountSheet::origin() const
{
    return m_model->git()->siteOrigin().value_or(QString());
}

std::optional<QString> SiteAccountSheet::fixedUser() const
{
    return GitCredentialHelper::user(origin());
}

// Safe to repeat at any time after construction: labels are overwritten and the GitHub rows are
// rebuilt from nothing, so no old row has to be matched with a new login.
void SiteAccountSheet::refresh()
{
    const std::optional<QString> fixed = fixedUser();
    m_title->setText(tr("Konto für ") + repoName(origin()));
    // A dash stands in while no account is known.
    m_account->setText(m_model->git()->siteAccount().value_or(QStringLiteral("–")));
    m_access->setText(m_model->git()->siteAccountSource() == GitWorkspace::CredentialSource::gitHelper
                          ? tr("Git-Zugang dieses Computers")
                          : tr("Anmeldung in Ravelsund"));
    m_fixedNote->setVisible(fixed.has_value());
    // The button takes the fixed account away, so it shows only when there is one. It does not
    // exist in the GitHub layout.
    if (m_withoutFixed)
        m_withoutFixed->setVisible(fixed.has_value());
    updateApply();
    // The form for other servers is complete at this point.
    if (!m_gitHubRows)
        return;

    // The GitHub rows, made anew: the logins, the default account, and the
    // further sign-in (or the waiting sign-in in its place).
    while (QLayoutItem *item = m_gitHubRowsLayout->takeAt(0)) {
        // takeAt removes the item from the layout but leaves its widget alive under the parent.
        // deleteLater is needed because a refresh can be set off by a click on one of these very
        // buttons, which must outlive its own signal.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // An item taken from a layout belongs to the caller.
        delete item;
    }
    for (const QString &login : m_model->git()->gitHubAccounts()) {
        auto *row = new QWidget(m_gitHubRows);
        row->setObjectName(QStringLiteral("loginRow"));
        row->setProperty("login", login);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(label(login, row));
        layout->addStretch(1);
        // Without a fixed account this matches no login, so every row offers its button. With one,
        // the matching row shows the check mark in place of the button.
        if (fixed == login) {
            auto *check = new QLabel(row);
            check->setPixmap(SymbolIcon::icon(QStringLiteral("checkmark.circle"),
                                              SemanticColors::color(SemanticColor::secondaryText, palette()))
                                 .pixmap(14, 14));
            layout->addWidget(check);
            auto *chosen = label(tr("Für diese Website"), row);
            chosen->setObjectName(QStringLiteral("chosenLabel"));
            secondary(chosen);
            layout->addWidget(chosen);
        } else {
            auto *take = new QPushButton(tr("Für diese Website nehmen"), row);
            take->setObjectName(QStringLiteral("takeButton"));
            take->setAutoDefault(false);
            // The login is captured by value, as the loop variable is gone when the click comes.
            connect(take, &QPushButton::clicked, this, [this, login] { choose(login); });
            layout->addWidget(take);
        }
        m_gitHubRowsLayout->addWidget(row);
    }
    // Going back to the default account only makes sense while one is fixed.
    if (fixed) {
        auto *standard = new QPushButton(tr("Wieder das Standardkonto nehmen"), m_gitHubRows);
        standard->setObjectName(QStringLiteral("standardAccountButton"));
        standard->setAutoDefault(false);
        standard->setToolTip(tr("Konto aus der Adresse entfernen: Dann gilt Gits Zugang dieses Computers bzw. dein "
                                "erstes Konto in Ravelsund."));
        connect(standard, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
        m_gitHubRowsLayout->addWidget(standard, 0, Qt::AlignLeft);
    }
    // While a code is waiting, its view takes the place of the button, so a second sign-in cannot
    // be started from here. gitHubCodeChanged brings the refresh that swaps them.
    if (m_model->git()->gitHubCode()) {
        m_gitHubRowsLayout->addWidget(new GitHubAccountView(*m_model, m_gitHubRows));
    } else {
        auto *signIn = new QPushButton(tr("Mit weiterem Konto anmelden …"), m_gitHubRows);
        signIn->setObjectName(QStringLiteral("signInFurtherButton"));
        signIn->setAutoDefault(false);
        connect(signIn, &QPushButton::clicked, this, [this] {
            // The new login becomes this site's account once signed in.
            QPointer<SiteAccountSheet> sheet(this);
            std::weak_ptr<SiteModel> weak = m_model;
            m_model->git()->signInToGitHub([sheet, weak](QString login) -> QCoro::Task<> {
                if (sheet)
                    sheet->accept();
                // If the model is gone the new login is simply not assigned. Otherwise the locked
                // pointer keeps the model alive until the account is set.
                if (std::shared_ptr<SiteModel> model = weak.lock())
                    co_await model->git()->setSiteAccount(login);
            });
        });
        m_gitHubRowsLayout->addWidget(signIn, 0, Qt::AlignLeft);
    }
    // The number of rows may have changed, so the height is fitted again; the width stays fixed.
    adjustSize();
}

// Does nothing in the GitHub layout, which has no such button. refresh calls it too, because a
// change of the fixed account alters the result without any typing.
void SiteAccountSheet::updateApply()
{
    if (!m_apply)
        return;
    const QString typed = trimmedBlanks(m_other->text());
    // With "anna" fixed, typing " anna " leaves the button off and "ben" turns it on. The
    // comparison respects case. Without a fixed account any name that is not blank will do.
    m_apply->setEnabled(!typed.isEmpty() && typed != fixedUser());
}

// Closes the sheet first and does not wait for the result. The local pointer holds the model
// through accept, so the last line does not depend on the sheet's member.
void SiteAccountSheet::choose(std::optional<QString> account)
{
    const std::shared_ptr<SiteModel> model = m_model;
    accept();
    model->git()->launch(model->git()->setSiteAccount(std::move(account)));
}

} // namespace Ravelsund
