// Whole-file writes: the bytes go to a temporary file beside the target, are flushed to disk and
// then renamed over the target, so a crash or a full disk never leaves a half-written file.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/util/result.h"

namespace orv {

// Writes `bytes` as the whole new content of `path`. The folder must exist. On failure the
// previous content of `path` is untouched and no temporary file is left behind.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// The temporary files write_file_atomic uses begin with this prefix (".orv-tmp-") and live in
// the target's folder; nothing else names a file that way.
inline constexpr std::string_view kAtomicTempPrefix = ".orv-tmp-";

// Reads a whole file. Fails with the system's reason.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace orv
