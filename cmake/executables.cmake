# The program's executables and what each links.
# keyfold: the mode switch (src/program_entry.cpp) over the desktop core and both command-line
# modes, which stand side by side and know nothing of each other.
add_executable(keyfold "${PROJECT_SOURCE_DIR}/src/keyfold_main.cpp" "${PROJECT_SOURCE_DIR}/src/program_entry.cpp")
target_link_libraries(keyfold PRIVATE keyfold_lib keyfold_assistant keyfold_assistant_document)

# keyfold-bridge: the desktop's command bridge without a window, for tests.
add_executable(keyfold-bridge "${PROJECT_SOURCE_DIR}/src/keyfold_bridge_main.cpp")
target_link_libraries(keyfold-bridge PRIVATE keyfold_lib)

# Start-up: each assistant request is a whole process, and the dynamic loader's symbol lookups
# and relocations for a shared libstdc++ cost more than the request's own reads (ICU, which
# would bring it too, is opened on first use: src/common/icu_library.cpp). So the C++ runtime is
# linked in from Debian's GCC libstdc++.a. libgcc_s stays shared: the desktop's shell module
# brings the shared libstdc++ with GTK/WebKit, and one unwinder then serves both runtimes, which
# are the same GCC's (the standard types crossing the shell's seam have one layout, and both
# allocate through the C library). Measured and left out, for no gain worth having: -z now
# (slower), -z pack-relative-relocs, -O1, --as-needed, --gc-sections, -static-libgcc. SQLite,
# zlib and Brotli stay shared, so that Debian's updates of them reach the program.
foreach(executable keyfold keyfold-bridge)
  target_link_options(${executable} PRIVATE -static-libstdc++)
endforeach()

# The desktop shell (GTK/WebKitGTK) is added by cmake/shell.cmake.
if(EXISTS "${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
  include("${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
endif()
