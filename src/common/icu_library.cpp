#include "common/icu_library.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

#include <string>

namespace keyfold {
namespace {

// ICU's exported names carry its major version (ucasemap_open is ucasemap_open_72): the header
// renames each function, so the text of the renamed name is the symbol to look up.
#define KEYFOLD_ICU_TEXT(name) #name
#define KEYFOLD_ICU_SYMBOL(name) KEYFOLD_ICU_TEXT(name)

// The library built against, by its soname: another major version has other symbol names.
constexpr const char* icu_soname = "libicuuc.so." U_ICU_VERSION_SHORT;

template <class Function>
Status find_function(void* library, const char* symbol, Function& function) {
  void* address = ::dlsym(library, symbol);
  if (address == nullptr) return fail(std::string("ICU lacks ") + symbol);
  function = reinterpret_cast<Function>(address);
  return success();
}

Result<IcuLibrary> open_icu_library() {
  // Never closed: the functions are used until the process ends.
  void* library = ::dlopen(icu_soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return fail(reason != nullptr ? std::string(reason) : std::string(icu_soname) + " cannot be opened");
  }
  IcuLibrary icu;
  KF_TRY(find_function(library, KEYFOLD_ICU_SYMBOL(ucasemap_open), icu.case_map_open));
  KF_TRY(find_function(library, KEYFOLD_ICU_SYMBOL(ucasemap_utf8ToLower), icu.case_map_utf8_to_lower));
  KF_TRY(find_function(library, KEYFOLD_ICU_SYMBOL(u_hasBinaryProperty), icu.has_binary_property));
  KF_TRY(find_function(library, KEYFOLD_ICU_SYMBOL(u_charType), icu.char_type));
  return icu;
}

}  // namespace

Result<const IcuLibrary*> icu_library() {
  static const Result<IcuLibrary> opened = open_icu_library();
  if (!opened.ok()) return opened.error_value();
  return &opened.value();
}

}  // namespace keyfold
