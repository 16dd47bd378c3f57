#include "tools/cli/RunOptions.h"

namespace pv::cli {

bool ParseRunOptions(const std::vector<std::string>& args, AnimateOption animate,
                     RunOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--new-job") {
            options.newJob = true;
        } else if (args[i] == "--animate" && animate == AnimateOption::Allowed) {
            options.animate = true;
        } else if (args[i] == "--style" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value == "copy")
                options.style = BackupStyle::Copy;
            else if (value == "sync")
                options.style = BackupStyle::Sync;
            else
                return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace pv::cli
