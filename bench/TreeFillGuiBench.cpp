// How the folder tree's filling compares with a plain directory listing of
// the same folders, as ratios measured in the same run:
//   1. filling one folder of 10 000 sub-folders (each item also probed for
//      its expand button);
//   2. a rebuild pass over a tree of about 20 000 items: the change refill of
//      a drive (check marks collected and restored, selection re-opened) and
//      the full rebuild that discards every item;
//   3. the main window's selection store over a source tree with one folder
//      of 50 000 sub-folders open: its rebuild, and a tick of its timer when
//      nothing changed, against one walk over the tree's items.
// Usage: TreeFillGuiBench [folders [storeFolders]] (defaults 10000, 50000).
// Runs offscreen.
#include <dirent.h>
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/app/CBackupDlg.h"
#include "gui/treectrl/TreeFileCtrl.h"
#include "platform/IDriveSource.h"
#include "platform/linux/LinuxFolderBrowser.h"
#include "platform/sim/SimControl.h"
#include "platform/sim/SimMachine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps a measured loop from being left out as without effect.
volatile int g_sink = 0;

class OneDrive : public pv::IDriveSource {
  public:
    explicit OneDrive(std::string root) : root_(std::move(root)) {}
    pv::DriveList Drives() override {
        return {{3, root_, pv::DriveType::Fixed, "BENCH", "ext4", ""}};
    }
    std::optional<uint32_t> VolumeSerial(int) override { return 1; }

  private:
    std::string root_;
};

// Median wall time of runs, in milliseconds.
double MedianMs(int runs, const std::function<void()>& setup, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        const auto start = Clock::now();
        body();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The reference: names and types of a folder's entries, nothing else.
size_t PlainListing(const std::string& folder) {
    size_t entries = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
        closedir(dir);
    }
    return entries;
}

std::string MakeTempRoot() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pv-tree-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern + "/";
}

void Report(const char* what, double treeMs, double referenceMs,
            const char* reference = "listing") {
    std::printf("%-58s tree %9.2f ms  %s %8.2f ms  ratio %6.2f\n", what, treeMs, reference,
                referenceMs, referenceMs > 0 ? treeMs / referenceMs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int folders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    constexpr int kRuns = 5;

    // 1. One folder of many sub-folders.
    const std::string wide = MakeTempRoot();
    for (int i = 0; i < folders; ++i)
        std::filesystem::create_directory(wide + "F" + std::to_string(i));
    OneDrive wideDrive(wide);
    pv::CTreeFileCtrl tree;
    tree.SetMonitorChanges(false);
    pv::linux_platform::LinuxFolderBrowser browser;
    tree.SetDriveSource(&wideDrive);
    tree.SetFolderBrowser(&browser);
    tree.driveFilter[3] = 1;
    tree.Initialize();
    tree.HandleItemExpanding(tree.ComputerItem());
    QTreeWidgetItem* driveItem = tree.ComputerItem()->child(0);
    const QString wideRoot = QString::fromStdString(wide);

    const double fillMs = MedianMs(
        kRuns, [] {}, [&] { tree.FillFolder(wideRoot, driveItem, true); });
    const double listMs = MedianMs(
        kRuns, [] {}, [&] { PlainListing(wide); });
    const double listEachMs = MedianMs(
        kRuns, [] {},
        [&] {
            PlainListing(wide);
            for (int i = 0; i < folders; ++i) PlainListing(wide + "F" + std::to_string(i));
        });
    std::printf("filled %d items\n", driveItem->childCount());
    Report("fill 1 folder of sub-folders vs listing it", fillMs, listMs);
    Report("fill 1 folder of sub-folders vs listing it and each sub-folder", fillMs, listEachMs);

    // 2. A tree of about 20 000 items: 200 folders of 100 sub-folders each.
    const std::string deep = MakeTempRoot();
    constexpr int kTop = 200;
    constexpr int kEach = 100;
    for (int i = 0; i < kTop; ++i)
        for (int j = 0; j < kEach; ++j)
            std::filesystem::create_directories(deep + "T" + std::to_string(i) + "/S" +
                                                std::to_string(j));
    OneDrive deepDrive(deep);
    pv::CTreeFileCtrl big;
    big.SetMonitorChanges(false);
    big.SetHasCheckBoxes(true);
    big.m_bPreserveChecks = true;
    big.m_bReselectAfterChange = true;
    big.SetDriveSource(&deepDrive);
    big.SetFolderBrowser(&browser);
    big.driveFilter[3] = 1;
    big.Initialize();
    const QString deepRoot = QString::fromStdString(deep);
    auto fillAll = [&] {
        for (int i = 0; i < kTop; ++i)
            big.SetSelectedPath(deepRoot + "T" + QString::number(i), true);
        for (int i = 0; i < kTop; i += 20)
            big.SetItemCheck(big.PathToItem(deepRoot + QString("T%1/S7").arg(i)), true);
        big.SetSelectedPath(deepRoot + "T100/S50", false);
    };
    auto countItems = [&] {
        int n = 0;
        for (QTreeWidgetItemIterator it(&big); *it; ++it) ++n;
        return n;
    };
    fillAll();
    std::printf("tree of %d items\n", countItems());

    // The change refill of the drive, as a watcher's report triggers it.
    const double refillMs = MedianMs(kRuns, fillAll, [&] {
        QTreeWidgetItem* drive = big.PathToItem(deepRoot);
        const QStringList checked = big.CollectCheckedPaths(drive->child(0));
        const QString selected = big.GetSelectedPath();
        big.FillFolder(deepRoot, drive, true);
        big.RestoreCheckedPaths(checked);
        big.SetSelectedPath(selected, false);
    });
    const double rebuildMs = MedianMs(kRuns, fillAll, [&] { big.Refresh(); });
    const double listTreeMs = MedianMs(
        kRuns, [] {},
        [&] {
            PlainListing(deep);
            for (int i = 0; i < kTop; ++i) PlainListing(deep + "T" + std::to_string(i));
        });
    Report("change refill over the 20 000-item tree vs listing its folders", refillMs, listTreeMs);
    Report("rebuild of the 20 000-item tree vs listing its folders", rebuildMs, listTreeMs);

    // 3. The selection store in the window of a simulated machine whose
    //    drive C holds one folder of many sub-folders and a few others.
    const int storeFolders = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50000;
    const std::string home = MakeTempRoot();
    for (int i = 0; i < storeFolders; ++i)
        std::filesystem::create_directories(home + "Wide/F" + std::to_string(i));
    for (const char* other : {"Docs/Letters", "Music", "Photos"})
        std::filesystem::create_directories(home + other);
    const std::string machineRoot = MakeTempRoot();
    pv::sim::SimControl control(machineRoot + "machine");
    pv::sim::InitOptions init;
    init.systemRoot = home;
    const auto removeFolders = [&] {
        std::error_code ec;
        for (const std::string& folder : {wide, deep, home, machineRoot})
            std::filesystem::remove_all(folder, ec);
    };
    std::string error;
    auto machine = control.Init(init) ? pv::sim::OpenSimMachine(control.Dir(), error) : nullptr;
    if (!machine) {
        std::fprintf(stderr, "the simulated machine cannot be made: %s%s\n",
                     control.LastError().c_str(), error.c_str());
        removeFolders();
        return 1;
    }
    qputenv("PRESSVAULT_MESSAGE_LOG", QByteArray::fromStdString(machineRoot + "messages.log"));
    pv::app::AppOptions options;
    options.installFolder.overrideFolder = machineRoot + "install";
    options.notificationArea = true;
    pv::app::CBackupDlg dlg(std::move(machine), options);
    // The watchers play no part in the store; 50 000 of them would take a
    // good share of the user's inotify watches from everything else.
    dlg.SourceTree()->SetMonitorChanges(false);
    dlg.DestTree()->SetMonitorChanges(false);
    dlg.OnInitDialog();
    pv::CTreeFileCtrl* source = dlg.SourceTree();
    const QString homeRoot = QString::fromStdString(home);
    source->SetSelectedPath(homeRoot + "Wide", true);
    for (const QString& checked : {homeRoot + "Wide/F7", homeRoot + "Wide/F4000",
                                   homeRoot + "Wide/F" + QString::number(storeFolders - 1),
                                   homeRoot + "Docs", homeRoot + "Music"})
        source->SetItemCheck(source->SetSelectedPath(checked, false), true);
    source->SetSelectedPath(homeRoot + "Docs/Letters", false);  // below a checked folder
    dlg.RefreshSelectionStore();
    int sourceItems = 0;
    for (QTreeWidgetItemIterator it(source); *it; ++it) ++sourceItems;
    std::printf("source tree of %d items, %zu in the store\n", sourceItems,
                dlg.SelectionStore().size());

    const double storeMs = MedianMs(
        kRuns, [] {}, [&] { dlg.RefreshSelectionStore(); });
    const double tickMs = MedianMs(
        kRuns, [&] { dlg.RefreshSelectionStore(); },
        [&] { dlg.OnTimer(pv::app::TimerId::Selection); });
    const double walkMs = MedianMs(
        kRuns, [] {},
        [&] {
            int checked = 0;
            for (QTreeWidgetItemIterator it(source); *it; ++it) checked += source->GetItemCheck(*it);
            g_sink = checked;
        });
    Report("selection store rebuild vs one walk over the tree's items", storeMs, walkMs, "walk");
    Report("timer 4 tick with nothing changed vs one walk over the items", tickMs, walkMs, "walk");

    removeFolders();
    return 0;
}
