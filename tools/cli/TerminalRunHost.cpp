/*
 * Stands in for the window during a run in a terminal: it keeps style and progress as atomics and
 * writes messages and the bar to stderr. The mutex keeps a message and a bar from mixing, and
 * m_barShown tells whether the cursor still stands on a bar line.
 */
#include "tools/cli/TerminalRunHost.h"

#include <unistd.h>

#include <cstdio>

#include "core/engine/MessageLog.h"
#include "core/job/LastBackupText.h"
#include "core/texts/HumanSize.h"

namespace pv::cli {
namespace {

// The string of # signs in SetProgressPos has to be at least this long, or a full bar comes out
// short.
constexpr int kBarWidth = 40;

}  // namespace

TerminalRunHost::TerminalRunHost()
    : m_drawBar(isatty(STDERR_FILENO)), m_messageLog(MessageLogPath()) {}

std::optional<BackupStyle> TerminalRunHost::CheckedStyle() {
    return static_cast<BackupStyle>(m_style.load(std::memory_order_acquire));
}

void TerminalRunHost::SelectStyle(BackupStyle style) {
    m_style.store(static_cast<int>(style), std::memory_order_release);
}

void TerminalRunHost::ShowMessage(const std::string& caption, const std::string& text,
                                  MessageIcon) {
    const std::string line = MessageLogLine(caption, text);
    std::lock_guard lock(m_mutex);
    // The bar is drawn without a line feed, so its line is closed before the message starts.
    EndBarLine();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (!m_messageLog.empty()) AppendMessageLog(m_messageLog, caption, text);
}

void TerminalRunHost::SetProgressPos(int pos) {
    // Stored unclamped and before the terminal check, so GetProgressPos works without a bar too.
    m_pos.store(pos, std::memory_order_release);
    if (!m_drawBar) return;
    std::lock_guard lock(m_mutex);
    const int clamped = pos < 0 ? 0 : pos > 100 ? 100 : pos;
    // Rounds down: 33 gives 13 signs and 27 spaces.
    const int filled = clamped * kBarWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 kBarWidth - filled, "", clamped);
    std::fflush(stderr);
    m_barShown = true;
}

void TerminalRunHost::EnableControls(bool) {
    // The window's progress bar goes back to 0 whenever the controls change.
    m_pos.store(0, std::memory_order_release);
    std::lock_guard lock(m_mutex);
    EndBarLine();
}

void TerminalRunHost::EndBarLine() {
    if (!m_barShown) return;
    std::fputc('\n', stderr);
    m_barShown = false;
}

void PrintRunSummary(const RunState& run, double seconds, SizeUnits units) {
    const uint64_t files = run.filesCopied;
    const uint64_t bytes = run.bytesCopied;
    if (units == SizeUnits::Bytes) {
        std::fprintf(stderr, "%llu files, %llu bytes copied in %.3f s\n",
                     static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes),
                     seconds);
        return;
    }
    std::fprintf(stderr, "%s, %s copied in %.3f s\n", Counted(files, "file", "files").c_str(),
                 HumanSize(bytes).c_str(), seconds);
}

}  // namespace pv::cli
