// Temporary files removed when the process is interrupted (SIGINT, SIGTERM) before they were put
// in place or removed by their owner.
#pragma once

namespace quorvane::io {

// Notes a temporary file for removal on interruption; the slot to forget it by, or -1 when the
// list is full (the file is then only removed by its owner). Installs the handlers on first use,
// for signals whose disposition is still the default one.
int remember_temporary(const char* path);
// Forgets the slot (after the file was renamed into place or removed).
void forget_temporary(int slot);

}  // namespace quorvane::io
