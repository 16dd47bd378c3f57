/*
 * Builds a fixed light palette from constant colours. Each role first gets one colour for all
 * three groups, then a few disabled entries are replaced by greys.
 */
#include "gui/controls/PicturePalette.h"

namespace pv {

QPalette PicturePalette::Make() {
    const QColor text(Qt::black);
    const QColor grayText(109, 109, 109);
    const QColor face(240, 240, 240);
    QPalette p;
    // Colours set explicitly for a group take precedence over inherited ones, so a role left out
    // here could still follow the application's palette.
    auto set = [&p](QPalette::ColorRole role, const QColor& color) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, role, color);
    };
    set(QPalette::Window, face);
    set(QPalette::WindowText, text);
    set(QPalette::Base, Qt::white);
    set(QPalette::AlternateBase, QColor(245, 245, 245));
    set(QPalette::ToolTipBase, QColor(255, 255, 220));
    set(QPalette::ToolTipText, text);
    set(QPalette::PlaceholderText, grayText);
    set(QPalette::Text, text);
    set(QPalette::Button, face);
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, Qt::white);
    set(QPalette::Light, Qt::white);
    set(QPalette::Midlight, QColor(227, 227, 227));
    set(QPalette::Mid, QColor(160, 160, 160));
    set(QPalette::Dark, QColor(105, 105, 105));
    set(QPalette::Shadow, text);
    set(QPalette::Highlight, QColor(0, 120, 215));
    set(QPalette::HighlightedText, Qt::white);
    set(QPalette::Link, QColor(0, 0, 255));
    set(QPalette::LinkVisited, QColor(128, 0, 128));
    // This must come after the calls above, since each of them writes the disabled group too and
    // would turn these texts black again.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grayText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(204, 204, 204));
    return p;
}

}  // namespace pv
