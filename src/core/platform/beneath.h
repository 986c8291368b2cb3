// Opening a path beneath a folder's open descriptor without ever leaving that folder: the one
// place that asks the kernel to resolve a path inside a folder, or walks it one name at a time.
#pragma once

#include <string_view>

namespace quorvane::platform {

// Opens `path` (relative to the folder `root`, an open descriptor; "" or "." is the folder
// itself) with `flags` (O_CLOEXEC is always added) and `mode` for a file it creates. No step of
// the resolution leaves the folder: a ".." above it, an absolute link, or a link leading out is
// refused with errno EXDEV, and so is a change made to the tree while the path is resolved that
// would lead out. Answers the new descriptor, or -1 with errno set.
//
// Where the kernel resolves beneath a folder itself (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_MAGICLINKS), links that stay inside the folder are followed. Elsewhere the path is
// walked from `root` one name at a time, each opened without following links (O_NOFOLLOW): no
// link is followed at all, and ".." is refused wherever it stands. Callers hand in paths already
// resolved, which hold neither, so both roads open the same files; they differ only for a tree
// changed meanwhile, which either refuses.
int open_beneath(int root, std::string_view path, int flags, unsigned mode = 0);

// Tests of the walk: true forces it even where the kernel resolves beneath a folder. Answers the
// previous setting.
bool force_beneath_walk(bool on);
// Whether the kernel resolves beneath a folder itself (asked once, on first use).
bool kernel_resolves_beneath();

}  // namespace quorvane::platform
