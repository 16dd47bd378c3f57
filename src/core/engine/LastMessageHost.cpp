/*
 * Passes a run's calls on to the inner host and keeps, under one mutex, copies of the last message
 * and style that went through.
 */
#include "core/engine/LastMessageHost.h"

namespace pv {

void LastMessageHost::Clear() {
    std::lock_guard lock(m_mutex);
    m_message.reset();
    m_style.reset();
}

std::optional<LastMessageHost::Message> LastMessageHost::LastMessage() const {
    std::lock_guard lock(m_mutex);
    return m_message;
}

std::optional<BackupStyle> LastMessageHost::LastStyle() const {
    std::lock_guard lock(m_mutex);
    return m_style;
}

void LastMessageHost::ShowMessage(const std::string& caption, const std::string& text,
                                  MessageIcon icon) {
    {
        // Released before the inner call, which returns only once the box is answered; LastMessage
        // would block that long.
        std::lock_guard lock(m_mutex);
        m_message = Message{caption, text};
    }
    m_inner.ShowMessage(caption, text, icon);
}

std::optional<BackupStyle> LastMessageHost::CheckedStyle() {
    const auto style = m_inner.CheckedStyle();
    std::lock_guard lock(m_mutex);
    // An empty answer leaves the earlier style in place.
    if (style) m_style = style;
    return style;
}

}  // namespace pv
