/*
 * Collects what a clone needs and hands it to the model's cloning object. One dialog serves two
 * providers: m_provider decides which page shows and which conditions canClone() checks. Bound
 * fields write their text to the settings, and changes from elsewhere come back through
 * followSetting(), with m_writing breaking the loop. refresh() brings notes, rows and the clone
 * button in line with the fields. The keychain question and the e-mail lookup are coroutines that
 * hold a QPointer, so an answer arriving after the sheet is gone is dropped.
 */
#include "Setup/CloneSheet.h"

#include "Collections/CollectionWidgets.h"
#include "Foundation/PoolRun.h"
#include "Git/GitCredentials.h"
#include "Git/GitIdentity.h"
#include "Git/RemoteAddress.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Git/SiteCloning.h"
#include "Model/SiteModel.h"
#include "Platform/HelpButton.h"
#include "Settings/SettingsNotifier.h"
#include "Setup/GitHubAccountView.h"
#include "Tooling/Shell.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

const QString providerKey = QStringLiteral("clone.provider");
const QString urlKey = QStringLiteral("clone.url");
const QString gitHubURLKey = QStringLiteral("clone.githubURL");
const QString serviceKey = QStringLiteral("clone.service");
const QString accountKey = QStringLiteral("clone.account");
const QString emailKey = QStringLiteral("clone.email");
// The author's name as typed for a clone that has not succeeded yet; a
// successful clone makes it the name for changes ("git.author").
const QString authorKey = QStringLiteral("clone.author");

// The address as it may be kept: without user information, so a token typed
// into it reaches no setting.
QString storable(const QString &address)
{
    return RemoteAddress::redacted(address);
}

// The row starts hidden and without text. refresh() hands it a message, or none, through
// setNote().
QWidget *warningRow(const QString &name, QWidget *parent)
{
    QWidget *row = CollectionWidgets::symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(),
                                                  SemanticColor::orange, parent, 11);
    row->setObjectName(name);
    row->hide();
    return row;
}

QLabel *footer(const QString &text, QWidget *parent)
{
    QLabel *label = CollectionWidgets::caption(text, parent, SemanticColor::secondaryText);
    label->setContentsMargins(8, 0, 8, 0);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The column of one page of the sheet: its cards and notes, flush with
// the page.
QVBoxLayout *pageColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return column;
}

} // namespace

// The word is both the button's caption and the value stored under "clone.provider". With another
// spelling, a stored choice of GitHub would be read as Gitea by providerFrom().
QString CloneSheet::toString(Provider provider)
{
    return provider == Provider::github ? QStringLiteral("GitHub") : QStringLiteral("Gitea");
}

// Anything but the exact word "GitHub" means Gitea, also "github" in lower case or a missing
// setting. So the sheet starts with Gitea when nothing is stored.
CloneSheet::Provider CloneSheet::providerFrom(const QString &text)
{
    return text == QLatin1String("GitHub") ? Provider::github : Provider::gitea;
}

QString CloneSheet::fullUserName()
{
    // The account's comment field can hold several parts separated by commas, with the full name
    // first: "Anna Muster,Room 4,555" gives "Anna Muster". A user without an entry gets an empty
    // name.
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0).trimmed();
    return {};
}

CloneSheet::CloneSheet(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("cloneSheet"));
    setWindowTitle(tr("Aus Git holen"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);

    QBoxLayout *outer = sheetColumn(this);

    // The provider, as a segmented control.
    auto *providerRow = new QHBoxLayout;
    providerRow->setSpacing(12);
    auto *providerLabel = new QLabel(tr("Anbieter"), this);
    providerRow->addStretch(1);
    providerRow->addWidget(providerLabel);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    m_giteaButton = new QPushButton(toString(Provider::gitea), this);
    m_giteaButton->setObjectName(QStringLiteral("giteaButton"));
    m_gitHubButton = new QPushButton(toString(Provider::github), this);
    m_gitHubButton->setObjectName(QStringLiteral("gitHubButton"));
    for (QPushButton *button : {m_giteaButton, m_gitHubButton}) {
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise, and Return would then
        // press the one with the focus. Switched off here and on the cancel button, it leaves
        // Return to the clone button.
        button->setAutoDefault(false);
        button->setMinimumWidth(96);
        group->addButton(button);
        segments->addWidget(button);
    }
    providerLabel->setBuddy(m_giteaButton);
    providerRow->addLayout(segments);
    providerRow->addStretch(1);
    outer->addLayout(providerRow);

    m_gitHubPage = new QWidget(this);
    buildGitHubSection(m_gitHubPage);
    outer->addWidget(m_gitHubPage);
    m_giteaPage = new QWidget(this);
    buildGiteaSections(m_giteaPage);
    outer->addWidget(m_giteaPage);
    auto *identityPage = new QWidget(this);
    buildIdentitySection(identityPage);
    outer->addWidget(identityPage);

    // The bottom row: help, then the sheet's two buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new HelpButton(QStringLiteral("pflege/zugang/"), this));
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    m_clone = new QPushButton(tr("Holen"), this);
    m_clone->setObjectName(QStringLiteral("clone"));
    m_clone->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_clone);
    // Height left over goes above the buttons, never into the cards.
    outer->addStretch(1);
    outer->addSpacing(4);
    outer->addLayout(buttons);

    // The fields of the main cards start at one edge (the options keep
    // their own, longer label to themselves).
    QList<QFormLayout *> forms = findChildren<QFormLayout *>();
    // The form of the options is recognised by the field it holds. The search needs the three
    // sections above to be built already, as it looks through the dialog's finished children.
    forms.removeIf([this](QFormLayout *form) { return form->indexOf(m_customService) >= 0; });
    // The first pass finds the widest label and the second gives that width to each of them as a
    // minimum: hints of 90 and 160 both end at 160. Rows without a label widget, such as those of
    // the warnings, are skipped.
    int labelWidth = 0;
    for (QFormLayout *form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget())
                labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
    for (QFormLayout *form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                item->widget()->setMinimumWidth(labelWidth);
                if (auto *label = qobject_cast<QLabel *>(item->widget()))
                    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }

    // The stored values, then the bindings.
    QSettings settings;
    // The provider is set directly here. setProvider() could store a value and run refresh()
    // before the fields below are filled and connected.
    m_provider = providerFrom(settings.value(providerKey).toString());
    (m_provider == Provider::github ? m_gitHubButton : m_giteaButton)->setChecked(true);
    // The name typed for a clone that failed, else the name given before,
    // else the login's full name.
    const QString typedAuthor = settings.value(authorKey).toString();
    const QString storedAuthor = settings.value(QStringLiteral("git.author")).toString().trimmed();
    m_author->setText(!typedAuthor.trimmed().isEmpty() ? typedAuthor
                      : storedAuthor.isEmpty()         ? fullUserName()
                                                       : storedAuthor);
    // The setText() above emits no textEdited, so a name taken from the login or from "git.author"
    // is not stored as if it had been typed. Only the user's own typing lands under this key.
    connect(m_author, &QLineEdit::textEdited, this, [](const QString &text) { QSettings().setValue(authorKey, text); });
    bind(m_url, urlKey);
    bind(m_gitHubURL, gitHubURLKey);
    bind(m_customService, serviceKey);
    bind(m_account, accountKey);
    bind(m_email, emailKey);
    connect(m_url, &QLineEdit::textEdited, this, &CloneSheet::urlEdited);
    for (QLineEdit *field : {m_author, m_token})
        connect(field, &QLineEdit::textChanged, this, &CloneSheet::refresh);
    connect(m_giteaButton, &QPushButton::clicked, this, [this] { setProvider(Provider::gitea); });
    connect(m_gitHubButton, &QPushButton::clicked, this, [this] { setProvider(Provider::github); });
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, &CloneSheet::followSetting);
    connect(m_model->git(), &GitWorkspace::gitHubLoginChanged, this, &CloneSheet::refresh);
    connect(m_model->git(), &GitWorkspace::gitHubCodeChanged, this, &CloneSheet::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &CloneSheet::reject);
    connect(m_clone, &QPushButton::clicked, this, &CloneSheet::startClone);
    // The first refresh. The texts were set before their signals were connected, so until here
    // nothing has chosen the visible page, asked the keychain or decided whether the clone button
    // is enabled.
    refresh();

    // The commit e-mail of the user's Git, when none is kept yet.
    m_model->launch(this, lookUpEmail(QPointer<CloneSheet>(this)));
}

void CloneSheet::buildGitHubSection(QWidget *page)
{
    using namespace CollectionWidgets;
    QVBoxLayout *column = pageColumn(page);
    QBoxLayout *card = section(QString(), column, page);
    QFormLayout *fields = formIn(card);
    m_gitHubURL = new QLineEdit(card->parentWidget());
    m_gitHubURL->setObjectName(QStringLiteral("gitHubURL"));
    m_gitHubURL->setPlaceholderText(QStringLiteral("https://github.com/anna/website.git"));
    fields->addRow(tr("Adresse des Repositorys"), m_gitHubURL);
    m_gitHubProblem = warningRow(QStringLiteral("gitHubProblem"), card->parentWidget());
    fields->addRow(QString(), m_gitHubProblem);
    card->addWidget(rowSeparator(card->parentWidget()));
    m_accountView = new GitHubAccountView(*m_model, card->parentWidget());
    card->addWidget(m_accountView);
    column->addWidget(footer(tr("Ravelsund arbeitet mit den Rechten deines GitHub-Kontos. Sperrt eine Organisation "
                                "fremde Apps, gibt ein Owner „Ravelsund“ einmal frei."),
                             page));
}

void CloneSheet::buildGiteaSections(QWidget *page)
{
    using namespace CollectionWidgets;
    QVBoxLayout *column = pageColumn(page);

    QBoxLayout *card = section(QString(), column, page);
    QWidget *cardWidget = card->parentWidget();
    QFormLayout *fields = formIn(card);
    m_url = new QLineEdit(cardWidget);
    m_url->setObjectName(QStringLiteral("url"));
    m_url->setPlaceholderText(QStringLiteral("http://192.168.1.20:3000/anna/website.git"));
    fields->addRow(tr("Adresse des Repositorys"), m_url);
    m_urlProblem = warningRow(QStringLiteral("urlProblem"), cardWidget);
    fields->addRow(QString(), m_urlProblem);
    m_account = new QLineEdit(cardWidget);
    m_account->setObjectName(QStringLiteral("account"));
    m_account->setPlaceholderText(tr("Benutzername bei Gitea"));
    fields->addRow(tr("Konto"), m_account);
    m_token = new QLineEdit(cardWidget);
    m_token->setObjectName(QStringLiteral("token"));
    m_token->setEchoMode(QLineEdit::Password);
    fields->addRow(tr("Token"), m_token);

    m_tokenFound = symbolLabel(QStringLiteral("key.fill"), tr("Token im Schlüsselbund gefunden"),
                               SemanticColor::secondaryText, page, 11);
    m_tokenFound->setObjectName(QStringLiteral("tokenFound"));
    m_tokenFound->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_tokenFound);
    m_tokenNote = footer(tr("Das Token kommt nach dem erfolgreichen Holen in den Schlüsselbund, nicht in eine Datei."),
                         page);
    m_tokenNote->setObjectName(QStringLiteral("tokenNote"));
    column->addWidget(m_tokenNote);

    // "Weitere Optionen", collapsed at first.
    column->addSpacing(6);
    QBoxLayout *optionsCard = section(QString(), column, page);
    QWidget *optionsWidget = optionsCard->parentWidget();
    m_optionsButton = new QToolButton(optionsWidget);
    m_optionsButton->setObjectName(QStringLiteral("optionsButton"));
    m_optionsButton->setText(tr("Weitere Optionen"));
    m_optionsButton->setArrowType(Qt::RightArrow);
    m_optionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_optionsButton->setAutoRaise(true);
    optionsCard->addWidget(m_optionsButton);
    m_options = new QWidget(optionsWidget);
    auto *optionsColumn = new QVBoxLayout(m_options);
    optionsColumn->setContentsMargins(0, 0, 0, 0);
    optionsColumn->setSpacing(6);
    auto *serviceFields = new QFormLayout;
    serviceFields->setContentsMargins(0, 0, 0, 0);
    serviceFields->setHorizontalSpacing(12);
    serviceFields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    serviceFields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_customService = new QLineEdit(m_options);
    m_customService->setObjectName(QStringLiteral("customService"));
    serviceFields->addRow(tr("Schlüsselbund-Eintrag (Dienst)"), m_customService);
    optionsColumn->addLayout(serviceFields);
    optionsColumn->addWidget(caption(tr("Leer lassen, dann legt die App den Eintrag selbst an. Nur ausfüllen, wenn das "
                                        "Token schon unter einem eigenen Namen im Schlüsselbund liegt."),
                                     m_options, SemanticColor::secondaryText));
    m_options->hide();
    optionsCard->addWidget(m_options);
    // A disclosure, not a button that stays pressed.
    connect(m_optionsButton, &QToolButton::clicked, this, [this] {
        // isVisibleTo() tells whether the options are shown within the sheet, whatever the state
        // of the sheet itself. Plain isVisible() would also be false while the window is not on
        // screen.
        const bool shown = !m_options->isVisibleTo(this);
        m_optionsButton->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        m_options->setVisible(shown);
        fitHeight();
    });
}

void CloneSheet::buildIdentitySection(QWidget *page)
{
    using namespace CollectionWidgets;
    QVBoxLayout *column = pageColumn(page);
    QBoxLayout *card = section(QString(), column, page);
    QFormLayout *fields = formIn(card);
    m_author = new QLineEdit(card->parentWidget());
    m_author->setObjectName(QStringLiteral("author"));
    fields->addRow(tr("Dein Name für Änderungen"), m_author);
    m_email = new QLineEdit(card->parentWidget());
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholderText(QStringLiteral("anna@beispiel.de"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    fields->addRow(tr("E-Mail für Änderungen"), m_email);
    m_identityForm = fields;
    m_emailWarning = symbolLabel(QStringLiteral("exclamationmark.triangle"),
                                 tr("Das sieht nicht nach einer E-Mail-Adresse aus."), SemanticColor::orange, page, 11);
    m_emailWarning->setObjectName(QStringLiteral("emailWarning"));
    m_emailWarning->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_emailWarning);
    m_identityNote = footer(QString(), page);
    m_identityNote->setObjectName(QStringLiteral("identityNote"));
    column->addWidget(m_identityNote);
}

// Loads a field from its setting and from then on stores its changes. The text is set before the
// signal is connected, so loading writes nothing back. All fields bound here share the same steps;
// the two address fields are also stripped of user information, in the setting at once and in the
// field when editing ends.
void CloneSheet::bind(QLineEdit *field, const QString &key)
{
    field->setText(QSettings().value(key).toString());
    // A long address shows from its beginning.
    field->setCursorPosition(0);
    connect(field, &QLineEdit::textChanged, this, [this, field, key](const QString &text) {
        const QString kept = (key == urlKey || key == gitHubURLKey) ? storable(text) : text;
        // Comparing with the stored value avoids needless notifications. While user information is
        // being typed into an address, the stripped text may stay the same and nothing is written.
        // m_writing covers just the write, so that followSetting() does not answer this field's
        // own change.
        if (QSettings().value(key).toString() != kept) {
            m_writing = true;
            SettingsNotifier::write(key, kept);
            m_writing = false;
        }
        refresh();
    });
    // An address shows without user information once it is typed.
    if (key == urlKey || key == gitHubURLKey) {
        connect(field, &QLineEdit::editingFinished, this, [field] {
            // Stripping waits until editing ends, because replacing the text during typing would
            // take characters away under the cursor. The new text passes through the handler above
            // once more, which finds it already stored.
            const QString kept = storable(field->text());
            if (kept != field->text())
                field->setText(kept);
        });
    }
}

// Takes over a setting that was changed outside this sheet. The sheet's own writes are recognised
// by m_writing and ignored; otherwise a write would come back and could replace the text the user
// is still typing.
void CloneSheet::followSetting(const QString &key)
{
    if (m_writing)
        return;
    const QString value = QSettings().value(key).toString();
    const auto follow = [&value](QLineEdit *field) {
        // A field that differs from the setting only by its user information is left alone: the
        // setting holds the stripped form, and the typed text keeps its longer one until editing
        // ends.
        if (field->text() != value && storable(field->text()) != value)
            field->setText(value);
    };
    if (key == urlKey)
        follow(m_url);
    else if (key == gitHubURLKey)
        follow(m_gitHubURL);
    else if (key == serviceKey)
        follow(m_customService);
    else if (key == accountKey)
        follow(m_account);
    else if (key == emailKey)
        follow(m_email);
    else if (key == providerKey) {
        const Provider provider = providerFrom(value);
        if (provider != m_provider)
            setProvider(provider);
    }
}

// Switches the provider, for a click as well as for a changed setting. Checking the button comes
// first so that it is right even on the early return. That return needs both the member and the
// stored text to match: on a first start Gitea is shown but not stored, and a click on it still
// saves the choice.
void CloneSheet::setProvider(Provider provider)
{
    (provider == Provider::github ? m_gitHubButton : m_giteaButton)->setChecked(true);
    if (provider == m_provider && QSettings().value(providerKey).toString() == toString(provider))
        return;
    m_provider = provider;
    m_writing = true;
    SettingsNotifier::write(providerKey, toString(provider));
    m_writing = false;
    refresh();
}

// Runs on textEdited, so an address that followSetting() puts into the field does not change the
// account. An account that is neither empty nor the last suggestion was typed by the person and
// stays. If the last suggestion was "an" and the field still says "an", the next key may turn it
// into "ann"; had the person written "bob", it would remain "bob". An address without a suggestion
// empties a suggested account again.
void CloneSheet::urlEdited()
{
    // The address names its user or owner: the account, until the person
    // types one of their own. While the address is typed key by key, the
    // suggestion follows it.
    const QString current = m_account->text();
    if (!current.isEmpty() && current != m_suggestedAccount)
        return;
    const QString suggestion = GitCredentials::suggestedAccount(m_url->text()).value_or(QString());
    m_suggestedAccount = suggestion;
    if (suggestion != current)
        m_account->setText(suggestion);
}

// The name of the keychain entry: the one typed in the options, without surrounding spaces, or
// else the one derived from the address. It is empty while neither gives a name, and callers take
// that as not ready.
QString CloneSheet::service() const
{
    const QString custom = m_customService->text().trimmed();
    if (!custom.isEmpty())
        return custom;
    return GitCredentials::keychainService(m_url->text()).value_or(QString());
}

bool CloneSheet::hasStoredToken() const
{
    const QString name = service();
    const QString account = m_account->text();
    if (name.isEmpty() || account.isEmpty())
        return false;
    // Reads the last answer without asking anew, so it can be called on each refresh. The answer
    // counts only for the service and account now in the fields. While a question is open or the
    // fields have moved on, it reports no token.
    return !m_askingKeychain && m_askedService == name && m_askedAccount == account && m_storedToken;
}

void CloneSheet::askKeychain()
{
    const QString name = service();
    const QString account = m_account->text();
    // The same pair is not asked twice in a row. This also ends a circle: the answer calls
    // refresh(), which calls askKeychain() again with unchanged fields.
    if (name.isEmpty() || account.isEmpty() || (name == m_askedService && account == m_askedAccount))
        return;
    // The Secret Service is asked off the GUI thread; the newest question's
    // answer counts.
    m_askedService = name;
    m_askedAccount = account;
    m_askingKeychain = true;
    // Each question gets the next number, and its answer is taken only while that number is still
    // the newest. If question 1 for "an" answers after question 2 for "ann" was sent, 1 no longer
    // equals 2 and the late answer is dropped.
    const quint64 round = ++m_keychainRound;
    QPointer<CloneSheet> sheet(this);
    QFuture<bool> asking = runInPool([name, account] { return GitCredentials::hasKeychainEntry(name, account); });
    m_model->launch(this, takeKeychainAnswer(sheet, asking, round));
}

QCoro::Task<> CloneSheet::takeKeychainAnswer(QPointer<CloneSheet> sheet, QFuture<bool> asking, quint64 round)
{
    const bool found = co_await asking;
    // The sheet may have been closed and deleted during the wait, so the pointer is tested before
    // any member is read.
    if (!sheet || sheet->m_keychainRound != round)
        co_return;
    sheet->m_storedToken = found;
    sheet->m_askingKeychain = false;
    sheet->refresh();
}

// Decides whether the clone button is enabled, and startClone() asks it again. An author name is
// needed for both providers. GitHub then needs an accepted address and a finished sign-in; Gitea
// needs address, service, account, a token and a plausible e-mail.
bool CloneSheet::canClone() const
{
    if (m_author->text().isEmpty())
        return false;
    if (m_provider == Provider::github) {
        const QString url = m_gitHubURL->text();
        // A login alone is not enough: while a sign-in code is still pending, the clone has to
        // wait. The address is tested in its stored form, without user information and surrounding
        // spaces.
        return !url.isEmpty() && m_model->git()->gitHubLogin() && !m_model->git()->gitHubCode()
               && !SiteCloning::gitHubAddressRefusal(url) && GitCredentials::maySendToken(storable(url.trimmed()));
    }
    const QString url = m_url->text();
    if (url.isEmpty() || service().isEmpty() || m_account->text().isEmpty())
        return false;
    // A token already in the keychain does as well as a typed one. While the keychain is still
    // being asked, hasStoredToken() is false, and an empty token field keeps the button off until
    // the answer refreshes the sheet.
    if (!hasStoredToken() && m_token->text().isEmpty())
        return false;
    if (!GitIdentity::isPlausibleEmail(m_email->text()))
        return false;
    // The token goes only to its own server, over http only to this computer.
    return GitCredentials::maySendToken(storable(url.trimmed())) && !SiteCloning::serviceRefusal(service(), url);
}

// Derives the whole visible state from the fields, the stored answer and the model's sign-in
// state, so it can run after any change and in any order. It changes no field's text, which keeps
// it from setting itself off through textChanged.
void CloneSheet::refresh()
{
    using namespace CollectionWidgets;
    const bool github = m_provider == Provider::github;
    m_gitHubPage->setVisible(github);
    m_giteaPage->setVisible(!github);
    // GitHub changes use the account's anonymous address, so the e-mail row goes, label and field
    // together, while the author's name stays for both providers.
    m_identityForm->setRowVisible(m_email, !github);

    if (!github)
        askKeychain();

    // GitHub: an address elsewhere gets no token of the account.
    std::optional<QString> gitHubProblem;
    const QString gitHubURL = m_gitHubURL->text();
    if (!gitHubURL.trimmed().isEmpty()) {
        if (const std::optional<QString> refusal = SiteCloning::gitHubAddressRefusal(gitHubURL))
            gitHubProblem = refusal;
        else if (RemoteAddress::isPlainHttpToOtherComputer(storable(gitHubURL.trimmed())))
            gitHubProblem = InsecureTokenAddressError().message();
    }
    setNote(m_gitHubProblem, gitHubProblem);

    // Gitea: the token's way and where it is kept.
    std::optional<QString> urlProblem;
    const QString url = storable(m_url->text().trimmed());
    // The warning about plain http to another computer goes first. The check of the service
    // follows only when that one does not apply, and an empty address gives no warning at all.
    if (RemoteAddress::isPlainHttpToOtherComputer(url))
        urlProblem = InsecureTokenAddressError().message();
    else if (!url.isEmpty())
        urlProblem = SiteCloning::serviceRefusal(service(), url);
    setNote(m_urlProblem, urlProblem);
    const bool stored = hasStoredToken();
    m_token->setPlaceholderText(stored ? tr("Im Schlüsselbund vorhanden – nur zum Ersetzen eingeben")
                                       : tr("Zugangs-Token aus Gitea"));
    m_tokenFound->setVisible(stored);
    m_tokenNote->setVisible(!stored);
    m_customService->setPlaceholderText(GitCredentials::keychainService(m_url->text()).value_or(QStringLiteral("ravelsund-git:…")));

    // The identity's footer.
    const bool badEmail = !github && !m_email->text().isEmpty() && !GitIdentity::isPlausibleEmail(m_email->text());
    m_emailWarning->setVisible(badEmail);
    m_identityNote->setVisible(!badEmail);
    m_identityNote->setText(
        github ? tr("Steht als Autor in jeder Änderung, mit der anonymen GitHub-Adresse deines Kontos. Ravelsund holt "
                    "die Website einmal in den Ordner „Websites“ in deinem Benutzerordner.")
               : tr("Steht mit dem Namen in jeder Änderung. Nimm die Adresse deines Gitea-Kontos, dann zeigt Gitea die "
                    "Änderungen bei dir an. Ravelsund holt die Website einmal in den Ordner „Websites“ in deinem "
                    "Benutzerordner."));

    m_clone->setEnabled(canClone());
    fitHeight();
    emit refreshed();
}

// One refresh can follow another within the same event, for instance when a typed address also
// changes the account. The flag gathers such calls into a single resize on the next pass of the
// event loop.
void CloneSheet::fitHeight()
{
    // Once the rows shown or hidden have their new sizes.
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_fitQueued = false;
        // Layout requests still waiting are delivered now, so that adjustSize() measures the rows
        // as they are after showing and hiding, not with their former sizes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        adjustSize();
    });
}

// Cancelling also asks a running GitHub sign-in to stop, since that task belongs to the model and
// would outlive the sheet. Escape takes the same way, because QDialog calls reject() for it.
void CloneSheet::reject()
{
    if (auto &task = m_model->git()->signInTask())
        task->request_stop();
    QDialog::reject();
}

// Copies the values into locals, closes the sheet and only then launches the clone. After accept()
// nothing reads a member, and the task is launched by the cloning object, so it does not hang on
// the life of the sheet. The local shared pointer holds the model through the call.
void CloneSheet::startClone()
{
    if (!canClone())
        return;
    // The values as they are now; the sheet goes first.
    const std::shared_ptr<SiteModel> model = m_model;
    const QString author = m_author->text();
    if (m_provider == Provider::github) {
        const QString url = m_gitHubURL->text();
        accept();
        model->cloning()->launch(model->cloning()->cloneFromGitHub(url, author));
        return;
    }
    const QString url = m_url->text();
    const QString account = m_account->text();
    const QString email = m_email->text();
    const QString keychainService = service();
    // An empty field becomes no token rather than an empty one. canClone() has then already seen a
    // token in the keychain.
    const std::optional<QString> token = m_token->text().isEmpty() ? std::nullopt : std::optional(m_token->text());
    // Cleared only after the copy was taken, so the typed token does not stay in the field of a
    // closed sheet. Clearing triggers a refresh, which no longer matters to the values copied
    // above.
    m_token->clear();
    accept();
    model->cloning()->launch(model->cloning()->clone(url, keychainService, account, token, author, email));
}

// Suggests the e-mail address from the user's Git configuration. It asks from the home directory,
// and only when the field is empty, so a stored address is not replaced. A failing command or an
// implausible answer leaves the field empty.
QCoro::Task<> CloneSheet::lookUpEmail(QPointer<CloneSheet> sheet)
{
    if (!sheet || !sheet->m_email->text().isEmpty())
        co_return;
    sheet->m_lookingUpEmail = true;
    auto asking = Shell::output(QStringLiteral("git config --get user.email"), QDir::homePath());
    const std::pair<int, QString> answer = co_await asking;
    // The shell command runs while the sheet stays usable, so both the sheet and its field are
    // looked at again afterwards. Setting the text goes through bind(), which also stores the
    // address.
    if (!sheet)
        co_return;
    sheet->m_lookingUpEmail = false;
    // Typed meanwhile: the user's text stays.
    if (answer.first == 0 && sheet->m_email->text().isEmpty() && GitIdentity::isPlausibleEmail(answer.second))
        sheet->m_email->setText(answer.second);
    // Sent even when nothing was filled in, so that a listener learns the lookup has ended.
    emit sheet->refreshed();
}

} // namespace Ravelsund
