/*
 * Turns a message into one escaped, tab-separated line and appends it to a log file whose path
 * comes from the environment.
 */
#include "core/engine/MessageLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "core/texts/TabField.h"

namespace pv {

std::string MessageLogPath() {
    const char* path = std::getenv("PRESSVAULT_MESSAGE_LOG");
    return path ? path : "";
}

std::string MessageLogLine(const std::string& caption, const std::string& text) {
    return EscapeField(caption) + "\t" + EscapeField(text);
}

bool AppendMessageLog(const std::string& path, const std::string& caption,
                      const std::string& text) {
    // A new file is open to its owner only; O_APPEND makes the write land at the current end.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string line = MessageLogLine(caption, text) + "\n";
    // A write cut short returns false too.
    const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return ok;
}

}  // namespace pv
