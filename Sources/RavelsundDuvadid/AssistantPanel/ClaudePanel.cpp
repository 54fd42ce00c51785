/*
 * Shows one ClaudeSession with its transcript, changed files and permission question, and turns
 * input into calls on the site's assistant. The session and the site model hold the state: their
 * signals lead to refresh(), which reads everything anew and sets the widgets, while the panel
 * itself owns just the prompt text and the attachments. Sending empties both at once and starts a
 * coroutine that gives them back if the assistant did not take the task. Until a conversation has
 * its first row, the scope follows the settings and the sidebar; from then on it is the session's.
 * Coroutines hold the panel or session through a QPointer, as either may be gone when they resume.
 */
#include "AssistantPanel/ClaudePanel.h"
#include "Model/Scaffolding/SiteScaffolding.h"

#include "Platform/AlertRequest.h"
#include "Platform/DialogPresenter.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "AssistantPanel/AttachmentStrip.h"
#include "AssistantPanel/ChangesBox.h"
#include "Assistant/ClaudeSession.h"
#include "AssistantPanel/PermissionBox.h"
#include "AssistantPanel/PromptField.h"
#include "AssistantPanel/TranscriptDelegate.h"
#include "AssistantPanel/TranscriptModel.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"
#include "Settings/SettingsNotifier.h"
#include "Platform/ContentUnavailableView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// Written by the model picker and read again in refresh() and send(), so the choice is shared
// through the settings and not kept in the panel.
const QString modelKey = QStringLiteral("claude.model");
// Holds the wish for the whole website. siteWide() may still answer true when this is false.
const QString wideKey = QStringLiteral("claudeSiteWide");

QFont sized(QFont font, int pixels, bool bold = false)
{
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setTextColor(QWidget *widget, SemanticColor role)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(role, palette));
    widget->setPalette(palette);
}

QToolButton *iconButton(const QString &symbol, const QString &name, int size, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcon::icon(symbol, button));
    button->setIconSize(QSize(size, size));
    button->setAccessibleName(name);
    // A click leaves the keyboard focus where it was, for example in the prompt field; the buttons
    // are still reachable with Tab.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, palette));
    line->setPalette(palette);
    return line;
}

// Sends and, when nothing was sent, gives the text and files back.
QCoro::Task<> sendTask(QPointer<ClaudePanel> panel, SiteModel *model, QString text,
                       std::optional<QString> collection, QString claudeModel, QStringList files)
{
    QCoro::Task<bool> asking = model->assistant()->askClaude(text, collection, claudeModel, files);
    const bool sent = co_await std::move(asking);
    // The panel may have been destroyed during the wait; then there is nowhere to give the text
    // back to.
    if (sent || !panel)
        co_return;
    // Something typed during the wait wins over the text that was not sent.
    if (panel->prompt().trimmed().isEmpty())
        panel->setPrompt(text);
    // What the user attached meanwhile stays behind the files given back.
    QStringList back = files;
    // With a and b sent and c and a attached meanwhile, the result is a, b, c: the sent files
    // first, and no file twice.
    for (const QString &file : panel->attachments())
        if (!back.contains(file))
            back << file;
    // attach() appends to what is there, so the present files have to go first. Otherwise c would
    // stay in front and the order would be c, a, b.
    for (const QString &file : panel->attachments())
        panel->removeAttachment(file);
    QList<QUrl> urls;
    for (const QString &file : back)
        urls << QUrl::fromLocalFile(file);
    panel->attach(urls);
}

// The paths are fixed when the question is asked, so what gets discarded is the list the user saw,
// even if the changes move on while the dialog is open.
QCoro::Task<> discardTask(QPointer<ClaudePanel> panel, SiteModel *model, AlertRequest request, QStringList paths)
{
    // The paths are the conversation's of the site open now.
    const quint64 site = model->siteIdentity();
    QCoro::Task<int> asking = DialogPresenter::shared().present(panel ? panel->window() : nullptr, request);
    const int choice = co_await std::move(asking);
    // 0 is the first button in confirmDiscard's list, the destructive one. A closed panel or a
    // switch to another site during the dialog also ends this without a change.
    if (choice != 0 || !panel || !model->isOpenSite(site))
        co_return;
    QCoro::Task<> discarding = model->assistant()->discardClaude(paths);
    co_await std::move(discarding);
}

QCoro::Task<> locateTask(QPointer<ClaudeSession> session)
{
    if (!session)
        co_return;
    QCoro::Task<> locating = session->locate();
    co_await std::move(locating);
}

} // namespace

// Pairs of stored value and shown name. The empty value stands for no choice of its own and comes
// first, which lets refresh() fall back to index 0 for a stored value that is not in the list.
QList<std::pair<QString, QString>> ClaudePanel::modelChoices()
{
    return {{QString(), tr("Standard")},
            {QStringLiteral("opus"), tr("Opus")},
            {QStringLiteral("sonnet"), tr("Sonnet")},
            {QStringLiteral("haiku"), tr("Haiku")}};
}

ClaudePanel::ClaudePanel(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("claudePanel"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // ---- Header ----
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("claudeHeader"));
    // Two rows, so the pickers keep their natural size in the narrow column.
    auto *headerRows = new QVBoxLayout(header);
    headerRows->setContentsMargins(12, 8, 12, 8);
    headerRows->setSpacing(6);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    auto *pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    headerRows->addLayout(headerRow);
    headerRows->addLayout(pickerRow);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto *title = new QLabel(tr("Claude"), header);
    title->setFont(sized(title->font(), 13, true));
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("claudeSubtitle"));
    m_subtitle->setFont(sized(m_subtitle->font(), 11));
    // An explicit minimum replaces the one derived from the text, so a long collection name is cut
    // off instead of widening the panel.
    m_subtitle->setMinimumWidth(40);
    setTextColor(m_subtitle, SemanticColor::secondaryText);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);

    auto *segments = new QWidget(header);
    segments->setObjectName(QStringLiteral("scopePicker"));
    segments->setAccessibleName(tr("Bereich"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    group->setExclusive(true);
    m_collectionSegment = new QToolButton(segments);
    m_collectionSegment->setText(tr("Collection"));
    m_websiteSegment = new QToolButton(segments);
    m_websiteSegment->setText(tr("Website"));
    for (QToolButton *segment : {m_collectionSegment, m_websiteSegment}) {
        segment->setCheckable(true);
        segment->setFont(sized(segment->font(), 11));
        group->addButton(segment);
        segmentRow->addWidget(segment);
    }
    // clicked comes from the user, not from setChecked(). Therefore refresh() can set the segments
    // without writing the setting again.
    connect(m_collectionSegment, &QToolButton::clicked, this, [this] { chooseScope(false); });
    connect(m_websiteSegment, &QToolButton::clicked, this, [this] { chooseScope(true); });
    pickerRow->addWidget(segments, 0, Qt::AlignVCenter);
    pickerRow->addStretch(1);

    m_modelPicker = new QComboBox(header);
    m_modelPicker->setObjectName(QStringLiteral("modelPicker"));
    m_modelPicker->setAccessibleName(tr("Modell"));
    m_modelPicker->setToolTip(tr("Modell für Claude Code; Standard = Einstellung von Claude Code"));
    m_modelPicker->setFont(sized(m_modelPicker->font(), 11));
    for (const auto &[value, name] : modelChoices())
        m_modelPicker->addItem(name, value);
    // activated is emitted for a user's choice only. setCurrentIndex() in refresh() does not
    // trigger it, so showing the stored model never writes it back.
    connect(m_modelPicker, &QComboBox::activated, this,
            [this](int index) { SettingsNotifier::write(modelKey, m_modelPicker->itemData(index).toString()); });
    m_modelPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerRow->addWidget(m_modelPicker, 0, Qt::AlignVCenter);

    m_newConversation = iconButton(QStringLiteral("square.and.pencil"), tr("Neues Gespräch"), 16, header);
    m_newConversation->setObjectName(QStringLiteral("newConversationButton"));
    m_newConversation->setToolTip(tr("Neues Gespräch beginnen; geänderte Dateien bleiben, wie sie sind"));
    connect(m_newConversation, &QToolButton::clicked, this, [this] { m_model->assistant()->claude()->reset(); });
    headerRow->addWidget(m_newConversation, 0, Qt::AlignVCenter);
    layout->addWidget(header);
    layout->addWidget(divider(this));

    // ---- Unavailable or working ----
    m_stack = new QStackedWidget(this);
    m_unavailable = new ContentUnavailableView(m_stack);
    m_unavailable->setObjectName(QStringLiteral("claudeUnavailable"));
    m_stack->addWidget(m_unavailable);
    m_working = new QWidget(m_stack);
    auto *working = new QVBoxLayout(m_working);
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    m_stack->addWidget(m_working);
    layout->addWidget(m_stack, 1);

    m_transcript = new QListView(m_working);
    m_transcript->setObjectName(QStringLiteral("transcript"));
    m_transcript->setAccessibleName(tr("Gespräch"));
    m_transcript->setFrameShape(QFrame::NoFrame);
    m_transcript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_transcript->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_transcript->setSelectionMode(QAbstractItemView::NoSelection);
    m_transcript->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    m_transcript->setResizeMode(QListView::Adjust);
    m_transcript->setWordWrap(true);
    m_transcript->setSpacing(4);
    m_transcript->viewport()->setAutoFillBackground(false);
    m_transcript->setAutoFillBackground(false);
    m_transcript->setFocusPolicy(Qt::NoFocus);
    m_rows = new TranscriptModel(m_model->assistant()->claude(), this);
    m_delegate = new TranscriptDelegate(m_transcript);
    m_transcript->setModel(m_rows);
    m_transcript->setItemDelegate(m_delegate);
    connect(m_delegate, &TranscriptDelegate::linkActivated, this, &ClaudePanel::openLink);
    working->addWidget(m_transcript, 1);

    m_changes = new ChangesBox(m_working);
    connect(m_changes, &ChangesBox::pathClicked, this, [this](const QString &path) { m_model->revealing()->reveal(path); });
    connect(m_changes, &ChangesBox::discardRequested, this, &ClaudePanel::confirmDiscard);
    // Finishing and starting a new conversation are the same step: the session forgets the
    // conversation and the files stay as they are.
    connect(m_changes, &ChangesBox::doneRequested, this, [this] { m_model->assistant()->claude()->reset(); });
    working->addWidget(m_changes);

    m_permission = new PermissionBox(m_working);
    connect(m_permission, &PermissionBox::answered, this,
            [this](AskChoice choice) { m_model->assistant()->claude()->answerAsk(choice); });
    working->addWidget(m_permission);
    working->addWidget(divider(m_working));

    m_strip = new AttachmentStrip(m_working);
    connect(m_strip, &AttachmentStrip::removeRequested, this, &ClaudePanel::removeAttachment);
    working->addWidget(m_strip);

    auto *input = new QHBoxLayout;
    input->setContentsMargins(10, 10, 10, 10);
    input->setSpacing(8);
    m_attach = iconButton(QStringLiteral("paperclip"), tr("Bilder anhängen"), 17, m_working);
    m_attach->setObjectName(QStringLiteral("attachButton"));
    connect(m_attach, &QToolButton::clicked, this, &ClaudePanel::pickFiles);
    m_prompt = new PromptField(m_working);
    m_prompt->setAccessibleName(tr("Auftrag"));
    // Three ways lead to send(): the field's own signal, the button and the shortcut below. send()
    // repeats the checks because the field's signal does not pass through the button's enabled
    // state.
    connect(m_prompt, &PromptField::submitted, this, &ClaudePanel::send);
    // Typing needs just the input row updated. A full refresh() would rebuild the rows of the
    // changes box at each keystroke.
    connect(m_prompt, &QPlainTextEdit::textChanged, this, &ClaudePanel::refreshInput);
    m_send = iconButton(QStringLiteral("arrow.up.circle.fill"), tr("Senden"), 22, m_working);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setToolTip(tr("An Claude senden (Strg+↩)"));
    connect(m_send, &QToolButton::clicked, this, &ClaudePanel::send);
    m_stop = iconButton(QStringLiteral("stop.circle.fill"), tr("Abbrechen"), 22, m_working);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setToolTip(tr("Lauf abbrechen"));
    connect(m_stop, &QToolButton::clicked, this, [this] { m_model->assistant()->claude()->cancel(); });
    input->addWidget(m_attach, 0, Qt::AlignBottom);
    input->addWidget(m_prompt, 1, Qt::AlignBottom);
    input->addWidget(m_send, 0, Qt::AlignBottom);
    input->addWidget(m_stop, 0, Qt::AlignBottom);
    working->addLayout(input);

    // Works while the focus is on the panel or anything inside it. The send button is hidden
    // during a run, so the visibility test also keeps the shortcut from acting then.
    auto *sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    sendShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendShortcut, &QShortcut::activated, this, [this] {
        if (m_send->isVisible() && m_send->isEnabled())
            send();
    });

    // Shown over everything while files are dragged over the panel.
    m_dropOutline = new QFrame(this);
    m_dropOutline->setObjectName(QStringLiteral("dropOutline"));
    // The frame lies over the whole panel when shown; mouse events must pass through it to the
    // widgets below.
    m_dropOutline->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropOutline->setStyleSheet(QStringLiteral("#dropOutline { border: 2px solid %1; border-radius: 8px; }")
                                     .arg(SemanticColors::color(SemanticColor::tint, palette()).name()));
    m_dropOutline->hide();

    // Ten times a second during a run: moves the indicator on one step and repaints the last row
    // alone. refresh() starts and stops the timer. With no rows, last is -1 and nothing is
    // repainted.
    m_indicator = new QTimer(this);
    m_indicator->setInterval(100);
    connect(m_indicator, &QTimer::timeout, this, [this] {
        m_delegate->advanceIndicator();
        const int last = m_rows->rowCount() - 1;
        if (last >= 0)
            m_transcript->update(m_rows->index(last));
    });

    // The connections are made once, to the session object the assistant returns now. Replacing
    // that object during the panel's life would need new connections and a new TranscriptModel.
    ClaudeSession *session = m_model->assistant()->claude();
    // These signals share one member pointer type, which allows the loop. liveTextChanged is left
    // out on purpose of cost: it is connected to scrollDown further down, as refresh() would
    // rebuild the changes box for each streamed piece.
    for (auto signal : {&ClaudeSession::itemsChanged, &ClaudeSession::isRunningChanged,
                        &ClaudeSession::collectionChanged, &ClaudeSession::siteWideChanged,
                        &ClaudeSession::changesChanged, &ClaudeSession::pendingAskChanged,
                        &ClaudeSession::locatedChanged, &ClaudeSession::executableChanged})
        connect(session, signal, this, &ClaudePanel::refresh);
    // The selection decides in canChoose() which scopes are on offer, and the mode decides the
    // note above the transcript, so changes in the model need a refresh just like those in the
    // session.
    for (auto signal : {&SiteModel::sidebarSelectionChanged, &SiteModel::modeChanged, &SiteModel::rootChanged,
                        &SiteModel::sourcesChanged, &SiteModel::schemasChanged})
        connect(m_model, signal, this, &ClaudePanel::refresh);
    // Covers changes to these settings made elsewhere, such as another window or the settings
    // themselves; other keys are ignored.
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, [this](const QString &key) {
        if (key == modelKey || key == wideKey || key == u"claude.backend")
            refresh();
    });
    // The transcript follows new rows and the streaming answer.
    connect(session, &ClaudeSession::itemsChanged, this, [this] {
        // itemsChanged does not say whether the number of rows changed. Comparing counts keeps the
        // view where the user scrolled it when it did not. A reset, say from 5 rows to 0, counts
        // as a change too.
        const int count = int(m_model->assistant()->claude()->items().size());
        if (count != m_itemCount) {
            m_itemCount = count;
            scrollDown();
        }
    });
    connect(session, &ClaudeSession::liveTextChanged, this, &ClaudePanel::scrollDown);
    m_itemCount = int(session->items().size());
    // Has to stay at the end: refresh() uses nearly all the widgets and the timer created above,
    // and fills in what they show first.
    refresh();
}

ClaudePanel::~ClaudePanel() = default;

// ---- Scope ----

bool ClaudePanel::canChoose() const
{
    const ClaudeSession *session = m_model->assistant()->claude();
    const std::optional<QString> candidate =
        session->items().empty() ? m_model->selectedCollection() : session->collection();
    if (!candidate || *candidate == u"__papierkorb")
        return false;
    return m_model->scaffolding()->canCreateEntries(*candidate);
}

// A conversation with rows keeps the scope it began with. Before that, the website is the scope if
// the setting says so or if no usable collection is selected: with the setting false and nothing
// selected the result is still true, and the setting itself stays false for the next selection.
bool ClaudePanel::siteWide() const
{
    const ClaudeSession *session = m_model->assistant()->claude();
    if (!session->items().empty())
        return session->siteWide();
    return QSettings().value(wideKey, false).toBool() || !canChoose();
}

// Nothing means the whole website; sendTask passes it on in that sense. Otherwise the
// conversation's collection comes before the sidebar's selection.
std::optional<QString> ClaudePanel::collection() const
{
    if (siteWide())
        return std::nullopt;
    if (const std::optional<QString> &running = m_model->assistant()->claude()->collection())
        return running;
    return m_model->selectedCollection();
}

// Stores the wish alone. refresh() then asks siteWide(), which has the last word on what is
// checked.
void ClaudePanel::chooseScope(bool wide)
{
    SettingsNotifier::write(wideKey, wide);
    refresh();
}

// ---- Showing ----

bool ClaudePanel::isUnavailable() const
{
    return m_stack->currentWidget() == m_unavailable;
}

// Derives every shown state from the session, the model and the settings, with no memory of what
// changed, so it may be called at any time and repeatedly. Steps with a side effect, such as
// moving the focus or starting the timer, are guarded by a test of the present state.
void ClaudePanel::refresh()
{
    const ClaudeSession *session = m_model->assistant()->claude();
    const bool hasItems = !session->items().empty();
    const bool running = session->isRunning();
    const bool wide = siteWide();
    const std::optional<QString> scope = collection();

    m_subtitle->setText(wide ? tr("für die ganze Website") : scope ? tr("für „%1“").arg(*scope) : QString());
    m_websiteSegment->setChecked(wide);
    m_collectionSegment->setChecked(!wide);
    // The scope is open to choice only before the first row. A new conversation makes the segments
    // usable again, provided a suitable collection is selected.
    const bool choosable = !running && !hasItems && canChoose();
    m_collectionSegment->setEnabled(choosable);
    m_websiteSegment->setEnabled(choosable);
    const QString scopeHelp =
        hasItems ? tr("Für einen anderen Bereich ein neues Gespräch beginnen")
                 : tr("Collection: nur Einträge der gewählten Collection. Website: Seiten, Komponenten, Medien, "
                      "Konfiguration und Astro-Befehle.");
    m_collectionSegment->parentWidget()->setToolTip(scopeHelp);
    m_collectionSegment->setToolTip(scopeHelp);
    m_websiteSegment->setToolTip(scopeHelp);
    const int modelIndex = m_modelPicker->findData(QSettings().value(modelKey, QString()).toString());
    // findData gives -1 for a stored value the list does not have; the picker then shows the first
    // entry, while the setting keeps its value.
    m_modelPicker->setCurrentIndex(std::max(0, modelIndex));
    m_newConversation->setEnabled(!running && hasItems);

    // A returned reason means unavailable. Switching pages leaves the prompt and attachments
    // untouched, so they are there again once the reason is gone.
    if (const std::optional<QString> reason = m_model->assistant()->claudeUnavailableReason(scope, wide)) {
        m_unavailable->setContent(QStringLiteral("sparkles"), tr("Claude nicht verfügbar"), *reason);
        m_stack->setCurrentWidget(m_unavailable);
    } else {
        m_stack->setCurrentWidget(m_working);
    }

    // The introduction depends on the scope and the note on the site's mode, independently of each
    // other, which makes four combinations.
    const QString intro =
        wide ? tr("Beschreibe, was Claude an der Website tun soll, z. B. „Neue Seite ‚Über uns‘ mit Teamfoto "
                  "anlegen“, „Alle Bilder in public/img auf 1600 px verkleinern und die Alt-Texte prüfen“ oder "
                  "„Sitemap-Integration hinzufügen und astro check ausführen“. Claude darf Seiten, Komponenten, "
                  "Medien und Konfiguration ändern und Astro-Befehle ausführen; Zugangsdaten (.env) und .git "
                  "bleiben tabu, Löschen geht nicht.")
             : tr("Beschreibe, was Claude schreiben soll, z. B. „Blogbeitrag über unser Sommerfest am 12. Juli, "
                  "mit den Fotos im Ordner …“. Claude liest dazu die vorhandenen Einträge und das Schema und legt "
                  "den Eintrag als Entwurf an. Geschrieben wird nur unter dem Ordner der Collection.");
    const QString note =
        m_model->mode() == SiteMode::Git
            ? tr("Testversion: startet das installierte Claude Code im Ordner der Website (wie im Terminal). "
                 "Abgerechnet über dein Claude-Abo; Inhalte der Website gehen dabei an Anthropic.")
            : tr("Testversion: startet das installierte Claude Code im Ordner der Website (wie im Terminal), "
                 "schreibt also direkt ins Original. Abgerechnet über dein Claude-Abo; Inhalte der Website gehen "
                 "dabei an Anthropic.");
    m_rows->setIntroduction(intro, note);

    m_changes->setVisible(!session->changes().isEmpty());
    m_changes->setChanges(session->changes());
    m_changes->setRunning(running);
    if (session->pendingAsk()) {
        m_permission->setRequest(*session->pendingAsk());
        // The focus moves to the box when the question appears, not at each later refresh, which
        // would pull it away from wherever the user has put it since.
        if (!m_permission->isVisible()) {
            m_permission->show();
            m_permission->allowButton()->setFocus(Qt::OtherFocusReason);
        }
    } else {
        m_permission->hide();
    }
    // Starting an active timer begins its interval anew. Without the test, refreshes less than 100
    // ms apart would keep the indicator from moving.
    if (running && !m_indicator->isActive())
        m_indicator->start();
    else if (!running)
        m_indicator->stop();
    refreshInput();
}

// The part of refresh() that depends on the prompt and the attachments; called alone when one of
// these changes. Send and stop share one place, so exactly one of them is set visible. Text of
// spaces or line breaks alone leaves sending disabled, matching the test in send().
void ClaudePanel::refreshInput()
{
    const ClaudeSession *session = m_model->assistant()->claude();
    const bool running = session->isRunning();
    m_attach->setEnabled(!running);
    m_attach->setToolTip(siteWide()
                             ? tr("Bilder anhängen (oder ins Panel ziehen); Claude kopiert sie an die passende Stelle")
                             : tr("Bilder anhängen (oder ins Panel ziehen); Ravelsund legt sie neben den Eintrag"));
    m_prompt->setPlaceholderText(session->items().empty() ? tr("Auftrag an Claude …")
                                                          : tr("Nachfragen, z. B. „kürzer“ …"));
    m_prompt->fitPlaceholder();
    m_send->setVisible(!running);
    m_stop->setVisible(running);
    m_send->setEnabled(!prompt().trimmed().isEmpty());
    m_strip->setVisible(!m_attachments.isEmpty());
    m_strip->setFiles(m_attachments);
}

void ClaudePanel::scrollDown()
{
    // The model names the row to bring into view; a negative value means there is none.
    const int target = m_rows->scrollTarget();
    if (target < 0)
        return;
    // The growing answer changes its row's height: lay out again (heights
    // of unchanged rows come from the delegate's store).
    m_transcript->doItemsLayout();
    m_transcript->scrollTo(m_rows->index(target), QAbstractItemView::PositionAtBottom);
}

void ClaudePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs at each showing of the panel. The session itself sees to it that the search happens
    // once.
    m_model->assistant()->launch(locateTask(m_model->assistant()->claude()));
    // On the unavailable page the prompt field is hidden and could not take the focus.
    if (!isUnavailable())
        m_prompt->setFocus(Qt::OtherFocusReason);
}

void ClaudePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The outline belongs to no layout, so it is placed by hand, 4 pixels in on each side: a panel
    // of 300 by 600 gives 292 by 592.
    m_dropOutline->setGeometry(rect().adjusted(4, 4, -4, -4));
}

// ---- Input ----

QString ClaudePanel::prompt() const
{
    return m_prompt->toPlainText();
}

void ClaudePanel::setPrompt(const QString &text)
{
    m_prompt->setPlainText(text);
    m_prompt->moveCursor(QTextCursor::End);
}

// Leaves the input as it is when the task cannot start: no text, a turn still running, no scope,
// or a reason for being unavailable. The checks come before the fields are emptied, so nothing has
// to be given back in these cases.
void ClaudePanel::send()
{
    const QString text = prompt().trimmed();
    if (text.isEmpty())
        return;
    if (m_model->assistant()->claude()->isRunning())
        return;
    const bool wide = siteWide();
    const std::optional<QString> scope = collection();
    if (!wide && !scope)
        return;
    if (m_model->assistant()->claudeUnavailableReason(scope, wide))
        return;
    // Both fields are emptied before the launch, with the files copied first. sendTask may put
    // text and files back if nothing was sent, and emptying them afterwards could wipe that out.
    setPrompt(QString());
    const QStringList files = m_attachments;
    setAttachments({});
    const QString claudeModel = QSettings().value(modelKey, QString()).toString();
    m_model->assistant()->launch(sendTask(this, m_model, text, scope, claudeModel, files));
}

// Adds local files not yet in the list and skips other addresses. The result tells whether there
// was a local file at all, not whether one was added: dropping a file that is already attached
// gives true, dropping just a web link gives false. dropEvent accepts or ignores the drop by it.
bool ClaudePanel::attach(const QList<QUrl> &urls)
{
    QStringList files = m_attachments;
    bool local = false;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        local = true;
        const QString file = url.toLocalFile();
        if (!files.contains(file))
            files << file;
    }
    setAttachments(files);
    return local;
}

void ClaudePanel::removeAttachment(const QString &file)
{
    QStringList files = m_attachments;
    files.removeAll(file);
    setAttachments(files);
}

// The single way in for changes to the list, which keeps the strip in step with m_attachments
// through refreshInput(). An equal list ends here without touching the widgets.
void ClaudePanel::setAttachments(QStringList files)
{
    if (files == m_attachments)
        return;
    m_attachments = std::move(files);
    refreshInput();
}

void ClaudePanel::openLink(const QUrl &url)
{
    // Links come from the transcript's text; an address that is not one for the browser is dropped
    // silently.
    if (Workspace::isBrowserAddress(url))
        Workspace::shared().openURL(url);
}

void ClaudePanel::pickFiles()
{
    // One chooser at a time. The pointer is cleared when the dialog is destroyed, which
    // WA_DeleteOnClose brings about after closing, and a further click can then open a new one.
    if (m_chooser)
        return;
    auto *chooser = new QFileDialog(this, tr("Bilder anhängen"));
    chooser->setObjectName(QStringLiteral("attachmentChooser"));
    chooser->setFileMode(QFileDialog::ExistingFiles);
    chooser->setNameFilter(tr("Bilder und PDF (*.png *.jpg *.jpeg *.gif *.webp *.heic *.tif *.tiff *.svg *.avif "
                              "*.bmp *.pdf)"));
    chooser->setWindowModality(Qt::WindowModal);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QFileDialog::filesSelected, this, [this](const QStringList &chosen) {
        QList<QUrl> urls;
        for (const QString &file : chosen)
            urls << QUrl::fromLocalFile(file);
        attach(urls);
    });
    connect(chooser, &QObject::destroyed, this, [this] { m_chooser = nullptr; });
    m_chooser = chooser;
    // Returns at once; the chosen files arrive later through filesSelected, and a cancelled dialog
    // attaches nothing.
    chooser->open();
}

QWidget *ClaudePanel::fileChooser() const
{
    return m_chooser;
}

// One path per line below the explanation, so two changed files give three lines.
QString ClaudePanel::discardMessage() const
{
    return tr("Neue Dateien kommen in den Papierkorb, geänderte werden auf den Stand vor dem Gespräch "
              "zurückgesetzt:") +
           u'\n' + m_model->assistant()->claude()->changes().all().join(u'\n');
}

void ClaudePanel::confirmDiscard()
{
    AlertRequest request;
    request.style = AlertRequest::Style::warning;
    request.title = tr("Änderungen von Claude verwerfen?");
    request.message = discardMessage();
    request.buttons = {{tr("Verwerfen"), AlertRequest::Role::destructive},
                       {tr("Abbrechen"), AlertRequest::Role::cancel}};
    // Message and paths are read from the session in the same call, so the list shown is the list
    // passed on.
    m_model->assistant()->launch(discardTask(this, m_model, request, m_model->assistant()->claude()->changes().all()));
}

// ---- Dropping files ----

void ClaudePanel::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    m_dropOutline->setVisible(targeted);
    if (targeted)
        m_dropOutline->raise();
    emit dropTargetedChanged(targeted);
}

void ClaudePanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    // Without accepting here Qt sends the panel neither the move events nor the drop. Whether the
    // addresses are local files is decided at the drop.
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ClaudePanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ClaudePanel::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void ClaudePanel::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the outline has to be taken down here as well.
    setDropTargeted(false);
    if (attach(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace Ravelsund
