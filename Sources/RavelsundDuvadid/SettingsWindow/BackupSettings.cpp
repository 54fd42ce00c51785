#include "SettingsWindow/BackupSettings.h"

#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsNotifier.h"
#include "SettingsWindow/SettingsRows.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

BackupSettings::BackupSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backupSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *form = new QFormLayout;
    m_days = new QComboBox(this);
    m_days->setObjectName(QStringLiteral("keepDaysPicker"));
    m_days->addItem(tr("7 Tage"), 7);
    m_days->addItem(tr("30 Tage"), 30);
    m_days->addItem(tr("90 Tage"), 90);
    m_days->addItem(tr("immer"), 0);
    connect(m_days, &QComboBox::activated, this,
            [this](int index) { SettingsNotifier::write(QStringLiteral("backups.keepDays"), m_days->itemData(index)); });
    form->addRow(tr("Sicherungen aufbewahren"), m_days);
    layout->addLayout(form);
    layout->addWidget(SettingsRows::helpText(
        tr("Bevor Ravelsund eine Datei in einem geöffneten Ordner zum ersten Mal in einer Sitzung überschreibt, legt "
           "es die alte Fassung in eine Sicherung. Ältere Sicherungen werden beim Start gelöscht."),
        this));
    auto *buttons = new QHBoxLayout;
    m_reveal = new QPushButton(tr("Sicherungen im Dateimanager zeigen"), this);
    m_prune = new QPushButton(tr("Jetzt aufräumen"), this);
    m_prune->setObjectName(QStringLiteral("pruneButton"));
    buttons->addWidget(m_reveal);
    buttons->addStretch(1);
    buttons->addWidget(m_prune);
    layout->addLayout(buttons);
    m_result = SettingsRows::helpText(QString(), this, 11);
    m_result->setObjectName(QStringLiteral("pruneResult"));
    m_result->hide();
    layout->addWidget(m_result);
    layout->addStretch(1);

    connect(m_reveal, &QPushButton::clicked, this, [] {
        const QString folder = AppSettings::backupsFolder();
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        Workspace::shared().revealFiles({folder});
    });
    connect(m_prune, &QPushButton::clicked, this, &BackupSettings::prune);
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, &BackupSettings::refresh);
    refresh();
}

QString BackupSettings::result() const
{
    return m_result->isHidden() ? QString() : m_result->text();
}

void BackupSettings::refresh()
{
    const qint64 days = SettingsRows::storedInteger(QStringLiteral("backups.keepDays"), 30);
    SettingsRows::showValue(m_days, int(days));
    m_prune->setEnabled(days != 0);
}

void BackupSettings::prune()
{
    const int removed =
        AppSettings::pruneBackups(std::nullopt, m_now.isValid() ? m_now : QDateTime::currentDateTimeUtc());
    m_result->setText(removed == 0 ? tr("Nichts zu löschen") : tr("%1 Sicherungen gelöscht").arg(removed));
    m_result->show();
}

} // namespace Ravelsund
