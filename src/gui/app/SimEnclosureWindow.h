#pragma once

#include <QTimer>
#include <QWidget>

#include "platform/sim/SimControl.h"

class QGridLayout;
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

    // The buttons side by side under the texts, or one above the other in a
    // narrower window.
    void SetButtonsStacked(bool stacked);
    bool ButtonsStacked() const { return m_stacked; }
    // Sized to its contents; its size with a frame of those margins around.
    QSize FrameSize(const QMargins& frame);
    // Moved there (the frame's top-left corner), and kept inside the screen
    // from then on.
    void PlaceAt(QPoint topLeft);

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
    bool m_stacked = false;
    QGridLayout* m_grid = nullptr;
};

}  // namespace pv::app
