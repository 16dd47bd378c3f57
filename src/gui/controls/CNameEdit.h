#pragma once

#include <QLineEdit>

#include "gui/controls/ControlColors.h"

namespace pv {

// How a typed character is classed; a character is accepted when bit 0 of its
// class is set.
enum NameCharClass : unsigned {
    kNameCharRefused = 0x0000,
    kNameCharDigit = 0x0001,
    kNameCharLetter = 0x0003,
    kNameCharOther = 0xFFFF,  // control characters, blanks, punctuation
};
unsigned ClassOfNameChar(char32_t ch);
inline bool IsNameCharAccepted(char32_t ch) { return (ClassOfNameChar(ch) & 1u) != 0; }

// A single-line edit for a folder name. It refuses, with a beep, the nine
// characters / \ : * ? " < > | when they are typed, because the backup disk
// may be FAT or NTFS, which forbid them all. Pasted or set text is not
// filtered.
class CNameEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CNameEdit(QWidget* parent = nullptr);

    void SetBackColor(const QColor& color);
    void SetTextColor(const QColor& color);
    // Editable edits get a white background; a read-only one keeps its colour.
    void SetReadOnly(bool readOnly);

    QColor BackColor() const { return m_colors.backColor; }
    QColor TextColor() const { return m_colors.textColor; }

  protected:
    // Called once for every refused character.
    virtual void OnInvalidChar();

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    // The accepted characters of a typed text; OnInvalidChar for each other.
    QString FilterTyped(const QString& typed);

    ControlColors m_colors;
};

}  // namespace pv
