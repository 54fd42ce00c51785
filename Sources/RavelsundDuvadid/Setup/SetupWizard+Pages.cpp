/*
 * Builds the nine pages of the setup wizard once and then keeps the current one in line with
 * m_state. Handlers such as the folder picker's change m_state and call refresh, and refreshPages
 * writes the state back into the widgets, so the state and not a widget decides what is shown.
 * buildPages has to run before refreshPages, which uses the page members without testing most of
 * them, and it needs m_pages, m_model and m_creator to be set as far as they will be. Static
 * helpers derive texts from a State alone, and currentToken picks the token the server checks use.
 * Long jobs, such as making schemas, run as coroutines.
 */
#include "Setup/SetupWizard.h"

#include "Git/AsyncKeychain.h"
#include "Collections/CollectionWidgets.h"
#include "Git/GitCredentials.h"
#include "Git/RemoteAddress.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Preview/EnvironmentRow.h"
#include "Tooling/PackageManager.h"
#include "ProjectModel/EntryTemplate.h"
#include "Setup/GitHubAccountView.h"
#include "Setup/SiteCreation.h"
#include "Setup/SiteUpload.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

using namespace CollectionWidgets;

namespace {

// A path in one line, cut at its head when it is too long.
class PathLabel : public QLabel
{
public:
    // The path lives in m_path and is drawn by paintEvent, so QLabel's own text stays empty. The
    // ignored width lets a long path be cut instead of widening the page.
    PathLabel(const QString &name, QWidget *parent) : QLabel(parent)
    {
        setObjectName(name);
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        colour(this, SemanticColor::secondaryText);
    }
    // The tooltip carries the full path, since the drawn one may be cut. QLabel does not know of
    // m_path, so the repaint must be requested here.
    void setPath(const QString &path)
    {
        m_path = path;
        setToolTip(path);
        update();
    }
    QString path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Cutting at the left keeps the end in view, where the site's folder name stands: a long
        // path ending in "Websites/mein-verein" might show as "…/mein-verein".
        const QString shown = fontMetrics().elidedText(m_path, Qt::ElideLeft, contentsRect().width());
        painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    // With an empty label text QLabel would have nothing to measure, so the height of one line is
    // given here. The width is just a hint, as the size policy ignores it.
    QSize sizeHint() const override { return {100, fontMetrics().height()}; }

private:
    QString m_path;
};

// The request text: selectable, on a soft rounded fill.
class RequestText : public QLabel
{
public:
    // Plain text format keeps a typed name with "<" or "&" from being read as markup. The margins
    // of 8 hold the text off the edge of the fill drawn behind it.
    explicit RequestText(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setContentsMargins(8, 8, 8, 8);
        QFont font = this->font();
        font.setPixelSize(12);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill is the text colour at 5 percent opacity, so it follows a light or a dark
        // palette without a colour of its own.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Pulled in by half a pixel on each side: a label of 200 by 60 gets a fill of 199 by 59.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // QLabel opens its own painter on this widget, and two may not be active on it at once.
        // The fill comes first so that the text lies on top.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The fixed plain format matters because these labels show names, addresses and paths, which Qt
// could otherwise take for rich text.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A section whose header and card show or hide together.
QWidget *sectionBox(const QString &header, QBoxLayout *into, QWidget *parent, QBoxLayout **card)
{
    // The returned box is what callers show or hide; the layout for the content goes out through
    // card. Hiding just the card would leave its header standing.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    *card = section(header, layout, box);
    into->addWidget(box);
    return box;
}

// Removes the widgets that sit directly in the layout. Rows must therefore be added as one widget
// each; widgets inside a nested layout would stay on the page.
void clear(QBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Out of the page at once; gone once the event that led here is done.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Without a parent the old row is no longer found as a child of the page, although it
            // still exists until the event loop deletes it.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it does not delete the widget it
        // held.
        delete item;
    }
}

// A symbol beside a title and, below it, an optional detail.
QWidget *symbolRow(const QString &symbol, SemanticColor color, const QString &title,
                   const std::optional<QString> &detail, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(SymbolIcon::icon(symbol, SemanticColors::color(color, parent->palette())).pixmap(16, 16));
    // The pixmap no longer tells which symbol it came from, so the name is kept as a property.
    icon->setProperty(SymbolIcon::symbolProperty, symbol);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto *titleLabel = plain(title, row);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    lines->addWidget(titleLabel);
    // Without a detail no label is made, so the row does not keep an empty second line.
    if (detail) {
        auto *detailLabel = caption(*detail, row, SemanticColor::secondaryText);
        detailLabel->setObjectName(QStringLiteral("rowDetail"));
        lines->addWidget(detailLabel);
    }
    layout->addLayout(lines, 1);
    return row;
}

// A check result: a green check or a red cross, the title, an optional detail.
QWidget *resultRow(bool ok, const QString &title, const std::optional<QString> &detail, QWidget *parent)
{
    QWidget *row = symbolRow(ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                             ok ? SemanticColor::green : SemanticColor::red, title, detail, parent);
    // Stores the outcome on the row itself, so it can be read without looking at icon or colour.
    row->setProperty("ok", ok);
    return row;
}

// For findings that are neither good nor bad: same look as a result row, but grey and without the
// "ok" property.
QWidget *infoRow(const QString &title, const QString &detail, QWidget *parent)
{
    return symbolRow(QStringLiteral("info.circle"), SemanticColor::secondaryText, title, detail, parent);
}

// A button of a page: Return in a field of the page does not press it.
QPushButton *pageButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// A form row of a path and the button that changes it.
QHBoxLayout *pathRow(QWidget *path, QPushButton *change)
{
    // The path takes the stretch and the button keeps its natural width, so a wider window shows
    // more of the path.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(path, 1);
    row->addWidget(change);
    return row;
}

QLineEdit *field(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Setting an equal text would still move the cursor to the end, which would disturb typing in the
// middle of a field, as a refresh can follow an edit. A null field is skipped.
void syncText(QLineEdit *edit, const QString &text)
{
    if (edit && edit->text() != text)
        edit->setText(text);
}

// Saves the window's edits, then opens the folder; a failed save (which the
// model reports) keeps the site shown.
QCoro::Task<> openAfterSaving(std::shared_ptr<SiteModel> model, QString folder)
{
    // The model is held by value because the wizard is already closed when this runs. Without
    // unsaved edits the folder is opened directly.
    if (model->hasChanges()) {
        auto saving = model->save();
        co_await saving;
        // Remaining changes are the sign that the save failed; opening the folder now would
        // replace the site that holds them.
        if (model->hasChanges())
            co_return;
    }
    auto opening = model->siteOpening()->open(folder);
    co_await opening;
}

// The note on the pages takes its words from the error class, so both say the same.
QString insecureText()
{
    return InsecureTokenAddressError().message();
}

} // namespace

// -- computed ---------------------------------------------------------------

std::optional<QString> SetupWizard::keychainService(const State &state)
{
    // The name is derived from the server address alone, not from the repository, so repositories
    // on one server share it. Without a known server there is none.
    if (!state.api)
        return std::nullopt;
    return GitCredentials::keychainService(state.api->server().toString(QUrl::FullyEncoded));
}

// A typed token wins over the stored one and is trimmed, since pasting often brings blanks or a
// line break. With neither a token nor a known server the result is empty. State is taken by value
// so that the coroutine does not depend on the wizard staying alive.
QCoro::Task<QString> SetupWizard::currentToken(State state)
{
    if (!state.token.isEmpty())
        co_return state.token.trimmed();
    const std::optional<QString> service = keychainService(state);
    if (!service)
        co_return QString();
    QString token;
    // The lambda refers to locals of this coroutine. They live in its frame, which stays in place
    // while the read is awaited.
    QCoro::Task<> reading =
        AsyncKeychain::run([&] { token = GitCredentials::fromKeychain(*service, state.account).token; });
    co_await std::move(reading);
    co_return token;
}

namespace {

// Turns the proposed name into one fit for a repository. If nothing usable remains, the request
// suggests "website", so its name line is not left blank.
QString requestName(const QString &repoName)
{
    const QString slug = EntryTemplate::slug(repoName);
    return slug.isEmpty() ? QStringLiteral("website") : slug;
}

} // namespace

// Both values go into one arg call, which replaces %1 and %2 in a single pass; a "%2" typed into
// the name is thus left as it is.
QString SetupWizard::adminRequest(const State &state)
{
    // An account not yet entered shows as "…", which marks the gap in the text to be sent.
    const QString account = state.account.isEmpty() ? QStringLiteral("…") : state.account;
    return tr("Bitte lege in unserem Gitea ein Repository für unsere Website an:\n"
              "• Name: %1, Sichtbarkeit: privat\n"
              "• Nichts vorbelegen: kein README, keine .gitignore, keine Lizenz – es muss leer bleiben.\n"
              "• Mir (Konto %2) Schreibrecht geben: im Repository Einstellungen → Mitarbeiter, Recht „Schreiben“. "
              "Gehört es einer Organisation, geht auch ein Team mit Schreibrecht.\n"
              "• Schick mir danach die Adresse des Repositorys.\n"
              "Danke!")
        .arg(requestName(state.repoName), account);
}

// The counterpart for GitHub. The account comes from the login passed in rather than from State,
// because State's account belongs to the Gitea pages.
QString SetupWizard::gitHubAdminRequest(const State &state, const std::optional<QString> &login)
{
    return tr("Bitte lege auf GitHub ein Repository für unsere Website an:\n"
              "• Name: %1, Sichtbarkeit: Private\n"
              "• Nichts vorbelegen: kein README, keine .gitignore, keine Lizenz – es muss leer bleiben.\n"
              "• Mir (Konto %2) Schreibrecht geben: Settings → Collaborators (bzw. ein Team der Organisation) mit "
              "der Rolle „Write“.\n"
              "• Falls die Organisation fremde Apps sperrt: meine Anfrage für „Ravelsund“ freigeben (Settings → "
              "Third-party access).\n"
              "• Schick mir danach die Adresse des Repositorys.\n"
              "Danke!")
        .arg(requestName(state.repoName), login.value_or(QString()));
}

// Reads the result of the check for the chosen destination, so the name is empty until that check
// has passed. Destinations other than GitHub use the repository found through Gitea or plain Git.
QString SetupWizard::targetName(const State &state)
{
    if (state.destination == Destination::github)
        return state.gitHubRepo ? state.gitHubRepo->owner() + u'/' + state.gitHubRepo->name() : QString();
    return state.repository ? state.repository->fullName : QString();
}

// Reads the plan from the folder each time. refreshPages uses the other overload with a plan it
// keeps, to avoid doing this on each refresh.
QStringList SetupWizard::planLines(const State &state)
{
    if (!state.folder)
        return {};
    return planLines(state, SiteUpload::plan(*state.folder));
}

QStringList SetupWizard::planLines(const State &state, const SiteUpload::Plan &plan)
{
    if (!state.folder)
        return {};
    // The first three lines depend on the plan, the last two are there for every folder. A plan
    // that only needs a commit thus gives three lines: commit, upload, open.
    QStringList lines;
    if (plan.fixGitignore)
        lines << tr("die .gitignore anpassen, damit die Schemas mitkommen");
    if (plan.initRepository)
        lines << tr("Git im Ordner anlegen");
    if (plan.commit)
        lines << tr("alle Dateien committen");
    lines << tr("nach %1 hochladen").arg(targetName(state));
    lines << tr("den Ordner im Git-Modus öffnen: Gesichert wird auf den Entwurf, „Veröffentlichen“ bringt ihn live");
    return lines;
}

QString SetupWizard::logTail(const QStringList &log)
{
    // Keeps the last 60 lines: a log of 75 starts at index 15. For a log of 20 the difference is
    // negative, and the lower bound of 0 returns it whole.
    return log.mid(std::max<qsizetype>(0, log.size() - 60)).join(u'\n');
}

// -- building ---------------------------------------------------------------

void SetupWizard::buildPages()
{
    // In the order of Step. Each page is a column of sections on top, what
    // is left of the height below them.
    using Build = void (SetupWizard::*)(QWidget *content, QBoxLayout *column);
    // refreshPages uses the number of the step as the index of the page. A new step therefore
    // needs its builder at the same position in this list, or later steps would show the wrong
    // page.
    for (Build build : {&SetupWizard::sourcePage, &SetupWizard::createPage, &SetupWizard::folderPage,
                        &SetupWizard::destinationPage, &SetupWizard::giteaRepoPage, &SetupWizard::giteaAccessPage,
                        &SetupWizard::githubAccountPage, &SetupWizard::githubRepoPage, &SetupWizard::uploadPage}) {
        // Created without a parent; addWidget on the stack takes ownership below.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 8, 20, 8);
        column->setSpacing(12);
        (this->*build)(content, column);
        column->addStretch(1);
        content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_pages->addWidget(content);
    }
}

QAbstractButton *SetupWizard::choice(const QString &title, const QString &detail, const QString &symbol,
                                     QBoxLayout *into, QButtonGroup *group, int id)
{
    // The row is parented to the widget that carries the card's layout, so it is in the right
    // window from the start.
    auto *row = new QWidget(into->parentWidget());
    auto *layout = new QGridLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(1);
    auto *radio = new QRadioButton(title, row);
    radio->setIcon(SymbolIcon::icon(symbol, radio));
    radio->setIconSize(QSize(16, 16));
    radio->setProperty(SymbolIcon::symbolProperty, symbol);
    layout->addWidget(radio, 0, 0, Qt::AlignLeft);
    // The detail starts 44 pixels in: 16 for the icon plus 28 for the radio mark and the gaps.
    auto *detailLabel = caption(detail, row, SemanticColor::secondaryText);
    detailLabel->setObjectName(QStringLiteral("choiceDetail"));
    // Under the title, past the radio mark and the symbol.
    detailLabel->setContentsMargins(radio->iconSize().width() + 28, 0, 0, 0);
    layout->addWidget(detailLabel, 1, 0);
    // Each radio button sits in a row widget of its own, where Qt's automatic exclusion among
    // siblings does not reach the others. The group makes them exclusive and hands back the id,
    // which is the enum value.
    group->addButton(radio, id);
    into->addWidget(row);
    return radio;
}

// The ids given to the group are the values of Source, which lets the handler and refreshPages
// convert between button and state without a table.
void SetupWizard::sourcePage(QWidget *content, QBoxLayout *column)
{
    QBoxLayout *card = section(tr("Was möchtest du tun?"), column, content);
    m_sources = new QButtonGroup(content);
    QAbstractButton *fresh = choice(tr("Neue Website anlegen"), tr("Mit Blog-Vorlage, fertig für Ravelsund."),
                                    QStringLiteral("sparkles"), card, m_sources, int(Source::newSite));
    fresh->setObjectName(QStringLiteral("sourceNew"));
    // A new site needs the creator, so the choice stays visible but cannot be taken without one.
    // This is decided once, while the page is built.
    fresh->setEnabled(m_creator != nullptr);
    choice(tr("Vorhandene Website öffnen oder mit Git verbinden"),
           tr("Ein Ordner mit einer Astro-Website auf diesem Computer."), QStringLiteral("folder"), card, m_sources,
           int(Source::folder))
        ->setObjectName(QStringLiteral("sourceFolder"));
    choice(tr("Website liegt schon in Gitea oder GitHub"),
           tr("Holt sie einmal auf diesen Computer, in den Ordner „Websites“."), QStringLiteral("arrow.down.circle"),
           card, m_sources, int(Source::git))
        ->setObjectName(QStringLiteral("sourceGit"));
    // idClicked follows a click by the user and not setChecked, so refreshPages can select a
    // button without coming back here.
    connect(m_sources, &QButtonGroup::idClicked, this, [this](int id) { setSource(Source(id)); });
}

void SetupWizard::createPage(QWidget *content, QBoxLayout *column)
{
    QFormLayout *form = formIn(section(QString(), column, content));
    m_nameField = field(QStringLiteral("nameField"), content);
    m_nameField->setPlaceholderText(tr("z. B. Mein Verein"));
    // textEdited reports typing but not setText. That lets syncText write into the field during a
    // refresh without calling the handler again.
    connect(m_nameField, &QLineEdit::textEdited, this, &SetupWizard::setName);
    form->addRow(tr("Name"), m_nameField);
    // refreshPages casts this member back to PathLabel without a check, so no other kind of widget
    // may be put here.
    m_createFolder = new PathLabel(QStringLiteral("createFolder"), content);
    QPushButton *change = pageButton(tr("Ändern …"), QStringLiteral("changeParent"), content);
    connect(change, &QPushButton::clicked, this, [this] {
        // The panel opens in the present parent folder. The choice replaces it in the state, and
        // the refresh puts the site's folder name behind it again.
        pickFolder(tr("Hier anlegen"), m_state.parent, [this](const QString &chosen) {
            m_state.parent = chosen;
            refresh();
        });
    });
    form->addRow(tr("Ordner"), pathRow(m_createFolder, change));
    m_keepSamples = new QCheckBox(tr("Beispielbeiträge behalten"), content);
    m_keepSamples->setObjectName(QStringLiteral("keepSamples"));
    // Set before the signal is connected, so the handler does not run a refresh while the pages
    // are still being built.
    m_keepSamples->setChecked(true);
    // toggled also fires for changes made in code. No loop arises, because refreshPages sets the
    // box to the very value stored here and an unchanged box sends no signal.
    connect(m_keepSamples, &QCheckBox::toggled, this, [this](bool keep) {
        m_state.keepSamples = keep;
        refresh();
    });
    form->addRow(QString(), m_keepSamples);
    column->addWidget(pageFooter(tr("Komponenten aus der Bibliothek lassen sich später über das Menü „Website“ "
                                    "hinzufügen."),
                                 content));

    QBoxLayout *progressCard = nullptr;
    // The section stays hidden until the creator has left its idle state; refreshPages decides
    // that.
    m_progressSection = sectionBox(tr("Fortschritt"), column, content, &progressCard);
    m_log = new QPlainTextEdit(content);
    m_log->setObjectName(QStringLiteral("creatorLog"));
    m_log->setReadOnly(true);
    m_log->setFrameShape(QFrame::NoFrame);
    // A fixed height lets the log scroll inside its box, so the page does not grow with each line.
    m_log->setFixedHeight(140);
    m_log->viewport()->setAutoFillBackground(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_log->setFont(mono);
    colour(m_log, SemanticColor::secondaryText);
    // The edit draws its text with the palette's Text role, so the secondary colour is set for
    // that role as well.
    QPalette palette = m_log->palette();
    palette.setColor(QPalette::Text, SemanticColors::color(SemanticColor::secondaryText, palette));
    m_log->setPalette(palette);
    progressCard->addWidget(m_log);
    m_progressSection->hide();
}

// Lets the user pick an existing folder and shows what the check found there. The page itself has
// no result rows; refreshResult makes them from the state.
void SetupWizard::folderPage(QWidget *content, QBoxLayout *column)
{
    QFormLayout *form = formIn(section(QString(), column, content));
    m_folderPath = new PathLabel(QStringLiteral("folderPath"), content);
    QPushButton *choose = pageButton(tr("Wählen …"), QStringLiteral("chooseFolder"), content);
    // The panel starts at the folder chosen before, or in the parent for new sites when there is
    // none yet.
    connect(choose, &QPushButton::clicked, this, [this] {
        pickFolder(tr("Prüfen"), m_state.folder.value_or(m_state.parent),
                   [this](const QString &chosen) { chooseFolder(chosen); });
    });
    form->addRow(tr("Ordner"), pathRow(m_folderPath, choose));

    QBoxLayout *resultCard = nullptr;
    m_resultSection = sectionBox(tr("Ergebnis"), column, content, &resultCard);
    // Kept as a layout because refreshResult empties and refills it; the section around it is what
    // gets shown or hidden.
    m_resultRows = resultCard;
    m_resultSection->hide();
}

// Offers the three destinations, whose ids are the values of Destination. Below them sits a
// shortcut for a site that already has a remote, which needs no new repository.
void SetupWizard::destinationPage(QWidget *content, QBoxLayout *column)
{
    QBoxLayout *card = section(tr("Ziel"), column, content);
    m_destinations = new QButtonGroup(content);
    choice(tr("Nur auf diesem Computer"),
           tr("Ravelsund speichert direkt im Ordner, alte Fassungen kommen in eine Sicherung."),
           QStringLiteral("desktopcomputer"), card, m_destinations, int(Destination::local))
        ->setObjectName(QStringLiteral("destinationLocal"));
    choice(tr("Gitea"), tr("Eigener Git-Server, z. B. im Heimnetz."), QStringLiteral("server.rack"), card,
           m_destinations, int(Destination::gitea))
        ->setObjectName(QStringLiteral("destinationGitea"));
    choice(tr("GitHub"), HostingSettings::gitHubHost(), QStringLiteral("globe"), card, m_destinations,
           int(Destination::github))
        ->setObjectName(QStringLiteral("destinationGitHub"));
    connect(m_destinations, &QButtonGroup::idClicked, this,
            [this](int id) { setDestination(Destination(id)); });

    QBoxLayout *originCard = nullptr;
    m_originSection = sectionBox(QString(), column, content, &originCard);
    m_originText = plain(QString(), content);
    m_originText->setObjectName(QStringLiteral("originText"));
    originCard->addWidget(m_originText);
    QPushButton *open = pageButton(tr("Im Git-Modus öffnen"), QStringLiteral("openInGitMode"), content);
    connect(open, &QPushButton::clicked, this, &SetupWizard::openInGitMode);
    originCard->addWidget(open, 0, Qt::AlignLeft);
    // Shown later when the folder check has found an origin address.
    m_originSection->hide();
}

// Builds the text to send to an admin for both the Gitea and the GitHub page. The flag chooses
// which member receives the label, and with it which request refreshPages writes into it.
QWidget *SetupWizard::requestBlock(QBoxLayout *card, bool gitHub)
{
    auto *block = new QWidget(card->parentWidget());
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFormLayout *form = formIn(layout);
    QLineEdit *name = field(QStringLiteral("repoNameField"), block);
    connect(name, &QLineEdit::textEdited, this, &SetupWizard::setRepoName);
    // Both pages edit the same proposed name. Collecting the fields lets a refresh bring whichever
    // is shown up to date.
    m_repoNameFields << name;
    form->addRow(tr("Name (Vorschlag)"), name);
    auto *text = new RequestText(block);
    text->setObjectName(QStringLiteral("requestText"));
    (gitHub ? m_gitHubRequest : m_giteaRequest) = text;
    layout->addWidget(text);
    QPushButton *copy = pageButton(tr("Text kopieren"), QStringLiteral("copyRequest"), block);
    // Label and button belong to the same block, so the captured pointer is valid as long as the
    // button can be clicked. The text is read at the click and thus holds the latest name.
    connect(copy, &QPushButton::clicked, this, [text] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text->text());
    });
    layout->addWidget(copy, 0, Qt::AlignLeft);
    card->addWidget(block);
    return block;
}

// Asks for the repository's address and, for users who have none yet, holds a folded request to
// the admin.
void SetupWizard::giteaRepoPage(QWidget *content, QBoxLayout *column)
{
    QFormLayout *form = formIn(section(QString(), column, content));
    m_repoAddressField = field(QStringLiteral("repoAddressField"), content);
    m_repoAddressField->setPlaceholderText(QStringLiteral("http://192.168.1.20:3000/verein/website.git"));
    m_repoAddressField->installEventFilter(this);
    connect(m_repoAddressField, &QLineEdit::textEdited, this, &SetupWizard::setRepoAddress);
    form->addRow(tr("Adresse des Repositorys"), m_repoAddressField);
    m_repoInsecure = symbolLabel(QStringLiteral("exclamationmark.triangle"), insecureText(), SemanticColor::orange,
                                 content, 11);
    m_repoInsecure->setObjectName(QStringLiteral("insecureNote"));
    // Hidden until the typed address turns out to be plain HTTP to another computer.
    m_repoInsecure->hide();
    form->addRow(QString(), m_repoInsecure);
    column->addWidget(pageFooter(tr("In Gitea im Repository oben rechts den HTTP-Link kopieren (oder einfach die "
                                    "Adresse aus dem Browser). „Weiter“ prüft, ob dort Gitea antwortet."),
                                 content));

    QBoxLayout *requestCard = section(QString(), column, content);
    m_adminToggle = new QToolButton(content);
    m_adminToggle->setObjectName(QStringLiteral("adminRequestToggle"));
    m_adminToggle->setText(tr("Noch kein Repository? Bitte an den Admin"));
    m_adminToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_adminToggle->setAutoRaise(true);
    m_adminToggle->setArrowType(Qt::RightArrow);
    // The click changes just the state; arrow and block follow in refreshPages, so they cannot
    // disagree with it or with each other.
    connect(m_adminToggle, &QToolButton::clicked, this, [this] {
        m_state.showAdminRequest = !m_state.showAdminRequest;
        refresh();
    });
    requestCard->addWidget(m_adminToggle, 0, Qt::AlignLeft);
    m_adminBlock = requestBlock(requestCard, false);
    m_adminBlock->hide();
}

// Serves two kinds of server. Gitea shows the token steps, a plain Git server hides them and
// relabels the fields; refreshPages switches between the two by m_state.plainGit.
void SetupWizard::giteaAccessPage(QWidget *content, QBoxLayout *column)
{
    QBoxLayout *steps = section(QString(), column, content);
    steps->addWidget(plain(tr("1. Token-Seite öffnen und dort anmelden."), content));
    QPushButton *tokenPage = pageButton(tr("Token-Seite in Gitea öffnen"), QStringLiteral("openTokenPage"), content);
    connect(tokenPage, &QPushButton::clicked, this, [this] {
        // The page is built before an address is known, so the server is looked up at the click
        // and may be absent.
        if (m_state.api)
            Workspace::shared().openURL(m_state.api->tokenPage());
    });
    steps->addWidget(tokenPage, 0, Qt::AlignLeft);
    steps->addWidget(plain(tr("2. Neues Token anlegen: Name „Ravelsund“, Berechtigungen „repository: Lesen und "
                              "Schreiben“ und „user: Lesen“."),
                           content));
    steps->addWidget(plain(tr("3. Das angezeigte Token kopieren und hier einsetzen."), content));
    // The widget around all three steps and the button, so that they can be hidden together.
    m_giteaTokenSteps = steps->parentWidget();

    QBoxLayout *card = section(QString(), column, content);
    QFormLayout *form = formIn(card);
    m_tokenField = field(QStringLiteral("tokenField"), content);
    // Hides the characters of the secret on the screen.
    m_tokenField->setEchoMode(QLineEdit::Password);
    connect(m_tokenField, &QLineEdit::textEdited, this, &SetupWizard::setToken);
    // "Token" for Gitea; a plain Git server takes the account's password.
    m_tokenLabel = new QLabel(tr("Token"), content);
    m_tokenLabel->setObjectName(QStringLiteral("tokenLabel"));
    // Passing a ready label to addRow makes no buddy link, unlike passing a text, so it is set by
    // hand. The label is kept as a member because its text changes with the kind of server.
    m_tokenLabel->setBuddy(m_tokenField);
    form->addRow(m_tokenLabel, m_tokenField);
    m_accountField = field(QStringLiteral("accountField"), content);
    m_accountField->setPlaceholderText(tr("Benutzername bei Gitea"));
    connect(m_accountField, &QLineEdit::textEdited, this, &SetupWizard::setAccount);
    form->addRow(tr("Konto"), m_accountField);
    m_plainGitNote = plain(tr("Kein Gitea-Server – Zugang wird über Git geprüft"), content);
    m_plainGitNote->setObjectName(QStringLiteral("plainGitNote"));
    m_plainGitNote->hide();
    card->addWidget(m_plainGitNote);
    // Starts without a text, since the name of the repository is known only after the check.
    m_giteaConfirmed = symbolLabel(QStringLiteral("checkmark.circle.fill"), QString(), SemanticColor::green, content);
    m_giteaConfirmed->setObjectName(QStringLiteral("giteaConfirmed"));
    m_giteaConfirmed->hide();
    card->addWidget(m_giteaConfirmed);
    m_accessInsecure = symbolLabel(QStringLiteral("exclamationmark.triangle"), insecureText(), SemanticColor::orange,
                                   content, 11);
    m_accessInsecure->setObjectName(QStringLiteral("insecureNote"));
    m_accessInsecure->hide();
    card->addWidget(m_accessInsecure);
    // Left empty here because the sentence names the repository and depends on the kind of server.
    m_accessFooter = pageFooter(QString(), content);
    m_accessFooter->setObjectName(QStringLiteral("accessFooter"));
    column->addWidget(m_accessFooter);
}

// The view gets the model and looks after the account itself, which is why refreshPages has
// nothing to fill for this step.
void SetupWizard::githubAccountPage(QWidget *content, QBoxLayout *column)
{
    QBoxLayout *card = section(QString(), column, content);
    card->addWidget(new GitHubAccountView(*m_model, content));
}

// The request comes first because the address to enter below is the answer to it. Unlike on the
// Gitea page the block is not folded, so the returned widget is not needed.
void SetupWizard::githubRepoPage(QWidget *content, QBoxLayout *column)
{
    QBoxLayout *requestCard = section(tr("1. Diese Bitte an den Admin schicken"), column, content);
    requestBlock(requestCard, true);

    QBoxLayout *card = section(tr("2. Adresse eintragen, die der Admin zurückschickt"), column, content);
    QFormLayout *form = formIn(card);
    m_gitHubAddressField = field(QStringLiteral("gitHubAddressField"), content);
    m_gitHubAddressField->setPlaceholderText(QStringLiteral("https://") + HostingSettings::gitHubHost()
                                             + QStringLiteral("/verein/website.git"));
    m_gitHubAddressField->installEventFilter(this);
    connect(m_gitHubAddressField, &QLineEdit::textEdited, this, &SetupWizard::setGitHubAddress);
    form->addRow(tr("Adresse"), m_gitHubAddressField);
    m_gitHubConfirmed = symbolLabel(QStringLiteral("checkmark.circle.fill"), QString(), SemanticColor::green, content);
    m_gitHubConfirmed->setObjectName(QStringLiteral("gitHubConfirmed"));
    m_gitHubConfirmed->hide();
    card->addWidget(m_gitHubConfirmed);
    m_approval = pageButton(tr("Freigabe für Ravelsund anfragen …"), QStringLiteral("requestApproval"), content);
    connect(m_approval, &QPushButton::clicked, this, [this] {
        // The address is tested at the click, since a new check clears it.
        if (m_state.gitHubAuthorization)
            Workspace::shared().openURL(*m_state.gitHubAuthorization);
    });
    m_approval->hide();
    card->addWidget(m_approval, 0, Qt::AlignLeft);
    column->addWidget(pageFooter(tr("„Prüfen und weiter“ sieht nach, ob dein Konto das Repository sieht, ob es leer "
                                    "ist und ob du hineinschreiben darfst."),
                                 content));
}

// Collects the name and address for the commits, then shows what will be done and what has been
// done. Both lists are empty here and filled from the state.
void SetupWizard::uploadPage(QWidget *content, QBoxLayout *column)
{
    QFormLayout *form = formIn(section(QString(), column, content));
    m_authorField = field(QStringLiteral("authorField"), content);
    connect(m_authorField, &QLineEdit::textEdited, this, &SetupWizard::setAuthor);
    form->addRow(tr("Dein Name für Änderungen"), m_authorField);
    m_emailField = field(QStringLiteral("emailField"), content);
    m_emailField->setPlaceholderText(QStringLiteral("name@beispiel.de"));
    connect(m_emailField, &QLineEdit::textEdited, this, &SetupWizard::setEmail);
    form->addRow(tr("E-Mail für Änderungen"), m_emailField);
    // The form made this label from the text given to addRow, so it has to be fetched back. It is
    // needed because hiding the field alone would leave its label behind.
    m_emailLabel = qobject_cast<QLabel *>(form->labelForField(m_emailField));
    m_uploadFooter = pageFooter(QString(), content);
    m_uploadFooter->setObjectName(QStringLiteral("uploadFooter"));
    column->addWidget(m_uploadFooter);

    QBoxLayout *planCard = nullptr;
    m_planSection = sectionBox(tr("Ravelsund wird"), column, content, &planCard);
    m_planRows = planCard;
    QBoxLayout *doneCard = nullptr;
    m_doneSection = sectionBox(tr("Erledigt"), column, content, &doneCard);
    m_doneRows = doneCard;
    m_doneSection->hide();
}

// -- following the state ----------------------------------------------------

void SetupWizard::refreshPages()
{
    // Of the page contents, just those of the current step are written below. Another page may
    // hold old values until it becomes current and is refreshed.
    m_pages->setCurrentIndex(int(step()));
    // The stack is as tall as the page shown.
    for (int index = 0; index < m_pages->count(); ++index)
        m_pages->widget(index)->setSizePolicy(QSizePolicy::Preferred,
                                              index == int(step()) ? QSizePolicy::Preferred : QSizePolicy::Ignored);

    // Selecting in code does not send idClicked, so setSource and setDestination are not called
    // from here.
    if (QAbstractButton *source = m_sources->button(int(m_state.source)))
        source->setChecked(true);
    if (QAbstractButton *destination = m_destinations->button(int(m_state.destination)))
        destination->setChecked(true);

    // The source page has just its buttons, set above, and the account view updates itself, so
    // neither needs more.
    switch (step()) {
    case Step::source:
    case Step::githubAccount:
        break;
    case Step::create: {
        syncText(m_nameField, m_state.name);
        // The folder name is the slug of the typed name. While that is empty, "…" stands in its
        // place behind the parent folder.
        const QString slug = EntryTemplate::slug(m_state.name);
        static_cast<PathLabel *>(m_createFolder)
            ->setPath(QDir(m_state.parent).filePath(slug.isEmpty() ? QStringLiteral("…") : slug));
        m_keepSamples->setChecked(m_state.keepSamples);
        // Anything but idle counts as started, so the log stays readable after the run has ended,
        // whether it worked or not.
        const bool started = m_creator && m_creator->state().kind != SiteCreation::State::Kind::idle;
        m_progressSection->setVisible(started);
        if (started) {
            const QString text = logTail(m_creator->log());
            // Replacing the text drops the selection and the scroll position, so it is done only
            // when the log has changed. Afterwards the view jumps to the newest line.
            if (m_log->toPlainText() != text) {
                m_log->setPlainText(text);
                m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
            }
        }
        break;
    }
    case Step::folder:
        static_cast<PathLabel *>(m_folderPath)->setPath(m_state.folder.value_or(tr("nicht gewählt")));
        refreshResult();
        break;
    case Step::destination: {
        // An origin is known only after a folder check; without one the section stays hidden.
        const std::optional<QString> origin = m_state.check ? m_state.check->originURL : std::nullopt;
        m_originSection->setVisible(origin.has_value());
        // The address goes through redacted first, because a remote address can carry a user name
        // and password.
        if (origin)
            m_originText->setText(tr("Die Website ist schon mit %1 verbunden. Ravelsund öffnet sie direkt im "
                                     "Git-Modus: Gesichert wird auf den Entwurf, „Veröffentlichen“ bringt ihn live.")
                                      .arg(RemoteAddress::redacted(*origin)));
        break;
    }
    case Step::giteaRepo: {
        syncText(m_repoAddressField, m_state.repoAddress);
        // Blanks around a pasted address are ignored, and an empty field shows no warning.
        const QString address = m_state.repoAddress.trimmed();
        m_repoInsecure->setVisible(!address.isEmpty() && RemoteAddress::isPlainHttpToOtherComputer(address));
        m_adminToggle->setArrowType(m_state.showAdminRequest ? Qt::DownArrow : Qt::RightArrow);
        m_adminBlock->setVisible(m_state.showAdminRequest);
        // as_const keeps the loop from detaching, and so copying, the shared list.
        for (QLineEdit *name : std::as_const(m_repoNameFields))
            syncText(name, m_state.repoName);
        // Rebuilt at each refresh of this step, so the text follows the proposed name and the
        // account.
        m_giteaRequest->setText(adminRequest(m_state));
        break;
    }
    case Step::giteaAccess:
        syncText(m_tokenField, m_state.token);
        syncText(m_accountField, m_state.account);
        // The placeholder shows only in an empty field: the keychain is asked then alone.
        if (m_state.token.isEmpty())
            m_tokenField->setPlaceholderText(hasStoredToken() ? tr("Im Schlüsselbund vorhanden – nur zum Ersetzen eingeben")
                                             : m_state.plainGit      ? tr("Passwort oder Token")
                                                                     : tr("Token aus Gitea"));
        m_tokenLabel->setText(m_state.plainGit ? tr("Passwort") : tr("Token"));
        // A screen reader then announces the field as password or token, matching the label just
        // set.
        m_tokenField->setAccessibleName(m_tokenLabel->text());
        m_accountField->setPlaceholderText(m_state.plainGit ? tr("Benutzername") : tr("Benutzername bei Gitea"));
        // A plain Git server has no token page: account and password, checked through Git.
        m_giteaTokenSteps->setVisible(!m_state.plainGit);
        m_plainGitNote->setVisible(m_state.plainGit);
        // The confirmation depends on the repository stored by a passed check. As the checks clear
        // it first, an old confirmation does not survive a failed one.
        CollectionWidgets::setNote(m_giteaConfirmed,
                                   m_state.repository ? std::optional<QString>(tr("%1 ist leer, und du darfst "
                                                                                   "hineinschreiben")
                                                                                    .arg(m_state.repository->fullName))
                                                      : std::nullopt);
        // Shown when maySendToken refuses the server address. Before a server is known there is
        // nothing to warn about.
        m_accessInsecure->setVisible(m_state.api
                                     && !GitCredentials::maySendToken(m_state.api->server().toString()));
        // The outer parentheses make arg apply to whichever sentence was chosen, so both must use
        // %1 for the owner and %2 for the name.
        m_accessFooter->setText((m_state.plainGit ? tr("„Prüfen und weiter“ fragt den Server über Git, ob es %1/%2 "
                                                       "gibt, ob es leer ist und ob du hineinschreiben darfst.")
                                                  : tr("„Prüfen und weiter“ prüft das Token und sieht nach, ob es "
                                                       "%1/%2 gibt, ob es leer ist und ob du hineinschreiben darfst."))
                                    .arg(m_state.repoOwner, m_state.repoPathName));
        break;
    case Step::githubRepo:
        syncText(m_gitHubAddressField, m_state.gitHubAddress);
        for (QLineEdit *name : std::as_const(m_repoNameFields))
            syncText(name, m_state.repoName);
        // The login is asked for at each refresh, so signing in with another account changes the
        // request.
        m_gitHubRequest->setText(gitHubAdminRequest(m_state, m_model->git()->gitHubLogin()));
        CollectionWidgets::setNote(m_gitHubConfirmed,
                                   m_state.gitHubRepo ? std::optional<QString>(tr("%1/%2 ist leer, und du darfst "
                                                                                   "hineinschreiben")
                                                                                    .arg(m_state.gitHubRepo->owner(),
                                                                                         m_state.gitHubRepo->name()))
                                                      : std::nullopt);
        // Follows the authorization address, which checkGitHubRepository sets when the
        // organization blocks the app and clears at the next try.
        m_approval->setVisible(m_state.gitHubAuthorization.has_value());
        break;
    case Step::upload: {
        syncText(m_authorField, m_state.author);
        syncText(m_emailField, m_state.email);
        // For GitHub the commits carry the account's anonymous address, so asking for an e-mail
        // address would serve no purpose.
        const bool gitHub = m_state.destination == Destination::github;
        m_emailField->setVisible(!gitHub);
        if (m_emailLabel)
            m_emailLabel->setVisible(!gitHub);
        m_uploadFooter->setText(gitHub ? tr("Steht in jeder Änderung, mit der anonymen GitHub-Adresse deines Kontos.")
                                       : tr("Steht in jeder Änderung. Mit der Adresse deines Gitea-Kontos zeigt Gitea "
                                            "die Änderungen bei dir an."));
        m_planSection->setVisible(m_state.folder.has_value());
        // The rows are made anew at each refresh; without clearing them first the plan would
        // appear twice.
        clear(m_planRows);
        // The plan read on the way to this step; read here only when the
        // step was reached another way.
        if (m_state.folder && (!m_plan || m_plan->first != *m_state.folder))
            m_plan.emplace(*m_state.folder, SiteUpload::plan(*m_state.folder));
        // A kept plan may outlast the chosen folder. planLines returns nothing when no folder is
        // set, so such a plan does not show.
        const QStringList plan = m_plan ? planLines(m_state, m_plan->second) : QStringList();
        for (const QString &line : plan) {
            QLabel *row = plain(line, m_planRows->parentWidget());
            row->setObjectName(QStringLiteral("planLine"));
            m_planRows->addWidget(row);
        }
        m_doneSection->setVisible(!m_state.uploadLog.isEmpty());
        // uploadLog is read in full each time, which is why the old rows go first.
        clear(m_doneRows);
        for (const QString &line : m_state.uploadLog) {
            QWidget *row = symbolLabel(QStringLiteral("checkmark"), line, SemanticColor::secondaryText,
                                       m_doneRows->parentWidget());
            row->setObjectName(QStringLiteral("doneLine"));
            colour(row->findChild<QLabel *>(QStringLiteral("text")), SemanticColor::green);
            m_doneRows->addWidget(row);
        }
        break;
    }
    }
    // Hidden pages were given an ignored size policy above, so the stack now takes its height from
    // the current page. This comes last because the fills change that height.
    m_pages->adjustSize();
}

void SetupWizard::refreshResult()
{
    // Both values are needed: the check supplies the rows and the folder is what the schema button
    // works on.
    const bool shown = m_state.check && m_state.folder;
    m_resultSection->setVisible(shown);
    clear(m_resultRows);
    // The button went with the rows just cleared. The pointer must not outlive it, and most
    // results make no new one.
    m_schemaFix = nullptr;
    if (!shown)
        return;
    QWidget *parent = m_resultRows->parentWidget();
    const SiteFolderCheck &check = *m_state.check;
    // A missing Astro site is a red row with the reason as its detail; a found one needs no
    // detail.
    m_resultRows->addWidget(resultRow(check.isAstro, tr("Astro-Website"),
                                      check.isAstro ? std::nullopt
                                                    : std::optional<QString>(tr("Keine astro.config und kein „astro“ "
                                                                                "in der package.json.")),
                                      parent));
    // One of four cases applies: schemas present, an Astro site with a content configuration but
    // no schemas, an Astro site without that configuration, or no Astro site. The last adds no row
    // here, since the red row above already says it.
    if (check.schemaCount >= 1) {
        m_resultRows->addWidget(resultRow(true, tr("Schemas der Collections"),
                                          tr("%1 unter .astro/collections").arg(check.schemaCount), parent));
    } else if (check.isAstro && check.hasContentConfig) {
        // The schema fix: generates them, installing first when needed.
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("schemaFixRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        // Made without a detail, because the explanation is added as a separate caption below.
        QWidget *missing = resultRow(false, tr("Schemas fehlen"), std::nullopt, row);
        lines->addWidget(missing);
        QLabel *second = caption(check.hasDependencies
                                     ? tr("„astro sync“ erzeugt sie, ändert nur .astro/.")
                                     : tr("Dafür erst die Abhängigkeiten installieren (npm install im Ordner), dann "
                                          "„astro sync“."),
                                 row, SemanticColor::secondaryText);
        // 24 pixels are the 16 of the symbol plus the spacing of 8 in symbolRow, so the caption
        // lines up with the title above it.
        second->setContentsMargins(24, 0, 0, 0);
        lines->addWidget(second);
        layout->addLayout(lines, 1);
        m_schemaFix = pageButton(check.hasDependencies ? tr("Erzeugen") : tr("Installieren und erzeugen"),
                                 QStringLiteral("schemaFix"), row);
        if (!check.hasDependencies) {
            // Installing runs the packages' scripts: the user's own click,
            // with the same warning the preview asks with.
            const PackageManager manager = PackageManager::of(*m_state.folder);
            m_schemaFix->setToolTip(EnvironmentRow::installWarning(manager.name() + u' ' + manager.installArguments()));
        }
        // Copied for the lambda, so a click works on the folder this row describes even if the
        // state has moved on.
        const QString folder = *m_state.folder;
        connect(m_schemaFix, &QPushButton::clicked, this,
                [this, folder] { m_model->siteOpening()->launch(this, makeSchemas(folder)); });
        layout->addWidget(m_schemaFix, 0, Qt::AlignVCenter);
        m_resultRows->addWidget(row);
    } else if (check.isAstro) {
        m_resultRows->addWidget(infoRow(tr("Keine Collections"),
                                        tr("Ohne content.config.ts öffnet die Website ohne Collections; anlegen geht "
                                           "später mit „+“."),
                                        parent));
    }
    if (check.isGitRepository) {
        // The cases are tried in order: a known origin is named first, then a repository without
        // commits is mentioned, and what remains has commits but no server.
        QString detail;
        if (check.originURL)
            detail = tr("verbunden mit %1").arg(RemoteAddress::redacted(*check.originURL));
        else if (!check.hasCommits)
            detail = tr("noch ohne Commit");
        else
            detail = tr("noch mit keinem Server verbunden");
        m_resultRows->addWidget(resultRow(true, tr("Git"), detail, parent));
    } else {
        m_resultRows->addWidget(
            infoRow(tr("Noch kein Git"), tr("Legt der Assistent an, falls du die Website auf einen Server lädst."),
                    parent));
    }
    // Independent of the Git rows: a .gitignore can hide the schemas with or without a repository.
    // fixGitignore in the upload plan announces the matching step.
    if (check.gitignoreHidesSchemas)
        m_resultRows->addWidget(infoRow(tr(".gitignore lässt die Schemas weg"),
                                        tr("Wird beim Hochladen angepasst, damit andere die Website ohne Node öffnen "
                                           "können."),
                                        parent));
}

// -- actions of the pages ---------------------------------------------------

void SetupWizard::pickFolder(const QString &prompt, const QString &start, std::function<void(QString)> chosen)
{
    // The panel is opened without blocking, so this method returns before a folder is picked and
    // the result arrives through the callback. Cancelling sends no fileSelected, so chosen is not
    // called and the state stays as it was.
    auto *dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setDirectory(start);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    // The callback is moved into the connection because the parameter is gone by the time the user
    // chooses. With the wizard as context, the connection ends when the wizard does.
    connect(dialog, &QFileDialog::fileSelected, this, [chosen = std::move(chosen)](const QString &folder) {
        if (!folder.isEmpty())
            chosen(folder);
    });
    dialog->open();
}

// Folder and check are replaced together before the refresh, so the rows cannot describe one
// folder while the path shows another.
void SetupWizard::chooseFolder(const QString &folder)
{
    m_state.folder = folder;
    m_state.check = SiteFolderCheck::run(folder);
    refresh();
}

// Makes the missing schemas for a folder and then checks it again. The folder is passed by value
// because the coroutine waits and the state may change meanwhile.
QCoro::Task<> SetupWizard::makeSchemas(QString folder)
{
    QPointer<SetupWizard> self(this);
    const std::shared_ptr<SiteModel> model = m_model;
    setWorking(true);
    auto preparing = model->siteOpening()->prepareSchemas(folder, true);
    const std::optional<QString> problem = co_await preparing;
    if (!self)
        co_return;
    // Assigned even when there is no problem, which clears the message of an earlier try.
    m_state.problem = problem;
    // Set again to the folder that was worked on, so that it matches the check in the next line.
    m_state.folder = folder;
    // The check runs after a failure too: part of the work, such as installing, may have
    // succeeded, and the rows should show what is now in the folder.
    m_state.check = SiteFolderCheck::run(folder);
    // Comes last, so the wizard is released with problem, folder and check already up to date.
    setWorking(false);
}

void SetupWizard::openInGitMode()
{
    if (!m_state.folder)
        return;
    // Folder and model are copied before accept, because closing the dialog may end the wizard's
    // life and its members with it.
    const QString folder = *m_state.folder;
    const std::shared_ptr<SiteModel> model = m_model;
    accept();
    // The model is passed here where the schema button passes the wizard, since saving and opening
    // go on after the dialog has closed.
    model->siteOpening()->launch(model.get(), openAfterSaving(model, folder));
}

} // namespace Ravelsund
