#pragma once

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace Ravelsund {

// The settings tab "Sicherungen": how long backups stay, showing them and
// removing old ones now.
class BackupSettings : public QWidget
{
    Q_OBJECT
public:
    explicit BackupSettings(QWidget *parent = nullptr);

    QComboBox *daysPicker() const { return m_days; }
    QPushButton *revealButton() const { return m_reveal; }
    QPushButton *pruneButton() const { return m_prune; }
    // The outcome of the last "Jetzt aufräumen" (empty before).
    QString result() const;
    // The time pruning counts from (tests; the clock's time when unset).
    void setPruneTime(QDateTime now) { m_now = std::move(now); }

private:
    void refresh();
    void prune();

    QComboBox *m_days;
    QPushButton *m_reveal;
    QPushButton *m_prune;
    QLabel *m_result;
    QDateTime m_now;
};

} // namespace Ravelsund
