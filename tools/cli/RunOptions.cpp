/*
 * Binds the shared run options to the fields of a caller's RunOptions.
 */
#include "tools/cli/RunOptions.h"

namespace pv::cli {

void AddRunOptions(ArgumentParser& parser, AnimateOption animate, RunOptions& options) {
    // The parser is given references into options, so that object has to outlive the parsing.
    parser.Flag("--new-job", options.newJob)
        .Option("--style", "copy|sync", [&options](const std::string& value) {
            if (value == "copy") {
                options.style = BackupStyle::Copy;
            } else if (value == "sync") {
                options.style = BackupStyle::Sync;
            } else {
                // Leaves the style unset, as when the option is not given.
                return std::optional<std::string>("takes copy or sync, not " + Quoted(value));
            }
            return std::optional<std::string>();
        });
    if (animate == AnimateOption::Allowed) parser.Flag("--animate", options.animate);
}

}  // namespace pv::cli
