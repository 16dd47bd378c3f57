#pragma once

#include <QString>

#include "core/texts/TextTable.h"

class QWidget;

namespace pv::app {

// The program's modal message boxes, all with a single OK button. With
// PRESSVAULT_MESSAGE_LOG=FILE each box is appended to FILE as one line
// "CAPTION<TAB>TEXT" and answered at once without a window, so that tests
// and scripts can drive the program.
class MessageBoxes {
  public:
    static void Show(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon);

    // The log file named by PRESSVAULT_MESSAGE_LOG, or empty.
    static QString LogFile();

    // Appends one line; false when the file cannot be written.
    static bool AppendToLog(const QString& file, const QString& caption, const QString& text);
};

}  // namespace pv::app
