#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMargins>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/devices/BackupDiskEject.h"
#include "core/devices/DeviceLogic.h"
#include "core/job/BackupSession.h"
#include "core/job/BackupStyle.h"
#include "core/job/JobFile.h"
#include "core/job/RunRecorder.h"
#include "core/job/UserSettings.h"
#include "core/texts/TextTable.h"
#include "gui/app/GuiDeviceHost.h"
#include "gui/app/GuiRunHost.h"
#include "gui/app/RunNotifier.h"
#include "gui/controls/CCopyProgressDlg.h"
#include "gui/controls/CNewFolderDlg.h"
#include "gui/controls/DialogUnits.h"
#include "gui/treectrl/TreeFileCtrl.h"
#include "platform/IMachine.h"

class QLabel;

namespace pv {
class CCButton;
class CColorLabel;
class ElidedLabel;
}  // namespace pv

class QAction;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSocketNotifier;
class QSystemTrayIcon;
class QThread;
class QTreeWidgetItem;

namespace pv::app {

// The ids of the main window's controls, as the handlers and tests name them.
enum ControlId : int {
    IDC_PATH_SETTING = 1066,
    IDC_SAVE = 1004,
    IDC_CLEAR = 1010,
    IDC_BACKUP_STYLE = 1067,
    IDC_COPY = 1041,
    IDC_SYNC = 1042,
    IDC_SOURCE_HEADING = 1069,
    IDC_DEST_HEADING = 1070,
    IDC_SOURCE_FRAME = 1023,
    IDC_SOURCE_CAPTION = 1020,
    IDC_NEW_FOLDER_SOURCE = 1027,
    IDC_DEST_FRAME = 1022,
    IDC_DEST_CAPTION = 1021,
    IDC_NEW_FOLDER_DEST = 1026,
    IDC_SOURCE_TREE = 1000,
    IDC_DEST_TREE = 1001,
    IDC_PROGRESS_LABEL = 1019,
    IDC_PROGRESS = 1015,
};

// The window's two timers: the selection store's rebuild (timer 4 of the
// design) and the button poll (timer 5).
enum class TimerId { Selection, ButtonPoll };

struct AppOptions {
    InstallFolderOptions installFolder;
    // The file of run records; without one, runs leave no record.
    std::optional<std::string> runRecordPath;
    // The clock of the records and of "today"; nullptr: the system's.
    IWallClock* clock = nullptr;
    // Whether the desktop has a notification area; asked of the desktop
    // when not given.
    std::optional<bool> notificationArea;
    // The user's settings file; without one, the defaults, not kept.
    std::optional<std::string> settingsPath;
};

// The program's main window and the owner of all its state. Its handlers are
// split by group: start-up and shutdown (CBackupDlgStartup.cpp), its layout
// and fit to the screen (CBackupDlgLayout.cpp), timers and trigger
// (CBackupDlgTimers.cpp), commands and selection (CBackupDlgCommands.cpp),
// tray (CBackupDlgTray.cpp), device changes (CBackupDlgDevices.cpp), the
// status lines (CBackupDlgHistory.cpp) and what follows a run
// (CBackupDlgAfterRun.cpp).
class CBackupDlg : public QDialog, public IStyleSelector {
    Q_OBJECT
  public:
    CBackupDlg(std::unique_ptr<IMachine> machine, AppOptions options = {},
               QWidget* parent = nullptr);
    ~CBackupDlg() override;

    // --- start-up and shutdown
    bool OnInitDialog();
    void DetectOsVersion();
    void OnOK();
    void OnCancel();
    // A second start of the program asks the window to come forward.
    void ShowFromSecondStart();
    // The desktop session ends, or a stop signal came: a run at work stops at
    // its next file, flushes what it copied and is recorded as interrupted;
    // then the window ends, finished() carrying 128 + the signal.
    void EndSession(int signal);

    // --- timers and trigger
    void OnTimer(TimerId id);
    void HideTopLevelCheckBoxes();
    void PostHideTopChecks();
    void EnableControls(bool enable);

    // --- commands and selection
    void OnCopyRadio();
    void OnSyncRadio();
    void OnSelChangedSource();
    void OnSelChangedDest();
    void OnItemExpandingSource(QTreeWidgetItem* item);
    void OnItemExpandingDest(QTreeWidgetItem* item);
    // The rebuild of timer 4 warns when an item goes over the limit; Save's
    // rebuild unchecks such items silently and saves the first 99.
    enum class OverLimit { Warn, Silent };
    void RefreshSelectionStore(OverLimit overLimit = OverLimit::Warn);
    void OnNewFolderSource();
    void OnNewFolderDest();
    void OnSaveJob();
    void OnClearSelection();

    // IStyleSelector, on the window's thread: the two radio buttons.
    std::optional<BackupStyle> CheckedStyle() override;
    void SelectStyle(BackupStyle style) override;

    // --- tray
    // The window goes down: into the tray, or onto the task bar on a desktop
    // without a notification area; not while a run works.
    void Minimize();
    void ShowAbout();
    void MinimizeToTray();
    void OnTrayOpen();
    void OnTrayExit();

    // --- device changes
    void OnDeviceChange(DeviceEvent event);
    int AddArrivedDrives(int treeId);
    int RemoveVanishedDrives(int treeId);
    void SetDeviceState(bool present);
    void StartPollTimer();
    void StopPollTimer();

    // --- the window's fit to its screen
    // Where the window's size at the current scale does not fit the screen's
    // available area (or the area given below), the window is made smaller
    // to fit, all of it, and kept inside; never larger than its template.
    void FitToScreen();
    // The part of the screen the window must keep to, besides the screen's
    // available area; nothing for the whole screen (the demo keeps room for
    // its enclosure window).
    void SetFitArea(std::optional<QRect> area);
    // 1 at the template's size, less when made smaller to fit.
    double Scale() const { return m_scale; }
    // The window at the template's size, without its frame.
    QSize NaturalSize() const;
    // The frame the window manager puts around the window: as it is once the
    // window is up, a guess before.
    QMargins FrameMargins() const;
    bool FrameKnown() const;

    // --- what the run host and tests read
    BackupSession& Session() { return m_session; }
    IMachine& Machine() { return *m_machine; }
    CTreeFileCtrl* SourceTree() const { return m_sourceTree; }
    CTreeFileCtrl* DestTree() const { return m_destTree; }
    QWidget* Control(int id) const;
    QProgressBar* ProgressBar() const { return m_progress; }
    CCopyProgressDlg& CopyProgressDlg() { return m_copyProgressDlg; }
    CNewFolderDlg& NewFolderDlg() { return m_newFolderDlg; }
    const std::vector<QString>& SelectionStore() const { return m_selectionStore; }
    bool HiddenInTray() const { return hiddenInTray; }
    bool TrayIconShown() const { return m_trayIconShown; }
    // Without one, going down means the task bar instead of the tray; as it
    // was when the window last went down.
    bool HasNotificationArea() const { return m_notificationArea; }
    bool TimerActive(TimerId id) const;
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    QMenu* TrayMenu() const { return m_trayMenu.get(); }
    void SetReselectAfterChange(bool on);
    bool Ended() const { return m_ended; }
    QString SelectedSourcePath() const { return selectedSourcePath; }
    QString SelectedDestPath() const { return selectedDestPath; }

    // The window's context menu, which holds "&About ZUB...".
    QMenu* WindowMenu() const { return m_windowMenu; }

    // --- what follows a run: the notification, "Back up now", "Open backup
    // folder", "Eject disk" and the settings
    // "Back up now": the run a press of the job's enclosure starts.
    void OnBackUpNow();
    // The folder, else the job's target, in the desktop's file manager.
    void OnOpenBackupFolder(const QString& folder = QString());
    // Ejects the disk that holds the folder, else the job's target's (else
    // the first backup drive's), on a thread of its own; says how it went.
    void OnEjectDisk(const QString& folder = QString());
    // The run's last message is about to be shown: the desktop hears of the
    // run's end now, not once the box is answered.
    void OnRunEnding();
    void OnRunRecorded(const RunRecord& record);
    QAction* BackUpNowAction() const { return m_backUpNowAction; }
    QAction* OpenBackupFolderAction() const { return m_openFolderAction; }
    QAction* EjectDiskAction() const { return m_ejectAction; }
    QAction* NotificationsAction() const { return m_notificationsAction; }
    QAction* EjectAfterBackupAction() const { return m_ejectAfterAction; }

    // --- the status lines on the progress card: the saved job beside the
    // bar's label; under the bar the last backup (also in the tray's tip),
    // or while a run works what it is doing
    void ShowLastBackup();
    void ShowSavedJob();
    void ShowRunStatus();
    ElidedLabel* LastBackupLabel() const { return m_lastBackupLabel; }
    ElidedLabel* SavedJobLabel() const { return m_savedJobLabel; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

  private:
    // start-up
    void CreateControls();
    // How a control's width follows its text: fixed, or grown to it.
    enum class TextFit { Fixed, Grow };
    void PlaceControl(QWidget* widget, int id, int x, int y, int w, int h,
                      TextFit fit = TextFit::Fixed);
    void Place(QWidget* widget, const QRect& units, TextFit fit);
    // Every control at its place in the current dialog units, and the window's
    // size from them.
    void LayOutControls();
    void FitText(QWidget* widget);
    void ApplyScale(double scale);
    double BackgroundScaleX() const;
    double BackgroundScaleY() const;
    ElidedLabel* AddStatic(int id, const char* text, const char* name, Qt::Alignment align, int x,
                           int y, int w, int h);
    void PlaceSavedJobLine();
    CColorLabel* AddCaption(int id, const char* name, bool bordered, int x, int y, int w, int h);
    void ApplyControlTexts();
    void HandTextsToDialogs();
    void ConnectHandlers();
    void WatchSourceTreeChanges();
    void WatchDeviceChanges();
    void ReadDeviceChanges();
    void EndDialog(int result = 0);

    // commands
    // previous: the store of the last rebuild.
    void CollectCheckedItems(QTreeWidgetItem* first, const QSet<QString>& previous);
    enum class CheckBoxMode { Remove, Restore };
    void SetSubtreeCheckBoxes(QTreeWidgetItem* item, CheckBoxMode mode);
    void AddToSelectionStore(const QString& path);
    bool KeyCheckPasses(const QString& path);
    void MakeNewFolder(CTreeFileCtrl* tree, const QString& parentPath, bool keyChecks);
    void ShowMessage(MessageKey key, const QString& suffix = QString());

    // tray
    // Whether the desktop has a notification area, unless the options say.
    bool AskNotificationArea() const;
    void ShowTrayIcon(bool show);
    void CreateTray();
    void OnWindowStateChanged(bool wasMinimized);
    void GoDownToTaskBar();

    // what follows a run
    void CreateAfterRunCommands();
    QAction* AddCommand(const char* name, const char* text, QKeySequence key);
    QAction* AddSetting(const char* name, const char* text, bool on, bool UserSettings::*setting);
    void NotifyRunEnd(const RunRecord& record);
    void OnEjectDone();
    [[nodiscard]] QString JobTarget() const;

    // the status lines
    void CreateRunRecorder();
    QString LastBackupLine();
    // The saved job's line as last read, in the style the buttons show.
    void ShowSavedJobLine();
    // A close, minimise or Escape that a run refuses is said on the status line.
    void NoteRefusedDuringRun();

    CTreeFileCtrl* Tree(int id) const;
    // Ends the window once the run's workers are done, looking again in a
    // moment while they are not.
    void EndSessionWhenIdle(int signal);
    // Why Save must not write this job, as the text of "Save Fail"; nothing
    // when it may.
    std::optional<std::string> SaveRefusal(QTreeWidgetItem* destItem, const std::string& target,
                                           const std::vector<std::string>& sources);
    static std::optional<std::string> NotUtf8Problem(CTreeFileCtrl* tree, QTreeWidgetItem* item);

    // Window state.
    int osVersion = 0;
    bool hiddenInTray = false;
    bool trayMenuLoaded = false;
    bool hideTopChecksOnExpand = true;
    int itemLimit = kMaxJobItems;

    // Chosen paths.
    QString selectedSourcePath;
    QString selectedDestPath;
    QString initialSourcePath;

    std::unique_ptr<IMachine> m_machine;
    AppOptions m_options;
    GuiRunHost m_runHost;
    GuiDeviceHost m_deviceHost;
    BackupSession m_session;
    DeviceLogic m_devices;
    std::unique_ptr<IRunRecordFile> m_runRecords;
    std::optional<RunRecorder> m_recorder;
    UserSettings m_settings;
    RunNotifier* m_notifier = nullptr;
    bool m_endNotified = false;  // the run that ends has been told of
    QAction* m_backUpNowAction = nullptr;
    QAction* m_openFolderAction = nullptr;
    QAction* m_ejectAction = nullptr;
    QAction* m_notificationsAction = nullptr;
    QAction* m_ejectAfterAction = nullptr;
    QThread* m_ejectThread = nullptr;
    EjectMessage m_ejectMessage;  // written by the eject's thread, read once it has ended

    std::vector<QString> m_selectionStore;
    int m_refusedChecks = 0;  // over-limit items of the rebuild in progress
    // The source tree changed since the store was last rebuilt: items came or
    // went, or a check box changed other than by the rebuild itself.
    bool m_selectionStale = true;
    bool m_rebuildingStore = false;
    QTimer m_selectionTimer;
    QTimer m_pollTimer;
    QTimer m_deviceWatchTimer;
    std::unique_ptr<IDeviceChangeSource> m_deviceChanges;
    QSocketNotifier* m_deviceNotifier = nullptr;

    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    bool m_trayIconShown = false;
    bool m_notificationArea = true;
    bool m_minimiseWhenExposed = false;
    QMenu* m_windowMenu = nullptr;

    CNewFolderDlg m_newFolderDlg;
    CCopyProgressDlg m_copyProgressDlg;

    std::map<int, QWidget*> m_controls;
    CTreeFileCtrl* m_sourceTree = nullptr;
    CTreeFileCtrl* m_destTree = nullptr;
    CCButton* m_save = nullptr;
    CCButton* m_clear = nullptr;
    QRadioButton* m_copyRadio = nullptr;
    QRadioButton* m_syncRadio = nullptr;
    CColorLabel* m_sourceCaption = nullptr;
    CColorLabel* m_destCaption = nullptr;
    CColorLabel* m_sourceFrame = nullptr;
    CColorLabel* m_destFrame = nullptr;
    QPushButton* m_newFolderSource = nullptr;
    QPushButton* m_newFolderDest = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    ElidedLabel* m_lastBackupLabel = nullptr;
    ElidedLabel* m_savedJobLabel = nullptr;
    SavedJobRead m_savedJob;  // as the job file held it when last read
    QTimer m_runStatusTimer;
    bool m_closeRefused = false;  // during the current run

    QIcon windowIcon;
    CColorLabel* m_backgroundLabel = nullptr;
    QImage m_backgroundImage;
    bool m_ended = false;
    DialogUnits m_units;
    // The template's units in the dialog font, and the scale of m_units to them.
    DialogUnits m_naturalUnits;
    double m_scale = 1.0;
    std::optional<QRect> m_fitArea;
    bool m_fitting = false;
    int m_frameChecks = 0;
    // Each control with its rectangle in dialog units.
    struct PlacedControl {
        QWidget* widget;
        QRect units;
        TextFit fit;
    };
    std::vector<PlacedControl> m_placed;
};

}  // namespace pv::app
