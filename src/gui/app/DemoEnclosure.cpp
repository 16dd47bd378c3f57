/*
 * Lays out the main window and the simulated enclosure window side by side and brings the second
 * one back on request. Place measures the enclosure window with its buttons unstacked and stacked,
 * hands both sizes to Arrange, which only computes, and then applies the answer to both windows.
 * BringBack, which the menu action triggers, runs Place first if that has not happened yet.
 */
#include "gui/app/DemoEnclosure.h"

#include <QAction>
#include <QMenu>
#include <QScreen>

#include "gui/app/CBackupDlg.h"
#include "gui/app/DemoMachine.h"
#include "gui/app/ScreenFit.h"

namespace pv::app {

DemoEnclosure::DemoEnclosure(CBackupDlg& dlg, const QString& machineDir, char letter)
    : QObject(&dlg),
      m_dlg(dlg),
      m_window(std::make_unique<SimEnclosureWindow>(machineDir, letter)) {
    m_window->SetNote(
        QStringLiteral("Drive C is the demo's own sample home, %1; your own files are not touched.")
            .arg(DemoMachine::SampleHome()));
    QMenu* menu = m_dlg.WindowMenu();
    m_action = new QAction(QStringLiteral("Show the &simulated enclosure"), menu);
    // On an empty menu value(0) is null, and insertAction then appends instead of inserting in
    // front.
    menu->insertAction(menu->actions().value(0), m_action);
    connect(m_action, &QAction::triggered, this, &DemoEnclosure::BringBack);
}

DemoEnclosure::~DemoEnclosure() = default;

DemoEnclosure::Arrangement DemoEnclosure::Arrange(QSize mainFrame, QSize enclosureFrame,
                                                  QSize stackedEnclosureFrame,
                                                  const QRect& available) {
    for (const bool stacked : {false, true}) {
        const QSize enclosure = stacked ? stackedEnclosureFrame : enclosureFrame;
        const int width = mainFrame.width() + kGap + enclosure.width();
        if (width > available.width() ||
            std::max(mainFrame.height(), enclosure.height()) > available.height())
            continue;
        // With a screen of 1920x1080 at 0,0, a main frame of 1000x700 and an enclosure 600 wide,
        // the pair is 1616 wide: main starts at x 152 and the enclosure at 1168.
        const QPoint main(available.left() + (available.width() - width) / 2,
                          available.top() + (available.height() - mainFrame.height()) / 2);
        return {QRect(main, mainFrame), QPoint(main.x() + mainFrame.width() + kGap, main.y()),
                stacked};
    }
    // The main window gives up the room the narrow enclosure window needs.
    const QRect left = available.adjusted(0, 0, -(stackedEnclosureFrame.width() + kGap), 0);
    // QRect::right() is the last column inside, hence the + 1. On a screen 1024 wide with a
    // stacked frame of 300, the main area keeps 708 columns and the enclosure starts at 724,
    // ending at the screen's edge.
    return {left,
            ScreenFit::KeepInside(QPoint(left.right() + 1 + kGap, available.top()),
                                  stackedEnclosureFrame, available),
            true};
}

void DemoEnclosure::Place() {
    const QMargins frame = m_dlg.FrameMargins();
    m_window->SetButtonsStacked(false);
    const QSize enclosure = m_window->FrameSize(frame);
    m_window->SetButtonsStacked(true);
    const QSize stacked = m_window->FrameSize(frame);
    const Arrangement a = Arrange(m_dlg.NaturalSize().grownBy(frame), enclosure, stacked,
                                  m_dlg.screen()->availableGeometry());
    m_window->SetButtonsStacked(a.buttonsStacked);
    m_window->FrameSize(frame);
    m_dlg.SetFitArea(a.mainArea);
    // Level with the main window as it fitted itself into its area.
    m_window->PlaceAt(ScreenFit::KeepInside(QPoint(a.enclosureAt.x(), m_dlg.pos().y()),
                                            m_window->size().grownBy(frame),
                                            m_dlg.screen()->availableGeometry()));
    m_placed = true;
}

void DemoEnclosure::BringBack() {
    if (!m_placed) Place();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

}  // namespace pv::app
