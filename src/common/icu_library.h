#pragma once

// The few functions the system takes from ICU's common library (libicuuc), which is opened on
// first use rather than linked: loading it (and the C++ runtime it brings) at start-up costs
// every command-line request more than the request itself, and only the guest filter and the
// exported file names need it.

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include "common/result.h"

namespace keyfold {

struct IcuLibrary {
  decltype(&ucasemap_open) case_map_open = nullptr;
  decltype(&ucasemap_utf8ToLower) case_map_utf8_to_lower = nullptr;
  decltype(&u_hasBinaryProperty) has_binary_property = nullptr;
  decltype(&u_charType) char_type = nullptr;
};

// The library, opened on the first call and never closed; the failure is the loader's own text.
Result<const IcuLibrary*> icu_library();

}  // namespace keyfold
