#include "tools/cli/TerminalRunHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pv::cli {
namespace {

constexpr int kBarWidth = 40;

std::string MessageLogPath() {
    const char* path = std::getenv("PRESSVAULT_MESSAGE_LOG");
    return path ? path : "";
}

void AppendLine(const std::string& path, const std::string& line) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // One write per line, so lines of two writers never mix.
    const std::string withEnd = line + "\n";
    (void)!write(fd, withEnd.data(), withEnd.size());
    close(fd);
}

}  // namespace

TerminalRunHost::TerminalRunHost()
    : m_drawBar(isatty(STDERR_FILENO)), m_messageLog(MessageLogPath()) {}

std::optional<BackupStyle> TerminalRunHost::CheckedStyle() {
    return static_cast<BackupStyle>(m_style.load(std::memory_order_acquire));
}

void TerminalRunHost::SelectStyle(BackupStyle style) {
    m_style.store(static_cast<int>(style), std::memory_order_release);
}

std::string TerminalRunHost::MessageLine(const std::string& caption, const std::string& text) {
    std::string line = caption + "\t";
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    return line;
}

void TerminalRunHost::ShowMessage(const std::string& caption, const std::string& text,
                                  MessageIcon) {
    const std::string line = MessageLine(caption, text);
    std::lock_guard lock(m_mutex);
    EndBarLine();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (!m_messageLog.empty()) AppendLine(m_messageLog, line);
}

void TerminalRunHost::SetProgressPos(int pos) {
    m_pos.store(pos, std::memory_order_release);
    if (!m_drawBar) return;
    std::lock_guard lock(m_mutex);
    const int clamped = pos < 0 ? 0 : pos > 100 ? 100 : pos;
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

void PrintRunSummary(const RunState& run, double seconds) {
    std::fprintf(stderr, "%llu files, %llu bytes copied in %.3f s\n",
                 static_cast<unsigned long long>(run.filesCopied),
                 static_cast<unsigned long long>(run.bytesCopied), seconds);
}

}  // namespace pv::cli
