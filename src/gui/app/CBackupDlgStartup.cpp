// Start-up, painting and shutdown of the main window.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "core/engine/WorkerThreads.h"
#include "core/job/MarkerFile.h"
#include "gui/app/CBackupDlg.h"
#include "gui/app/MessageBoxes.h"
#include "gui/controls/CCButton.h"
#include "gui/controls/CColorLabel.h"
#include "gui/controls/ElidedLabel.h"
#include "gui/controls/PicturePalette.h"
#include "gui/controls/Pictures.h"
#include "gui/controls/ResourceStrings.h"
#include "platform/machine/MachineFactory.h"

namespace pv::app {
namespace {}  // namespace

CBackupDlg::CBackupDlg(std::unique_ptr<IMachine> machine, AppOptions options, QWidget* parent)
    : QDialog(parent),
      m_machine(std::move(machine)),
      m_options(std::move(options)),
      m_runHost(*this),
      m_deviceHost(*this),
      m_session(*m_machine, m_runHost),
      m_devices(m_session, m_deviceHost),
      m_newFolderDlg(this),
      m_copyProgressDlg(0, this) {
    m_notificationArea = AskNotificationArea();
    windowIcon = Pictures::ApplicationIcon();
    setWindowTitle(QStringLiteral("Pressvault"));
    setWindowIcon(windowIcon);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFont(DialogUnits::DialogFont());
    m_units = DialogUnits(font());
    m_naturalUnits = m_units;
    // Drive C of the other desktop is the system drive here.
    for (const DriveInfo& d : m_machine->Drives().Drives())
        if (d.index == kSystemDriveIndex) initialSourcePath = QString::fromStdString(d.root);
    CreateRunRecorder();
    CreateControls();
    // The window draws its own light picture; its texts and controls take
    // their colours from it, whatever the desktop's scheme. Dialogs and
    // message boxes are windows of their own and keep the desktop's.
    setPalette(PicturePalette::Make());
    ConnectHandlers();
    CreateTray();
}

CBackupDlg::~CBackupDlg() {
    // Workers of a run still going hold the session; let them see the device
    // gone so the copy stops at its next step, then wait for them.
    m_runHost.BeginShutdown();
    // An eject under way finishes; the disk must not be left half unmounted.
    if (m_ejectThread) m_ejectThread->wait();
    m_session.run.devicePresent.store(0, std::memory_order_release);
    m_session.run.NotifyChange();
    JoinWorkers(m_session);
    if (m_trayIconShown) m_tray->hide();
    // The menu goes with this window's members, before the icon that shows it.
    m_tray->setContextMenu(nullptr);
    // The trees go with the widget base, after this window's members; what
    // they signal while they empty themselves must not reach the handlers.
    m_sourceTree->disconnect(this);
    m_sourceTree->model()->disconnect(this);
    m_destTree->disconnect(this);
}

QWidget* CBackupDlg::Control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

CTreeFileCtrl* CBackupDlg::Tree(int id) const {
    return id == IDC_SOURCE_TREE ? m_sourceTree : id == IDC_DEST_TREE ? m_destTree : nullptr;
}

ElidedLabel* CBackupDlg::AddStatic(int id, const char* text, const char* name, Qt::Alignment align,
                                   int x, int y, int w, int h) {
    // Static texts are transparent: the background picture shows through.
    auto* label = new ElidedLabel(this);
    label->setText(QString::fromUtf8(text));
    label->setObjectName(QString::fromUtf8(name));
    label->setAlignment(align | Qt::AlignVCenter);
    PlaceControl(label, id, x, y, w, h, TextFit::Grow);
    return label;
}

CColorLabel* CBackupDlg::AddCaption(int id, const char* name, bool bordered, int x, int y, int w,
                                    int h) {
    auto* label = new CColorLabel(this);
    label->setObjectName(QString::fromUtf8(name));
    label->SetBackColor(Qt::white);
    if (bordered) label->setFrameShape(QFrame::Box);
    PlaceControl(label, id, x, y, w, h);
    return label;
}

void CBackupDlg::CreateControls() {
    auto button = [this](int id, const char* text, const char* name, int x, int y, int w, int h) {
        auto* b = new CCButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        PlaceControl(b, id, x, y, w, h);
        return b;
    };
    auto iconButton = [this](int id, const char* name, int x, int y, int w, int h) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        PlaceControl(b, id, x, y, w, h);
        return b;
    };
    AddStatic(IDC_PATH_SETTING, "Path Setting", "pathSettingLabel", Qt::AlignLeft, 35, 6, 42, 9);
    m_save = button(IDC_SAVE, "Save", "saveButton", 46, 16, 34, 11);
    m_clear = button(IDC_CLEAR, "Clear", "clearButton", 90, 16, 34, 11);
    AddStatic(IDC_BACKUP_STYLE, "Backup Style", "backupStyleLabel", Qt::AlignLeft, 190, 6, 42, 9);
    m_copyRadio = new QRadioButton(QStringLiteral("Copy"), this);
    m_copyRadio->setObjectName(QStringLiteral("copyRadio"));
    PlaceControl(m_copyRadio, IDC_COPY, 201, 16, 31, 10, TextFit::Grow);
    m_syncRadio = new QRadioButton(QStringLiteral("Synchronize"), this);
    m_syncRadio->setObjectName(QStringLiteral("syncRadio"));
    PlaceControl(m_syncRadio, IDC_SYNC, 233, 16, 53, 10, TextFit::Grow);
    AddStatic(IDC_SOURCE_HEADING, "Source", "sourceHeading", Qt::AlignHCenter, 61, 30, 44, 8);
    AddStatic(IDC_DEST_HEADING, "Destination", "destHeading", Qt::AlignHCenter, 206, 30, 61, 8);

    m_sourceFrame = AddCaption(IDC_SOURCE_FRAME, "sourceFrame", true, 16, 39, 109, 19);
    m_sourceCaption = AddCaption(IDC_SOURCE_CAPTION, "sourceCaption", false, 19, 41, 102, 15);
    m_newFolderSource = iconButton(IDC_NEW_FOLDER_SOURCE, "sourceNewFolderButton", 128, 39, 23, 20);
    m_destFrame = AddCaption(IDC_DEST_FRAME, "destFrame", true, 171, 39, 109, 19);
    m_destCaption = AddCaption(IDC_DEST_CAPTION, "destCaption", false, 174, 41, 102, 15);
    // A long path shows its end, the folder the user chose.
    for (CColorLabel* caption : {m_sourceCaption, m_destCaption})
        caption->SetElideMode(Qt::ElideLeft);
    m_newFolderDest = iconButton(IDC_NEW_FOLDER_DEST, "destNewFolderButton", 283, 39, 23, 20);

    m_sourceTree = new CTreeFileCtrl(this);
    m_sourceTree->setObjectName(QStringLiteral("sourceTree"));
    m_sourceTree->SetHasCheckBoxes(true);
    m_sourceTree->SetDriveSource(&m_machine->Drives());
    m_sourceTree->SetFolderBrowser(&m_machine->Folders());
    PlaceControl(m_sourceTree, IDC_SOURCE_TREE, 16, 61, 135, 134);
    m_destTree = new CTreeFileCtrl(this);
    m_destTree->setObjectName(QStringLiteral("destTree"));
    m_destTree->SetDriveSource(&m_machine->Drives());
    m_destTree->SetFolderBrowser(&m_machine->Folders());
    PlaceControl(m_destTree, IDC_DEST_TREE, 171, 61, 135, 134);

    m_progressLabel = AddStatic(IDC_PROGRESS_LABEL, "Total copy progress: ", "progressLabel",
                                Qt::AlignLeft, 23, 214, 72, 12);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    connect(m_progress, &QProgressBar::valueChanged, this,
            [this](int pos) { m_runHost.NoteShownPos(pos); });
    m_progress->setTextVisible(false);
    QPalette white = m_progress->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    m_progress->setPalette(white);
    PlaceControl(m_progress, IDC_PROGRESS, 21, 229, 278, 8);
    // The status lines on the progress card, drawn straight onto the
    // background like the other texts: the saved job on the label's row, at
    // the card's right, cut in its middle so that its count and its style
    // show; under the bar the last backup, or what a run is doing.
    m_savedJobLabel = new ElidedLabel(this, Qt::ElideMiddle);
    m_savedJobLabel->setObjectName(QStringLiteral("savedJobLabel"));
    m_savedJobLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lastBackupLabel = new ElidedLabel(this);
    m_lastBackupLabel->setObjectName(QStringLiteral("lastBackupLabel"));
    Place(m_lastBackupLabel, QRect(21, 238, 278, 9), TextFit::Fixed);

    // The background picture's holder: hidden, it only lends its size.
    m_backgroundLabel = new CColorLabel(this);
    m_backgroundLabel->setObjectName(QStringLiteral("backgroundPicture"));
    m_backgroundImage = Pictures::Background();
    if (!m_backgroundImage.isNull()) m_backgroundLabel->resize(m_backgroundImage.size());
    m_backgroundLabel->hide();
    m_backgroundLabel->setEnabled(false);

    LayOutControls();
}

void CBackupDlg::ConnectHandlers() {
    connect(m_save, &QPushButton::clicked, this, &CBackupDlg::OnSaveJob);
    connect(m_clear, &QPushButton::clicked, this, &CBackupDlg::OnClearSelection);
    connect(m_copyRadio, &QRadioButton::clicked, this, &CBackupDlg::OnCopyRadio);
    connect(m_syncRadio, &QRadioButton::clicked, this, &CBackupDlg::OnSyncRadio);
    connect(m_newFolderSource, &QPushButton::clicked, this, &CBackupDlg::OnNewFolderSource);
    connect(m_newFolderDest, &QPushButton::clicked, this, &CBackupDlg::OnNewFolderDest);
    connect(m_sourceTree, &QTreeWidget::currentItemChanged, this, &CBackupDlg::OnSelChangedSource);
    connect(m_destTree, &QTreeWidget::currentItemChanged, this, &CBackupDlg::OnSelChangedDest);
    connect(m_sourceTree, &QTreeWidget::itemExpanded, this, &CBackupDlg::OnItemExpandingSource);
    connect(m_destTree, &QTreeWidget::itemExpanded, this, &CBackupDlg::OnItemExpandingDest);
    // Properties that nothing on the desktop could show are not passed over
    // in silence.
    for (CTreeFileCtrl* tree : {m_sourceTree, m_destTree})
        connect(
            tree, &CTreeFileCtrl::PropertiesUnavailable, this,
            [this](const QString& path, const QString& why) {
                MessageBoxes::Show(
                    this, QStringLiteral("Properties"),
                    QStringLiteral("The properties of \"%1\" cannot be shown: %2.").arg(path, why),
                    MessageIcon::Exclamation);
            });
    connect(&m_selectionTimer, &QTimer::timeout, this, [this] { OnTimer(TimerId::Selection); });
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { OnTimer(TimerId::ButtonPoll); });
    connect(&m_runStatusTimer, &QTimer::timeout, this, &CBackupDlg::ShowRunStatus);
    m_runStatusTimer.setInterval(250);
    WatchSourceTreeChanges();
    m_selectionTimer.setInterval(750);
    m_pollTimer.setInterval(500);

    m_windowMenu = new QMenu(this);
    CreateAfterRunCommands();
    if (const QString text = LoadResourceString(kStringAboutMenu); !text.isEmpty()) {
        m_windowMenu->addSeparator();
        QAction* about = m_windowMenu->addAction(text);
        connect(about, &QAction::triggered, this, &CBackupDlg::ShowAbout);
    }
}

void CBackupDlg::WatchSourceTreeChanges() {
    const auto changed = [this] {
        if (!m_rebuildingStore) m_selectionStale = true;
    };
    const QAbstractItemModel* model = m_sourceTree->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    // A check box, or the flag that gives an item one; not texts or icons.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [changed](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole)) changed();
            });
}

bool CBackupDlg::OnInitDialog() {
    // The source tree is asked for the system drive before it has any item,
    // which selects nothing, as the window always did.
    DDX_TreePath(false, *m_sourceTree, initialSourcePath);
    m_sourceTree->Initialize();
    m_destTree->Initialize();

    DetectOsVersion();
    if (osVersion < 2000) {
        hiddenInTray = true;
        m_session.run.runInProgress.store(0, std::memory_order_release);
        m_session.run.devicePresent.store(0, std::memory_order_release);
        QMetaObject::invokeMethod(this, &CBackupDlg::OnCancel, Qt::QueuedConnection);
        return false;
    }

    // Discovery; with a backup drive its disk numbers, the device state and
    // timer 5, then timer 4.
    if (m_devices.Changes().StartUp() == 1) m_selectionTimer.start();
    m_sourceTree->driveFilter = m_session.drives.sourceFilter;
    m_destTree->driveFilter = m_session.drives.destFilter;

    m_sourceTree->m_bPreserveChecks = true;
    m_destTree->m_bPreserveChecks = false;
    m_sourceTree->m_bRemoveCheckBoxOnce = m_destTree->m_bRemoveCheckBoxOnce = false;
    SetReselectAfterChange(true);

    RunState& run = m_session.run;
    run.verifyVolume.store(1, std::memory_order_release);
    run.copyDone.store(0, std::memory_order_release);
    run.destOnKeyDrive.store(0, std::memory_order_release);
    run.notifyPending.store(0, std::memory_order_release);
    run.entryCount = 0;
    run.totalBytes = 0;
    run.copiedBytes = 0;
    run.pollWarmupTicks.store(2, std::memory_order_release);
    itemLimit = kMaxJobItems;
    hideTopChecksOnExpand = true;
    trayMenuLoaded = false;
    hiddenInTray = false;
    run.runInProgress.store(0, std::memory_order_release);

    m_session.texts.LoadTexts(*CreateRegularFileReader(), m_options.installFolder);
    ApplyControlTexts();
    HandTextsToDialogs();

    OnCopyRadio();
    MarkerFile(m_session.texts.InstallFolder(), m_machine->Drives(), *this)
        .AccessMarker(std::string(), MARKER_LOAD);
    // The saved job and its last backup, with the style just restored.
    ShowSavedJob();

    PostHideTopChecks();
    WatchDeviceChanges();

    const QIcon newFolder = Pictures::NewFolderIcon();
    m_newFolderDest->setIcon(newFolder);
    m_newFolderSource->setIcon(newFolder);

    FitToScreen();
    if (run.devicePresent.load(std::memory_order_acquire))
        show();
    else
        QMetaObject::invokeMethod(this, &CBackupDlg::Minimize, Qt::QueuedConnection);
    return true;
}

void CBackupDlg::ApplyControlTexts() {
    const TextTable& texts = m_session.texts;
    if (!texts.ControlTextsApplied()) return;
    auto set = [&](int id, UiKey key) {
        const QString text = QString::fromStdString(texts.WindowText(key));
        if (auto* l = qobject_cast<QLabel*>(Control(id))) l->setText(text);
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setText(text);
    };
    set(IDC_PATH_SETTING, UiKey::PathSetting);
    set(IDC_BACKUP_STYLE, UiKey::BackupStyle);
    set(IDC_SOURCE_HEADING, UiKey::Source);
    set(IDC_DEST_HEADING, UiKey::Destination);
    set(IDC_SAVE, UiKey::BtSave);
    set(IDC_CLEAR, UiKey::BtClear);
    set(IDC_COPY, UiKey::RdCopy);
    set(IDC_SYNC, UiKey::RdSync);
    set(IDC_PROGRESS_LABEL, UiKey::CopyPrgs);
    // The texts may need more room than the ones they replace.
    LayOutControls();
}

void CBackupDlg::HandTextsToDialogs() {
    const TextTable& texts = m_session.texts;
    m_copyProgressDlg.statusText = QString::fromStdString(texts.WindowText(UiKey::CopyPrgs));
    m_newFolderDlg.labelText = QString::fromStdString(texts.WindowText(UiKey::DirName));
    m_newFolderDlg.cancelText = QString::fromStdString(texts.WindowText(UiKey::BtCancel));
    m_newFolderDlg.okText = QString::fromStdString(texts.WindowText(UiKey::BtOk));
}

void CBackupDlg::DetectOsVersion() {
    // The program was refused on systems older than Windows 2000. Every Linux
    // system it builds on is newer than that in every respect the program
    // relies on, so it counts as the later NT family and runs.
    osVersion = 2002;
}

void CBackupDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Scaled with the window when it was made smaller to fit its screen.
    painter.scale(BackgroundScaleX(), BackgroundScaleY());
    m_backgroundLabel->DrawTransparent(m_backgroundImage.isNull() ? nullptr : &m_backgroundImage,
                                       painter);
}

void CBackupDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnOK();
            return;
        case Qt::Key_Escape:
            OnCancel();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CBackupDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!m_ended) OnCancel();
}

void CBackupDlg::OnOK() {
    // Enter does not close the window.
}

void CBackupDlg::OnCancel() {
    if (m_ended) return;
    if (!hiddenInTray) {
        Minimize();
        return;
    }
    if (m_session.run.runInProgress.load(std::memory_order_acquire)) {
        NoteRefusedDuringRun();
        return;
    }
    m_devices.Libraries().Release();
    if (m_session.run.devicePresent.load(std::memory_order_acquire)) ShowTrayIcon(false);
    EndDialog();
}

void CBackupDlg::EndSession(int signal) {
    if (m_ended) return;
    RunState& run = m_session.run;
    run.interruptSignal.store(signal, std::memory_order_release);
    run.NotifyChange();
    m_runHost.StopWaitingOnTheWindow();
    // A box on the screen would keep a run waiting for its answer, and the
    // program from ending.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog != this)
            if (dialog->isVisible()) dialog->reject();
    // Queued: this may run inside a box's own event loop, which must unwind.
    QTimer::singleShot(0, this, [this, signal] { EndSessionWhenIdle(signal); });
}

void CBackupDlg::EndSessionWhenIdle(int signal) {
    if (m_session.run.liveWorkers.load(std::memory_order_acquire) != 0) {
        QTimer::singleShot(20, this, [this, signal] { EndSessionWhenIdle(signal); });
        return;
    }
    JoinWorkers(m_session);
    m_devices.Libraries().Release();
    if (m_trayIconShown) m_tray->hide();
    EndDialog(128 + signal);
}

void CBackupDlg::EndDialog(int result) {
    m_ended = true;
    m_selectionTimer.stop();
    m_pollTimer.stop();
    m_deviceWatchTimer.stop();
    done(result);
}

}  // namespace pv::app
