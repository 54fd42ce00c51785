#include "Components/ComponentLibraryWindow.h"

#include "Components/ComponentInfoView.h"
#include "Components/ComponentRow.h"
#include "Components/ComponentRowDelegate.h"
#include "Components/ComponentTransferSheet.h"
#include "Foundation/Error.h"
#include "Platform/AlertRequest.h"
#include "Platform/ContentUnavailableView.h"
#include "Platform/DialogPresenter.h"
#include "Platform/Launch.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "ProjectModel/JSONValue.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsNotifier.h"
#include "Tooling/ComponentLibrary.h"
#include "Components/ComponentLibrary+Listing.h"

#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

const QString libraryKey = QStringLiteral("components.library");
const QString stackSymbol = QStringLiteral("square.stack.3d.up");

// Fills a column with one of the window's background colours, as the main
// window's sidebar and content columns are.
void fill(QWidget *widget, SemanticColor color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, SemanticColors::color(color, widget->palette()));
    palette.setColor(QPalette::Base, SemanticColors::color(color, widget->palette()));
    widget->setPalette(palette);
}

// The npm versions the library's manifest records ("packages" of
// ravelsund-library.json); empty when it cannot be read.
// „A“, „A“ und „B“, „A“, „B“ und „C“.
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QStringLiteral("„") + name + QStringLiteral("“");
    if (quoted.size() < 2)
        return quoted.join(QString());
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + ComponentLibraryWindow::tr(" und ") + last;
}

} // namespace

ComponentLibraryWindow::ComponentLibraryWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("componentLibraryWindow"));
    setMinimumSize(720, 460);
    resize(900, 600);

    m_toolbar = addToolBar(tr("Bibliothek"));
    m_toolbar->setObjectName(QStringLiteral("componentLibraryToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    const auto command = [this](const QString &symbol, const QString &title, const char *name) {
        QAction *action = m_toolbar->addAction(SymbolIcon::icon(symbol, m_toolbar), title);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_intake = command(QStringLiteral("square.and.arrow.down"), tr("Aus Projekt aufnehmen …"), "intakeAction");
    m_intake->setToolTip(tr("Komponenten aus einem Astro-Projektordner in die Bibliothek kopieren"));
    m_remove = command(QStringLiteral("trash"), tr("Entfernen …"), "removeAction");
    m_remove->setToolTip(tr("Komponente aus der Bibliothek in den Papierkorb legen"));
    m_remove->setShortcut(QKeySequence::Delete);
    m_reveal = command(QStringLiteral("folder"), tr("Im Dateimanager zeigen"), "revealAction");
    m_reloadAction = command(QStringLiteral("arrow.clockwise"), tr("Neu laden"), "reloadAction");
    m_reloadAction->setShortcut(QKeySequence::Refresh);
    connect(m_intake, &QAction::triggered, this, &ComponentLibraryWindow::chooseProject);
    connect(m_remove, &QAction::triggered, this, &ComponentLibraryWindow::confirmRemoval);
    connect(m_reveal, &QAction::triggered, this, &ComponentLibraryWindow::revealInFileManager);
    connect(m_reloadAction, &QAction::triggered, this, &ComponentLibraryWindow::reload);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("componentLibrarySplit"));
    split->setChildrenCollapsible(false);

    m_sidebar = new QStackedWidget(split);
    m_sidebar->setMinimumWidth(200);
    m_sidebar->setMaximumWidth(340);
    fill(m_sidebar, SemanticColor::sidebarBackground);
    m_empty = new ContentUnavailableView(
        stackSymbol, tr("Bibliothek leer"),
        tr("Nimm mit „Aus Projekt aufnehmen …“ Komponenten aus einer vorhandenen Astro-Website auf."), m_sidebar);
    m_empty->setObjectName(QStringLiteral("emptyLibrary"));
    QPushButton *emptyIntake = m_empty->addButton(tr("Aus Projekt aufnehmen …"));
    emptyIntake->setObjectName(QStringLiteral("emptyIntakeButton"));
    connect(emptyIntake, &QPushButton::clicked, this, &ComponentLibraryWindow::chooseProject);
    m_sidebar->addWidget(m_empty);

    m_list = new QListView(m_sidebar);
    m_list->setObjectName(QStringLiteral("componentList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(false);
    // Rows are as high as their caption's lines at the list's width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new ComponentRowDelegate(m_list));
    m_model = new QStandardItemModel(m_list);
    m_list->setModel(m_model);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            setSelection(current.data(ComponentRowDelegate::pathRole).toString());
    });
    m_sidebar->addWidget(m_list);

    m_detail = new QStackedWidget(split);
    m_detail->setObjectName(QStringLiteral("componentDetail"));
    fill(m_detail, SemanticColor::contentBackground);
    m_noSelection = new ContentUnavailableView(stackSymbol, tr("Keine Komponente gewählt"), QString(), m_detail);
    m_noSelection->setObjectName(QStringLiteral("noComponentSelected"));
    m_detail->addWidget(m_noSelection);
    m_scroll = new QScrollArea(m_detail);
    m_scroll->setObjectName(QStringLiteral("componentDetailScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detail->addWidget(m_scroll);

    split->addWidget(m_sidebar);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 660});
    setCentralWidget(split);

    // A library chosen in the settings shows at once.
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, [this](const QString &key) {
        if (key == libraryKey)
            reload();
    });

    load();
}

ComponentLibraryWindow::~ComponentLibraryWindow() = default;

ComponentInfoView *ComponentLibraryWindow::infoView() const
{
    return m_info;
}

QFileDialog *ComponentLibraryWindow::folderChooser() const
{
    return m_chooser;
}

void ComponentLibraryWindow::reload()
{
    ++m_reload;
    load();
}

void ComponentLibraryWindow::load()
{
    m_libraryFolder = AppSettings::componentLibraryFolder();
    setWindowTitle(tr("Komponenten-Bibliothek") + QStringLiteral(" · ") + QDir::toNativeSeparators(m_libraryFolder));
    m_components = ComponentLibrary::components(m_libraryFolder);
    const bool kept = m_selection && std::any_of(m_components.begin(), m_components.end(), [this](const ComponentInfo &c) {
                          return c.path == *m_selection;
                      });
    if (!kept)
        m_selection = m_components.empty() ? std::nullopt : std::optional<QString>(m_components.front().path);
    showList();
    showDetail();
    updateActions();
}

void ComponentLibraryWindow::showList()
{
    const QSignalBlocker quiet(m_list->selectionModel());
    m_model->clear();
    int selectedRow = -1;
    for (const ComponentInfo &info : m_components) {
        auto *item = new QStandardItem(info.name);
        item->setData(info.path, ComponentRowDelegate::pathRole);
        const QString caption = ComponentRow::caption(info);
        item->setData(caption, ComponentRowDelegate::captionRole);
        item->setToolTip(info.summary ? info.path + u'\n' + *info.summary : info.path);
        item->setEditable(false);
        if (m_selection && info.path == *m_selection)
            selectedRow = m_model->rowCount();
        m_model->appendRow(item);
    }
    if (selectedRow >= 0) {
        const QModelIndex index = m_model->index(selectedRow, 0);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    }
    m_sidebar->setCurrentWidget(m_components.empty() ? static_cast<QWidget *>(m_empty) : m_list);
}

void ComponentLibraryWindow::setSelection(const std::optional<QString> &path)
{
    if (path == m_selection)
        return;
    m_selection = path;
    int row = -1;
    for (int i = 0; path && i < m_model->rowCount(); ++i)
        if (m_model->item(i)->data(ComponentRowDelegate::pathRole).toString() == *path)
            row = i;
    {
        const QSignalBlocker quiet(m_list->selectionModel());
        if (row >= 0)
            m_list->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
        else
            m_list->selectionModel()->clear();
    }
    showDetail();
    updateActions();
}

const ComponentInfo *ComponentLibraryWindow::selectedComponent() const
{
    if (!m_selection)
        return nullptr;
    for (const ComponentInfo &info : m_components)
        if (info.path == *m_selection)
            return &info;
    return nullptr;
}

void ComponentLibraryWindow::showDetail()
{
    const ComponentInfo *info = selectedComponent();
    if (!info) {
        if (m_scroll->widget())
            delete m_scroll->takeWidget();
        m_detail->setCurrentWidget(m_noSelection);
        return;
    }
    // Made anew for every selection and reload, so the traced dependencies
    // and recorded versions are the folder's current ones.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("componentDetailPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    m_info = new ComponentInfoView(*info, m_libraryFolder, ComponentLibrary::recordedVersions(m_libraryFolder), page);
    column->addWidget(m_info);
    if (m_scroll->widget())
        delete m_scroll->takeWidget();
    m_scroll->setWidget(page);
    m_detail->setCurrentWidget(m_scroll);
}

void ComponentLibraryWindow::updateActions()
{
    m_remove->setEnabled(m_selection.has_value());
}

void ComponentLibraryWindow::showMessage(const QString &text)
{
    AlertRequest alert;
    alert.title = tr("Komponenten-Bibliothek");
    alert.message = text;
    alert.buttons = {AlertRequest::Button{tr("OK")}};
    launch(this, presentAlert(this, alert),
           [](const QString &error) { qWarning("component library: %s", qUtf8Printable(error)); });
}

QCoro::Task<> ComponentLibraryWindow::presentAlert(QPointer<ComponentLibraryWindow> window, AlertRequest alert)
{
    QCoro::Task<int> shown = DialogPresenter::shared().present(window, std::move(alert));
    co_await std::move(shown);
}

void ComponentLibraryWindow::chooseProject()
{
    if (m_chooser) {
        m_chooser->raise();
        return;
    }
    m_chooser = new QFileDialog(this, tr("Ordner einer Astro-Website wählen (mit src/components)"));
    m_chooser->setObjectName(QStringLiteral("siteFolderChooser"));
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_chooser->setFileMode(QFileDialog::Directory);
    m_chooser->setOption(QFileDialog::ShowDirsOnly);
    m_chooser->setAcceptMode(QFileDialog::AcceptOpen);
    m_chooser->setLabelText(QFileDialog::Accept, tr("Komponenten zeigen"));
    m_chooser->setWindowModality(Qt::WindowModal);
    const QVariant lastSite = QSettings().value(QStringLiteral("lastSite"));
    if (lastSite.typeId() == QMetaType::QString && !lastSite.toString().isEmpty())
        m_chooser->setDirectory(lastSite.toString());
    connect(m_chooser, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (!folder.isEmpty())
            takeFolder(folder);
    });
    QFileDialog *chooser = m_chooser;
    connect(m_chooser, &QDialog::finished, this, [chooser] {
        // The name field's completion list is a window of its own.
        for (QLineEdit *field : chooser->findChildren<QLineEdit *>())
            if (field->completer() && field->completer()->popup())
                field->completer()->popup()->hide();
    });
    m_chooser->open();
}

void ComponentLibraryWindow::takeFolder(const QString &folder)
{
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("src/components")))) {
        showMessage(tr("In %1 gibt es keinen Ordner src/components.").arg(folder));
        return;
    }
    if (m_intakeHook) {
        m_intakeHook(folder);
        return;
    }
    // The transfer from the chosen site into the library, over this window;
    // the list follows what it copied.
    auto *sheet = new ComponentTransferSheet(ComponentTransferSheet::Direction::intoLibrary(folder),
                                             [this] { reload(); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void ComponentLibraryWindow::revealInFileManager()
{
    QDir().mkpath(m_libraryFolder);
    const QString item = m_selection ? QDir(m_libraryFolder).filePath(*m_selection) : m_libraryFolder;
    Workspace::shared().revealFiles({item});
}

QString ComponentLibraryWindow::removalMessage(const ComponentInfo &info, const QString &library)
{
    return tr("Kommt in den Papierkorb:") + u'\n' +
           ComponentLibrary::filesOnlyUsedBy(info.path, library).join(u'\n') + QStringLiteral("\n\n") +
           tr("Dateien, die andere Komponenten der Bibliothek brauchen, bleiben. Websites, die die Komponente schon "
              "haben, ändern sich nicht.");
}

void ComponentLibraryWindow::confirmRemoval()
{
    const ComponentInfo *info = selectedComponent();
    if (!info || m_asking)
        return;
    launch(this, askAndRemove(*info),
           [](const QString &error) { qWarning("component library: %s", qUtf8Printable(error)); });
}

QCoro::Task<> ComponentLibraryWindow::askAndRemove(ComponentInfo info)
{
    QPointer<ComponentLibraryWindow> self(this);
    m_asking = true;
    AlertRequest question;
    question.style = AlertRequest::Style::warning;
    question.title = tr("„%1“ aus der Bibliothek entfernen?").arg(info.name);
    question.message = removalMessage(info, m_libraryFolder);
    question.buttons = {AlertRequest::Button{tr("In den Papierkorb"), AlertRequest::Role::destructive},
                        AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    QCoro::Task<int> asked = DialogPresenter::shared().present(this, std::move(question));
    const int answer = co_await std::move(asked);
    if (!self)
        co_return;
    m_asking = false;
    if (answer == 0)
        remove(info);
}

void ComponentLibraryWindow::remove(const ComponentInfo &info)
{
    // The folder may have changed in the settings since the list was read.
    const QString library = AppSettings::componentLibraryFolder();
    const QStringList users = ComponentLibrary::neededBy(info.path, library);
    if (!users.isEmpty()) {
        showMessage(tr("Nichts entfernt: „%1“ wird noch von %2 gebraucht.").arg(info.name, quotedList(users)));
    } else {
        try {
            ComponentLibrary::remove(info.path, library,
                                     [](const QString &path) { return Workspace::shared().moveToTrash(path); });
        } catch (const Error &error) {
            showMessage(tr("Entfernen fehlgeschlagen: %1").arg(error.description()));
            return;
        }
    }
    m_selection.reset();
    reload();
}

} // namespace Ravelsund
