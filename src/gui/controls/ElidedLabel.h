#pragma once

#include <QLabel>

namespace pv {

// A line of text that keeps to its width: a text too long for it is cut
// where the mode says, with an ellipsis, and its tooltip then holds the whole
// text. A tip of its own, when given, is shown instead, cut or not.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    void SetElideMode(Qt::TextElideMode mode);
    // The text, and a tip of its own (none: the whole text when it is cut).
    void SetTextAndTip(const QString& text, const QString& tip = QString());

    // The text as the label draws it.
    [[nodiscard]] QString DisplayedText() const;
    // What its tooltip shows: its own tip, else the whole text when it is
    // cut, else the widget's tooltip; empty for none.
    [[nodiscard]] QString TipText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    Qt::TextElideMode m_elide;
    QString m_tip;
};

}  // namespace pv
