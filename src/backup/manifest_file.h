#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// The most bytes a manifest.json may hold: it lists a handful of names and digests.
inline constexpr std::uint64_t manifest_size_limit = std::uint64_t{1} << 20;
inline constexpr std::string_view manifest_too_large_message =
    "The file manifest.json is too large to be a backup manifest.";

// The bytes of manifest.json in a backup folder, read only when it is a regular file (the
// operating system's text otherwise) of at most manifest_size_limit bytes: a larger one is
// refused with manifest_too_large_message before it is read.
Result<std::string> read_manifest_file(const std::filesystem::path& folder);

}  // namespace keyfold
