#!/usr/bin/env bash
# Every quoted include names its header from the root of a layer's folder
# ("platform/linux/LinuxMachine.h"). The compiler looks beside the including
# file before it looks in the target's include folders, so a path relative to
# the file ("../linux/LinuxMachine.h", or "linux/..." from src/platform) would
# reach past the folders the target may include.
#
#   rooted_includes.sh SOURCE_ROOT
set -euo pipefail
cd "${1:?source root}"
roots='core|platform|gui|tools|support|fuzz'
found=$(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
            src tools tests bench fuzz |
        grep -vE "#[[:space:]]*include[[:space:]]*\"(($roots)/[^\"]*|[A-Za-z0-9_]+\.moc)\"" || true)
if [ -n "$found" ]; then
    echo "Includes not named from a layer's root ($roots):" >&2
    echo "$found" >&2
    exit 1
fi
