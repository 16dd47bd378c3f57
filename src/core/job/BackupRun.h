#pragma once

#include "core/job/BackupSession.h"

namespace pv {

// One backup run of the saved job; 1 when every item was processed and the
// marker file written, else 0.
int RunBackup(BackupSession& session, TriggerKind triggerKind);

}  // namespace pv
