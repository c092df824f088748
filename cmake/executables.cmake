# The program's executables and what each links.
# keyfold: the mode switch (src/program_entry.cpp) over the desktop core and both command-line
# modes, which stand side by side and know nothing of each other.
add_executable(keyfold "${PROJECT_SOURCE_DIR}/src/keyfold_main.cpp" "${PROJECT_SOURCE_DIR}/src/program_entry.cpp")
target_link_libraries(keyfold PRIVATE keyfold_lib keyfold_assistant keyfold_assistant_document)

# keyfold-bridge: the desktop's command bridge without a window, for tests.
add_executable(keyfold-bridge "${PROJECT_SOURCE_DIR}/src/keyfold_bridge_main.cpp")
target_link_libraries(keyfold-bridge PRIVATE keyfold_lib)

# Start-up: each assistant request is a whole process, and before ICU was opened on first use
# (src/common/icu_library.cpp) and the C++ runtime linked in, the dynamic loader's symbol lookups
# and relocations for libstdc++ and ICU cost more than the request's own reads. So the C++
# runtime is Debian's GCC libstdc++.a. libgcc_s stays shared: the desktop's shell module brings
# the shared libstdc++ with GTK/WebKit, and one unwinder then serves both runtimes (the same
# GCC's, so the standard types that cross the shell's seam have one layout; both allocate
# through the C library). Flags measured and left out, as they made no difference worth their
# risk: -z now (slower), pack-relative-relocs, -O1, --as-needed, --gc-sections.
foreach(executable keyfold keyfold-bridge)
  target_link_options(${executable} PRIVATE -static-libstdc++)
endforeach()

# The desktop shell (GTK/WebKitGTK) is added by cmake/shell.cmake.
if(EXISTS "${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
  include("${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
endif()
