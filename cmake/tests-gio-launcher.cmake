# The GIO launcher lives with the shell (only the desktop loads GIO); its test runs a real launch
# against a stand-in mail program, so the lib tests link it and GIO too.
pkg_check_modules(KEYFOLD_GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_sources(keyfold_lib_tests PRIVATE "${PROJECT_SOURCE_DIR}/src/lib/shell/gio_launcher.cpp")
target_link_libraries(keyfold_lib_tests PRIVATE PkgConfig::KEYFOLD_GIO)
