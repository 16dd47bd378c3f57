#pragma once

#include <QTimer>
#include <QWidget>

#include "platform/sim/SimControl.h"

class QLabel;
class QPushButton;

namespace pv::app {

// The demo's "Simulated enclosure" window: the enclosure that holds a drive
// of the simulated machine, with its backup button, its key and its cable.
// Each button does what the pressvault-sim command of the same name does.
class SimEnclosureWindow : public QWidget {
    Q_OBJECT
  public:
    SimEnclosureWindow(const QString& machineDir, char letter, QWidget* parent = nullptr);

    void Press();
    void ToggleKey();
    void ToggleAttached();
    // Shows the enclosure's state as the machine file has it now.
    void Reload();
    // A line under the buttons about the machine as a whole; its paths wrap.
    void SetNote(const QString& note);

    // Where a window of frameSize goes beside the main window's frame: to
    // its right where it fits, else to its left, else below it, and in any
    // case inside the available area of the screen.
    [[nodiscard]] static QPoint Placement(const QRect& mainFrame, const QSize& frameSize,
                                          const QRect& available);
    // Sized to its contents and moved to Placement beside main.
    void PlaceBeside(const QWidget& main);

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Report(bool ok);
    void KeepInsideScreen();

    sim::SimControl m_control;
    char m_letter;
    QLabel* m_state;
    QLabel* m_error;
    QLabel* m_note;
    QPushButton* m_press;
    QPushButton* m_key;
    QPushButton* m_cable;
    QTimer m_reload;
    bool m_keyPresent = true;
    bool m_attached = true;
    bool m_keepInside = false;  // placed beside the main window: stays on the screen
};

}  // namespace pv::app
