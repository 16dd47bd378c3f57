/*
 * Filters what is typed into a name edit before QLineEdit sees it. Key presses and input method
 * commits both pass through FilterTyped, which classes each code point and reports each refused
 * one to OnInvalidChar. Text that passes whole goes on in its original event; otherwise QLineEdit
 * gets a copy holding only the accepted characters.
 */
#include "gui/controls/CNameEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace pv {

unsigned ClassOfNameChar(char32_t ch) {
    // Backspace, Enter and Ctrl+V carry a control character as their text, so these must be
    // accepted for the keys to reach QLineEdit.
    if (ch < 0x20) return kNameCharOther;
    const bool letter = QChar::isLetter(ch);
    // isLetterOrNumber is true for letters as well, so letters are ruled out first and only
    // numbers remain.
    if (!letter && QChar::isLetterOrNumber(ch)) return kNameCharDigit;
    if (letter) return kNameCharLetter;
    switch (ch) {
        case U'/':
        case U'\\':
        case U':':
        case U'*':
        case U'?':
        case U'"':
        case U'<':
        case U'>':
        case U'|':
            return kNameCharRefused;
        default:
            return kNameCharOther;
    }
}

CNameEdit::CNameEdit(QWidget* parent)
    : QLineEdit(parent), m_colors(QPalette::Base, QPalette::Text) {
    m_colors.ApplyTo(*this);
}

void CNameEdit::SetBackColor(const QColor& color) {
    m_colors.backColor = color;
    m_colors.ApplyTo(*this);
}

void CNameEdit::SetTextColor(const QColor& color) {
    m_colors.textColor = color;
    m_colors.ApplyTo(*this);
}

void CNameEdit::SetReadOnly(bool readOnly) {
    // White replaces the stored colour, so an edit made editable and then read-only again stays
    // white until SetBackColor is called.
    SetBackColor(readOnly ? m_colors.backColor : QColor(Qt::white));
    setReadOnly(readOnly);
}

void CNameEdit::OnInvalidChar() { QApplication::beep(); }

QString CNameEdit::FilterTyped(const QString& typed) {
    QString accepted;
    // Going by code points keeps a surrogate pair together as one character.
    for (const char32_t ch : typed.toUcs4()) {
        if (IsNameCharAccepted(ch)) {
            accepted += QString::fromUcs4(&ch, 1);
        } else {
            OnInvalidChar();
        }
    }
    return accepted;
}

void CNameEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Keys such as the arrows carry no text and have nothing to filter.
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString accepted = FilterTyped(typed);
    if (accepted == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!accepted.isEmpty()) {
        QKeyEvent filtered(event->type(), event->key(), event->modifiers(), accepted,
                           event->isAutoRepeat(), static_cast<ushort>(event->count()));
        QLineEdit::keyPressEvent(&filtered);
    }
    // Accepted even when nothing was left to insert, so that a refused key does not travel on to
    // the parent.
    event->accept();
}

// Text composed by an input method is typed text as well.
void CNameEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    // While a composition is still under way the commit string is empty, so unfinished text is
    // passed on untested.
    const QString accepted = committed.isEmpty() ? committed : FilterTyped(committed);
    if (accepted == committed) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(accepted, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

}  // namespace pv
