#include "common/unicode_case.h"

#include "common/icu_library.h"

namespace keyfold {
namespace {

// "" is ICU's root locale; a null locale would mean the process's default one. Never closed.
Result<const UCaseMap*> root_case_map() {
  static const Result<const UCaseMap*> map = []() -> Result<const UCaseMap*> {
    KF_ASSIGN(const IcuLibrary* icu, icu_library());
    UErrorCode status = U_ZERO_ERROR;
    const UCaseMap* opened = icu->case_map_open("", U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status) || opened == nullptr) return fail("ICU cannot open its root case mapping");
    return opened;
  }();
  return map;
}

}  // namespace

Result<std::string> to_lower_case(std::string_view text) {
  KF_ASSIGN(const IcuLibrary* icu, icu_library());
  KF_ASSIGN(const UCaseMap* map, root_case_map());
  std::string lowered(text.size(), '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        icu->case_map_utf8_to_lower(map, lowered.data(), static_cast<int32_t>(lowered.size()), text.data(),
                                    static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // The measured length; the second round has room for it.
      lowered.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    lowered.resize(static_cast<std::size_t>(length));
    return lowered;
  }
  return std::string(text);
}

}  // namespace keyfold
