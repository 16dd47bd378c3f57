#pragma once

namespace pv {

// How a run ended: every item copied; a failure on the way; a check that
// stopped it before anything was copied (no job file, "Different Volume",
// "Key Lost"); or everything copied but some entries the disk could not hold
// or that could not be read, which were passed over.
enum class RunOutcome { Complete, Failed, Refused, Incomplete };

// What started a run: the enclosure's button in the window, the watcher,
// `pressvault-cli run`, or "Back up now" in the window or its tray menu.
enum class RunHow { Button, Watch, Cli, Menu };

}  // namespace pv
