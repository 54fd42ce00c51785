#include "SettingsWindow/ClaudeSettings.h"

#include "Platform/Workspace.h"
#include "Assistant/ACPAgent.h"
#include "Assistant/AgentAccessSettings.h"
#include "Assistant/AssistantBackendKind.h"
#include "Assistant/ClaudeLinks.h"
#include "Assistant/ClaudeSession.h"
#include "Platform/Launch.h"
#include "Settings/SettingsNotifier.h"
#include "SettingsWindow/SettingsRows.h"
#include "Platform/BusyIndicator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

struct AccessLevel
{
    AgentAccess access;
    QString title;
    QString description;
};

std::vector<AccessLevel> accessLevels()
{
    return {
        {AgentAccess::ask, ClaudeSettings::tr("Nachfragen (empfohlen, wie VS Code)"),
         ClaudeSettings::tr("Lesen und Schreiben in der Website und die Befehle der Liste laufen ohne Rückfrage. "
                            "Alles andere (andere Ordner wie Downloads oder Schreibtisch, andere und verbundene "
                            "Befehle, Löschen) zeigt dir einen Dialog mit Erlauben, „In diesem Gespräch immer "
                            "erlauben“ und Ablehnen. Kein Sandkasten: Du bestätigst jede Aktion selbst.")},
        {AgentAccess::strict, ClaudeSettings::tr("Streng: nur die Website, einfache Befehle"),
         ClaudeSettings::tr("Der Assistent liest und schreibt nur in der Website und führt nur Befehle aus einer "
                            "kurzen Liste aus, einzeln. Alles andere wird ohne Rückfrage abgelehnt, im Sandkasten. "
                            "Für Redakteure, die den Dialog nicht beurteilen können.")},
        {AgentAccess::free, ClaudeSettings::tr("Frei: wie Claude Code im Terminal"),
         ClaudeSettings::tr("Der Assistent darf alles, was du darfst: beliebige Befehle und Ordner, ohne Sandkasten "
                            "und ohne Rückfrage. Ein manipulierter Inhalt (Webseite, Beitrag, Paket) kann dann "
                            "Befehle mit deinen Rechten auslösen. Nur für Websites verwenden, deren Inhalten du "
                            "vertraust; die Änderungsansicht von Ravelsund gilt nur für Dateien der Website.")},
    };
}

QLabel *plain(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ClaudeSettings::ClaudeSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("claudeSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    int row = 0;

    m_backend = new QComboBox(this);
    m_backend->setObjectName(QStringLiteral("backendPicker"));
    for (AssistantBackendKind kind : AssistantBackendKinds::all())
        m_backend->addItem(title(kind), toString(kind));
    connect(m_backend, &QComboBox::activated, this, [this](int index) {
        SettingsNotifier::write(AssistantBackendKinds::settingsKey(), m_backend->itemData(index));
    });
    grid->addWidget(new QLabel(tr("Weg zu Claude"), this), row, 0);
    grid->addWidget(m_backend, row++, 1);

    // Node.js: a progress indicator while searching, else the finding.
    m_nodeRow = new QWidget(this);
    auto *nodeLayout = new QHBoxLayout(m_nodeRow);
    nodeLayout->setContentsMargins(0, 0, 0, 0);
    auto *nodeLabel = new QLabel(tr("Node.js"), m_nodeRow);
    m_nodeState = new QStackedWidget(m_nodeRow);
    m_nodeState->addWidget(new BusyIndicator(14, m_nodeState));
    m_node = plain(m_nodeState);
    m_node->setObjectName(QStringLiteral("nodeVersion"));
    m_node->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_nodeState->addWidget(m_node);
    nodeLabel->setMinimumWidth(0);
    nodeLayout->addWidget(nodeLabel);
    nodeLayout->addStretch(1);
    nodeLayout->addWidget(m_nodeState);
    m_nodeState->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(m_nodeRow, row++, 0, 1, 2);

    m_model = new QComboBox(this);
    m_model->setObjectName(QStringLiteral("settingsModelPicker"));
    m_model->addItem(tr("Standard von Claude Code"), QString());
    m_model->addItem(tr("Opus"), QStringLiteral("opus"));
    m_model->addItem(tr("Sonnet"), QStringLiteral("sonnet"));
    m_model->addItem(tr("Haiku"), QStringLiteral("haiku"));
    connect(m_model, &QComboBox::activated, this,
            [this](int index) { SettingsNotifier::write(QStringLiteral("claude.model"), m_model->itemData(index)); });
    grid->addWidget(new QLabel(tr("Modell"), this), row, 0);
    grid->addWidget(m_model, row++, 1);

    // Claude Code: version line and path, right aligned.
    grid->addWidget(new QLabel(tr("Claude Code"), this), row, 0, Qt::AlignTop);
    m_claudeState = new QStackedWidget(this);
    m_claudeState->addWidget(new BusyIndicator(14, m_claudeState));
    m_notFound = plain(m_claudeState);
    m_notFound->setText(tr("nicht gefunden"));
    m_notFound->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SettingsRows::setTextColor(m_notFound, SemanticColor::orange);
    m_claudeState->addWidget(m_notFound);
    auto *found = new QWidget(m_claudeState);
    auto *foundLayout = new QVBoxLayout(found);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    foundLayout->setSpacing(2);
    m_version = plain(found);
    m_version->setObjectName(QStringLiteral("claudeVersion"));
    m_version->setAlignment(Qt::AlignRight);
    m_path = SettingsRows::helpText(QString(), found, 11);
    m_path->setObjectName(QStringLiteral("claudePath"));
    m_path->setAlignment(Qt::AlignRight);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    foundLayout->addWidget(m_version);
    foundLayout->addWidget(m_path);
    m_claudeState->addWidget(found);
    grid->addWidget(m_claudeState, row++, 1);
    layout->addLayout(grid);

    auto *links = new QHBoxLayout;
    m_searchAgain = new QPushButton(tr("Erneut suchen"), this);
    m_searchAgain->setObjectName(QStringLiteral("searchAgainButton"));
    connect(m_searchAgain, &QPushButton::clicked, this, &ClaudeSettings::search);
    auto *install = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(ClaudeLinks::setupGuide(), tr("Claude Code installieren")), this);
    install->setObjectName(QStringLiteral("installLink"));
    install->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(install, &QLabel::linkActivated, this,
            [](const QString &address) { Workspace::shared().openURL(QUrl(address)); });
    links->addWidget(m_searchAgain);
    links->addStretch(1);
    links->addWidget(install);
    layout->addLayout(links);

    // What the ACP agent may do.
    m_accessSection = new QWidget(this);
    m_accessSection->setObjectName(QStringLiteral("accessSection"));
    auto *access = new QVBoxLayout(m_accessSection);
    access->setContentsMargins(0, 4, 0, 0);
    access->setSpacing(6);
    access->addWidget(SettingsRows::sectionTitle(tr("Rechte des Assistenten"), m_accessSection));
    auto *levelRow = new QHBoxLayout;
    m_access = new QComboBox(m_accessSection);
    m_access->setObjectName(QStringLiteral("accessPicker"));
    for (const AccessLevel &level : accessLevels())
        m_access->addItem(level.title, toString(level.access));
    connect(m_access, &QComboBox::activated, this, [this](int index) {
        SettingsNotifier::write(AgentAccessSettings::settingsKey(), m_access->itemData(index));
    });
    levelRow->addWidget(new QLabel(tr("Stufe"), m_accessSection));
    levelRow->addWidget(m_access, 1);
    access->addLayout(levelRow);
    m_accessDescription = SettingsRows::helpText(QString(), m_accessSection);
    m_accessDescription->setObjectName(QStringLiteral("accessDescription"));
    access->addWidget(m_accessDescription);
    layout->addWidget(m_accessSection);

    layout->addWidget(SettingsRows::helpText(
        tr("Testversion: Ravelsund arbeitet mit deinem eigenen Claude Code, angemeldet mit deinem Abo oder deinem "
           "Schlüssel; Ravelsund sieht weder Schlüssel noch Anmeldung. Dabei gehen Inhalte der Website an "
           "Anthropic. Je nach Bereich darf Claude nur im Ordner der gewählten Collection schreiben oder in der "
           "ganzen Website, dort mit einer kurzen Liste erlaubter Befehle. .env-Dateien und .git bleiben gesperrt."),
        this));
    m_acpParagraph = SettingsRows::helpText(
        tr("ACP (Agent Client Protocol) installiert beim ersten Auftrag nach Rückfrage das Paket %1 und startet es. "
           "Ravelsund entscheidet bei jeder Rückfrage des Agenten selbst, was erlaubt ist; in der Stufe „Streng“ "
           "läuft Claude zusätzlich im Sandkasten (Schreiben nur in der Website, Netz nur zur npm-Registry).")
            .arg(ACPAgent::packageName() + u'@' + ACPAgent::version()),
        this);
    m_acpParagraph->setObjectName(QStringLiteral("acpParagraph"));
    layout->addWidget(m_acpParagraph);
    layout->addStretch(1);

    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, &ClaudeSettings::refresh);
    refresh();
    showResults();
}

std::optional<int> ClaudeSettings::nodeMajor(const std::optional<QString> &line)
{
    if (!line)
        return std::nullopt;
    QString text = *line;
    const auto trimmable = [](QChar c) { return c == u'v' || c == u' ' || c == u'\n'; };
    while (!text.isEmpty() && trimmable(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && trimmable(text.back()))
        text.chop(1);
    const QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
    const QString first = pieces.value(0);
    bool ok = false;
    const int major = first.toInt(&ok, 10);
    if (!ok || first.isEmpty() || first.startsWith(u'+') || first.startsWith(u'-'))
        return std::nullopt;
    return major;
}

void ClaudeSettings::refresh()
{
    QSettings settings;
    // Picker and rows follow the backend in effect: every value but "cli"
    // runs the ACP agent, so its rows show for every such value.
    const bool acp = AssistantBackendKinds::selected() == AssistantBackendKind::acp;
    SettingsRows::showValue(m_backend, toString(AssistantBackendKinds::selected()));
    SettingsRows::showValue(m_model, settings.value(QStringLiteral("claude.model"), QString()).toString());
    const AgentAccess level = AgentAccessSettings::current();
    SettingsRows::showValue(m_access, toString(level));
    for (const AccessLevel &entry : accessLevels()) {
        if (entry.access != level)
            continue;
        m_accessDescription->setText(entry.description);
        SettingsRows::setTextColor(m_accessDescription, level == AgentAccess::free ? SemanticColor::orange
                                                                                   : SemanticColor::secondaryText);
    }
    m_nodeRow->setVisible(acp);
    m_accessSection->setVisible(acp);
    m_acpParagraph->setVisible(acp);
}

void ClaudeSettings::showResults()
{
    m_nodeState->setCurrentIndex(m_searched ? 1 : 0);
    if (!m_nodeMajor) {
        m_node->setText(tr("nicht gefunden"));
        SettingsRows::setTextColor(m_node, SemanticColor::orange);
    } else if (*m_nodeMajor < requiredNodeMajor) {
        m_node->setText(tr("Version %1: ACP braucht %2 oder neuer").arg(*m_nodeMajor).arg(requiredNodeMajor));
        SettingsRows::setTextColor(m_node, SemanticColor::orange);
    } else {
        m_node->setText(tr("Version %1").arg(*m_nodeMajor));
        m_node->setPalette(palette());
    }
    if (!m_searched)
        m_claudeState->setCurrentIndex(0);
    else if (!m_executable)
        m_claudeState->setCurrentIndex(1);
    else {
        m_version->setText(m_versionLine.value_or(QStringLiteral("gefunden")));
        m_path->setText(*m_executable);
        m_claudeState->setCurrentIndex(2);
    }
}

void ClaudeSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    search();
}

void ClaudeSettings::search()
{
    launch(this, runSearch(), {});
}

QCoro::Task<> ClaudeSettings::runSearch()
{
    QPointer<ClaudeSettings> self(this);
    m_searched = false;
    showResults();
    QCoro::Task<std::optional<QString>> finding = ClaudeSession::findExecutable();
    const std::optional<QString> executable = co_await std::move(finding);
    if (!self)
        co_return;
    m_executable = executable;
    std::optional<QString> versionLine;
    if (executable) {
        QCoro::Task<std::optional<QString>> asking = ClaudeSession::version(*executable);
        versionLine = co_await std::move(asking);
        if (!self)
            co_return;
    }
    m_versionLine = versionLine;
    QCoro::Task<std::optional<QString>> node = ClaudeSession::shell(QStringLiteral("node --version"));
    const std::optional<QString> nodeLine = co_await std::move(node);
    if (!self)
        co_return;
    m_nodeMajor = nodeMajor(nodeLine);
    m_searched = true;
    showResults();
}

} // namespace Ravelsund
