#pragma once

namespace pv {

// How a run ended: every item copied; a failure on the way; a check that
// stopped it before anything was copied (no job file, "Different Volume",
// "Key Lost"); everything copied but some entries the disk could not hold or
// that could not be read, which were passed over; or stopped at the next
// file by a signal (or the end of the desktop session), what was copied
// flushed. Started is no end: the record of a run that has begun, which
// stays the last word of a run that is still working or was killed.
enum class RunOutcome { Complete, Failed, Refused, Incomplete, Interrupted, Started };

// What started a run: the enclosure's button in the window, the watcher,
// `pressvault-cli run`, or "Back up now" in the window or its tray menu.
enum class RunHow { Button, Watch, Cli, Menu };

}  // namespace pv
