# The core: one static library per folder under src/, each linking the folders it may use.
#
# A library sees the headers of its own folder and of what it links, nothing else: each folder
# is published through an include root of its own (build/include_roots/<folder>/<folder> is a
# link to src/<folder>), and a target gets the roots of the libraries it links. So an include
# that runs up the layering (db including lib, lib including assistant) fails to compile, and a
# call that does fails to link.
set(KEYFOLD_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include_roots")

# keyfold_folder_library(<folder> [USES <keyfold folders>...] [LINKS <other targets>...])
# The folder's sources are src/<folder>/*.cpp, and for src/lib its subfolders except shell/.
function(keyfold_folder_library folder)
  cmake_parse_arguments(arg "" "" "USES;LINKS" ${ARGN})
  set(target keyfold_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/src/lib/shell/")
  add_library(${target} STATIC ${sources})
  file(MAKE_DIRECTORY "${KEYFOLD_INCLUDE_ROOTS}/${folder}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${KEYFOLD_INCLUDE_ROOTS}/${folder}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${KEYFOLD_INCLUDE_ROOTS}/${folder}")
  foreach(used ${arg_USES})
    target_link_libraries(${target} PUBLIC keyfold_${used})
  endforeach()
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
endfunction()

# Unicode case mapping and character classes come from ICU's common library, opened on first
# use (src/common/icu_library.cpp) so that no request pays for loading it before it needs it:
# only its headers are part of the build. The package names its dependency itself
# (packaging/make_deb.sh), as dpkg-shlibdeps cannot see a library that is opened, not linked.
pkg_check_modules(ICU_UC REQUIRED icu-uc)

keyfold_folder_library(common
  LINKS SQLite::SQLite3 nlohmann_json::nlohmann_json OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(keyfold_common PUBLIC ${ICU_UC_INCLUDE_DIRS})
# build_info.h: the version and application identifier, generated from VERSION.
target_include_directories(keyfold_common PUBLIC "${CMAKE_BINARY_DIR}/generated")
keyfold_folder_library(records USES common)
keyfold_folder_library(pricing USES common records)
keyfold_folder_library(db USES common records pricing)
keyfold_folder_library(backup USES common records pricing db LINKS ZLIB::ZLIB)
keyfold_folder_library(lib USES common records pricing db backup LINKS PkgConfig::BROTLI ${CMAKE_DL_LIBS})
keyfold_folder_library(assistant_actions USES common records pricing db backup)
keyfold_folder_library(assistant_document USES common)
keyfold_folder_library(assistant USES common records pricing db backup assistant_actions assistant_document)

# Everything above, for the tests and benchmarks.
add_library(keyfold_core INTERFACE)
target_link_libraries(keyfold_core INTERFACE
  keyfold_common keyfold_records keyfold_pricing keyfold_db keyfold_backup keyfold_lib
  keyfold_assistant_actions keyfold_assistant_document keyfold_assistant)
