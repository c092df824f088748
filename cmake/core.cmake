# The static core library: every source under src/ except the program entry points and the
# GTK/WebKitGTK shell, which only the desktop links.
file(GLOB_RECURSE KEYFOLD_CORE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*.cpp")
list(FILTER KEYFOLD_CORE_SOURCES EXCLUDE REGEX "/src/lib/shell/")
list(FILTER KEYFOLD_CORE_SOURCES EXCLUDE REGEX "/src/[a-z_]+_main\\.cpp$")

add_library(keyfold_core STATIC ${KEYFOLD_CORE_SOURCES})
target_include_directories(keyfold_core PUBLIC
  "${PROJECT_SOURCE_DIR}/src"
  "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(keyfold_core PUBLIC
  SQLite::SQLite3
  nlohmann_json::nlohmann_json
  ZLIB::ZLIB
  OpenSSL::Crypto
  PkgConfig::BROTLI
  Threads::Threads
  ${CMAKE_DL_LIBS})

# Unicode case mapping (the assistant's guest filter) comes from ICU's common library.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(keyfold_core PUBLIC PkgConfig::ICU_UC)
