#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>

namespace pv {

// The small window that shows a backup run's progress while the main window
// is hidden: a bar and a percentage under a status line. It has no close box;
// Enter and Escape do nothing. While it is shown, the window that owns it is
// disabled, as under a modal dialog.
class CCopyProgressDlg : public QDialog {
    Q_OBJECT
  public:
    // The caption's string: "Copying..." unless another string is named.
    explicit CCopyProgressDlg(int titleId = 0, QWidget* mainWindow = nullptr);
    ~CCopyProgressDlg() override;

    // Shows the window with parent's top-level window as owner (with no
    // parent, the main window given at construction) and disables the owner.
    // Returns 1; a window already shown stays as it is.
    int CreateModeless(QWidget* parent = nullptr);

    // Moves the bar and the percentage; returns the previous position.
    int SetPos(int pos);

    // Hides the window and enables the owner again if this window disabled it.
    void DestroyWindow();

    bool Exists() const { return m_exists; }

    // "45%" for 45; positions past the range wrap to two digits, and exactly
    // the top of the range stays 100%.
    void UpdatePercentText(int pos);
    static QString PercentText(int pos, int lower, int upper);

    // The owner replaces it with its window text.
    QString statusText = QStringLiteral("Total copy progress: ");
    QLabel statusLabel;
    QProgressBar bar;
    QLabel percentLabel;
    int titleId;
    const int rangeLower = 0;
    const int rangeUpper = 100;
    bool ownerDisabled = false;
    QPointer<QWidget> owner;

  public slots:
    void accept() override {}
    void reject() override {}

  protected:
    virtual void OnInitDialog();
    void closeEvent(QCloseEvent* event) override;

  private:
    QPointer<QWidget> m_mainWindow;
    bool m_exists = false;
};

}  // namespace pv
