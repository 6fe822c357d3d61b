// Profile files on disk: where they are, reading them, and changing them atomically.
#pragma once

#include <platform/errors.h>

#include <functional>
#include <string>

#include "profile_format.h"

namespace prf {

// Files larger than this are not profiles we wrote; they are reported as damaged.
inline constexpr size_t kMaxFileSize = 16u << 20;

// The absolute path of a profile named by the caller (relative to the current folder), with
// the folder's symbolic links resolved, so a later change of folder does not move it.
APIRET resolveProfilePath(const char* name, std::string& path);

// Reads the file. A missing file is an empty profile; a damaged one gives ERROR_PROFILE_DAMAGED
// and one line on stderr naming the file, the line and the reason.
APIRET readProfileFile(const std::string& path, Contents& contents);

// Reads the file's current contents (another process may have changed it), lets change edit
// them and, if it reports a change, writes the result to a temporary file beside it, flushes it
// to disk and renames it over the old one. The folder is locked meanwhile so that two processes
// never lose each other's changes. On success contents holds what the file now holds; on any
// failure the file is unchanged.
APIRET updateProfileFile(const std::string& path, const std::function<bool(Contents&)>& change,
                         Contents& contents);

}  // namespace prf
