/*
 * Shows the folder of the component library and lets the user reveal, change or reset it. The
 * constructor builds the rows and refresh() fills them from the stored setting. Changing and
 * resetting do not touch the label: they write "components.library" through SettingsNotifier,
 * whose changed signal leads back to refresh(). The full path stays in m_fullPath, because the
 * label may hold a shortened text that is worked out anew on each resize.
 */
#include "SettingsWindow/ComponentSettings.h"

#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsNotifier.h"
#include "SettingsWindow/SettingsRows.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

ComponentSettings::ComponentSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("componentSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(new QLabel(tr("Bibliothek"), this), 0, 0, Qt::AlignTop);
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("libraryPath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With its size hint ignored, the label gets its width from the column stretch. Otherwise a
    // long path would widen the tab, and each shortened text would change the very hint it was
    // fitted to.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(m_path, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_reveal = new QPushButton(tr("Im Dateimanager zeigen"), this);
    m_change = new QPushButton(tr("Ändern …"), this);
    m_default = new QPushButton(tr("Standard"), this);
    buttons->addWidget(m_reveal);
    buttons->addWidget(m_change);
    buttons->addWidget(m_default);
    grid->addLayout(buttons, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(SettingsRows::helpText(
        tr("Die Bibliothek gehört zu keiner Website (Fenster → Komponenten-Bibliothek, Strg+Umschalt+K). Sie "
           "spiegelt den Aufbau von src/ (components/, lib/, config/ …); eine Komponente liegt dort mit allen lokal "
           "importierten Dateien, die Versionen ihrer npm-Pakete stehen in ravelsund-library.json. Komponenten "
           "kommen beim Anlegen einer Website oder über „Komponenten hinzufügen …“ in eine Site. Als Git-Repo "
           "(z. B. auf Gitea) teilst du die Bibliothek zwischen Computern."),
        this));
    layout->addStretch(1);

    connect(m_reveal, &QPushButton::clicked, this, [] {
        const QString folder = AppSettings::componentLibraryFolder();
        // The folder may not exist yet. mkpath creates it with its parents and also succeeds when
        // it is already there.
        QDir().mkpath(folder);
        Workspace::shared().revealFiles({folder});
    });
    connect(m_change, &QPushButton::clicked, this, &ComponentSettings::choose);
    connect(m_default, &QPushButton::clicked, this,
            [] { SettingsNotifier::write(QStringLiteral("components.library"), QString()); });
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, &ComponentSettings::refresh);
    refresh();
}

void ComponentSettings::refresh()
{
    m_fullPath = AppSettings::componentLibraryFolder();
    m_path->setToolTip(m_fullPath);
    elidePath();
    // Resetting writes an empty value, which counts as no folder chosen here, so the button hides
    // itself after it was used.
    m_default->setVisible(!QSettings().value(QStringLiteral("components.library")).toString().isEmpty());
}

void ComponentSettings::elidePath()
{
    // The start of a long path gives way; the folder's name stays visible.
    m_path->setText(m_path->fontMetrics().elidedText(m_fullPath, Qt::ElideLeft, std::max(60, m_path->width())));
}

void ComponentSettings::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elidePath();
}

void ComponentSettings::choose()
{
    // open() returns at once, so choose() can be called again while the chooser is shown; the
    // pointer keeps it to one. Closing deletes the dialog, and the destroyed handler below clears
    // the pointer so that the next click builds a new one.
    if (m_chooser)
        return;
    m_chooser = new QFileDialog(this, tr("Ordner der Komponenten-Bibliothek"));
    m_chooser->setObjectName(QStringLiteral("libraryChooser"));
    m_chooser->setFileMode(QFileDialog::Directory);
    m_chooser->setOption(QFileDialog::ShowDirsOnly);
    m_chooser->setDirectory(AppSettings::componentLibraryFolder());
    m_chooser->setLabelText(QFileDialog::Accept, tr("Wählen"));
    m_chooser->setWindowModality(Qt::WindowModal);
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_chooser, &QFileDialog::fileSelected, this, [](const QString &folder) {
        if (!folder.isEmpty())
            SettingsNotifier::write(QStringLiteral("components.library"), QDir::cleanPath(folder));
    });
    connect(m_chooser, &QObject::destroyed, this, [this] { m_chooser = nullptr; });
    m_chooser->open();
}

} // namespace Ravelsund
