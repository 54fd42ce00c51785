#include "Setup/FirstCommitSheet.h"

#include "Collections/CollectionWidgets.h"
#include "Git/GitIdentity.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Setup/CloneSheet.h"
#include "Setup/SiteCreator.h"

#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

FirstCommitSheet::FirstCommitSheet(std::shared_ptr<SiteModel> model, std::shared_ptr<SiteCreator> creator,
                                   QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_creator(std::move(creator))
{
    using namespace CollectionWidgets;
    setObjectName(QStringLiteral("firstCommitSheet"));
    setWindowTitle(tr("Noch nicht gesichert"));
    setWindowModality(Qt::WindowModal);
    QBoxLayout *outer = sheetColumn(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(title(tr("Die Website ist noch nicht in Git gesichert"), this));
    QLabel *text = caption(tr("Die neue Website ist angelegt. Für den ersten Commit fehlen Git aber Name und "
                              "E-Mail-Adresse. Hier eintragen, dann holt Ravelsund den Commit nach. Beides gilt "
                              "für alle Commits auf diesem Rechner."),
                           this);
    text->setObjectName(QStringLiteral("explanation"));
    text->setFixedWidth(440);
    outer->addWidget(text);

    QBoxLayout *card = section(QString(), outer, this);
    QWidget *cardWidget = card->parentWidget();
    QFormLayout *fields = formIn(card);
    m_name = new QLineEdit(CloneSheet::fullUserName(), cardWidget);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(tr("Vorname Nachname"));
    fields->addRow(tr("Name"), m_name);
    m_email = new QLineEdit(cardWidget);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholderText(QStringLiteral("anna@beispiel.de"));
    fields->addRow(tr("E-Mail"), m_email);

    m_failure = symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), SemanticColor::orange, this);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setFixedWidth(440);
    m_failure->hide();
    outer->addWidget(m_failure);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_later = new QPushButton(tr("Später"), this);
    m_later->setObjectName(QStringLiteral("later"));
    m_later->setAutoDefault(false);
    m_commit = new QPushButton(tr("Speichern und committen"), this);
    m_commit->setObjectName(QStringLiteral("commit"));
    m_commit->setDefault(true);
    buttons->addWidget(m_later);
    buttons->addWidget(m_commit);
    outer->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &FirstCommitSheet::refresh);
    connect(m_email, &QLineEdit::textChanged, this, &FirstCommitSheet::refresh);
    connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_commit, &QPushButton::clicked, this, &FirstCommitSheet::commit);
    refresh();
    (m_name->text().isEmpty() ? m_name : m_email)->setFocus();
}

bool FirstCommitSheet::canCommit() const
{
    return !m_busy && !m_name->text().trimmed().isEmpty() && GitIdentity::isPlausibleEmail(m_email->text());
}

void FirstCommitSheet::refresh()
{
    m_name->setEnabled(!m_busy);
    m_email->setEnabled(!m_busy);
    m_later->setEnabled(!m_busy);
    m_commit->setEnabled(canCommit());
}

void FirstCommitSheet::commit()
{
    if (!canCommit())
        return;
    m_busy = true;
    CollectionWidgets::setNote(m_failure, std::nullopt);
    refresh();
    // The run holds the creator; the sheet may go first.
    m_model->launch(this, run(this, m_model, m_creator, m_name->text(), m_email->text()));
}

QCoro::Task<> FirstCommitSheet::run(QPointer<FirstCommitSheet> sheet, std::shared_ptr<SiteModel> model,
                                    std::shared_ptr<SiteCreator> creator, QString name, QString email)
{
    auto committing = creator->commitWithIdentity(name, email);
    const std::optional<QString> failure = co_await std::move(committing);
    // The window shows the site's history and changes anew.
    if (!failure && model->root() == creator->state().folder) {
        model->setSetupCommit(std::nullopt);
        auto refreshing = model->git()->refreshGitState();
        co_await std::move(refreshing);
    }
    if (!sheet)
        co_return;
    sheet->m_busy = false;
    if (!failure) {
        sheet->accept();
        co_return;
    }
    CollectionWidgets::setNote(sheet->m_failure, failure);
    sheet->refresh();
}

void FirstCommitSheet::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

} // namespace Ravelsund
