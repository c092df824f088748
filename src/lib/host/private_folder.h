#pragma once

#include <filesystem>

#include "common/result.h"

namespace keyfold {

// Creates `folder` and every missing parent with mode 0700 (the program's folders are the
// user's alone); a folder that exists already is no error. The failure is the operating
// system's text: "File exists" for a file standing where the folder should be, "Not a
// directory" for a file standing where a parent should be.
Status create_private_folders(const std::filesystem::path& folder);

}  // namespace keyfold
