#include "Window/PublishProblemsSheet.h"

#include "Platform/DialogPresenter.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Window/PublishProblemRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Ravelsund {

QString PublishProblemsSheet::place(const SiteModel &model, const PublishProblem &problem)
{
    QString text = model.title(problem.file);
    if (problem.entry)
        text += QStringLiteral(" › ") + *problem.entry;
    return text;
}

PublishProblemsSheet::PublishProblemsSheet(std::shared_ptr<SiteModel> model, std::vector<PublishProblem> problems,
                                           bool warningsOnly, QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_warningsOnly(warningsOnly)
{
    setObjectName(warningsOnly ? QStringLiteral("publishWarningsSheet") : QStringLiteral("publishProblemsSheet"));
    setWindowTitle(warningsOnly ? tr("Menüpunkte führen ins Leere") : tr("Nicht veröffentlicht"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(560, 420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    // 1. Heading with the warning symbol, in red or orange.
    const QColor accent =
        SemanticColors::color(warningsOnly ? SemanticColor::orange : SemanticColor::red, palette());
    auto *headingRow = new QHBoxLayout();
    headingRow->setSpacing(8);
    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("headingSymbol"));
    symbol->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    symbol->setPixmap(SymbolIcon::icon(QStringLiteral("exclamationmark.triangle.fill"), accent)
                          .pixmap(QSize(18, 18), devicePixelRatioF()));
    auto *heading = new QLabel(warningsOnly ? tr("Veröffentlicht, aber Menüpunkte führen ins Leere")
                                            : tr("Nicht veröffentlicht"),
                               this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(15);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    QPalette headingPalette = heading->palette();
    headingPalette.setColor(QPalette::WindowText, accent);
    heading->setPalette(headingPalette);
    headingRow->addWidget(symbol);
    headingRow->addWidget(heading, 1);
    column->addLayout(headingRow);

    // 2. What it means.
    auto *explanation = new QLabel(
        warningsOnly ? tr("Die Website wird gebaut. Diese Menüpunkte zeigen auf Seiten, die es nicht gibt oder die "
                          "noch Entwürfe sind, etwa weil jemand eine Adresse geändert hat. Ein Klick öffnet den "
                          "Menüpunkt.")
                     : tr("Mit diesen Fehlern würde die Website nicht gebaut. Deine Änderungen sind lokal gesichert "
                          "und gehen nicht verloren. Bitte beheben und erneut veröffentlichen."),
        this);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    // 3. One row per problem.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("problemList"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(160);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(true);
    QPalette listPalette = list->palette();
    listPalette.setColor(QPalette::Window, SemanticColors::color(SemanticColor::contentBackground, palette()));
    list->setPalette(listPalette);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(2);
    for (const PublishProblem &problem : problems) {
        auto *row = new PublishProblemRow(place(*m_model, problem), problem.message, list);
        row->setToolTip(warningsOnly ? tr("Menüpunkt öffnen") : tr("Eintrag öffnen"));
        connect(row, &QAbstractButton::clicked, this, [this, problem] {
            m_model->git()->reveal(problem);
            accept();
        });
        m_rows.push_back(row);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    // 4. The buttons.
    auto *buttons = new QHBoxLayout();
    if (!warningsOnly) {
        m_force = new QPushButton(tr("Trotzdem veröffentlichen …"), this);
        m_force->setObjectName(QStringLiteral("forceButton"));
        m_force->setAutoDefault(false);
        QPalette destructive = m_force->palette();
        destructive.setColor(QPalette::ButtonText, SemanticColors::color(SemanticColor::red, palette()));
        m_force->setPalette(destructive);
        connect(m_force, &QPushButton::clicked, this, &PublishProblemsSheet::confirmForce);
        buttons->addWidget(m_force);
    }
    buttons->addStretch(1);
    m_close = new QPushButton(tr("Schließen"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &PublishProblemsSheet::accept);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    m_close->setFocus();
}

void PublishProblemsSheet::confirmForce()
{
    if (m_confirming)
        return;
    m_confirming = true;
    m_model->launch(this, askForce(QPointer<PublishProblemsSheet>(this), m_model));
}

QCoro::Task<> PublishProblemsSheet::askForce(QPointer<PublishProblemsSheet> sheet, std::shared_ptr<SiteModel> model)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = tr("Ohne Prüfung veröffentlichen?");
    alert.message = tr("Nur sinnvoll, wenn die Prüfung irrt. Sonst schlägt der Build der Website fehl, und die "
                       "bisherige Fassung bleibt online, bis der Fehler behoben ist.");
    alert.buttons = {AlertRequest::Button{tr("Trotzdem veröffentlichen"), AlertRequest::Role::destructive},
                     AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    // The problems were found in the site open now: the answer is for it.
    const quint64 site = model->siteIdentity();
    QCoro::Task<int> asking = DialogPresenter::shared().present(sheet, alert);
    const int answer = co_await asking;
    if (!sheet)
        co_return;
    sheet->m_confirming = false;
    if (answer != 0 || !model->isOpenSite(site))
        co_return; // the sheet stays
    // The sheet goes first; the publication does not wait for it.
    sheet->accept();
    model->git()->launch(model->git()->publish(true));
}

void PublishProblemsSheet::done(int result)
{
    // However it closes, the list it showed is cleared.
    if (m_warningsOnly) {
        if (m_model->git()->publishWarnings())
            m_model->git()->setPublishWarnings(std::nullopt);
    } else if (m_model->git()->publishProblems()) {
        m_model->git()->setPublishProblems(std::nullopt);
    }
    QDialog::done(result);
}

} // namespace Ravelsund
