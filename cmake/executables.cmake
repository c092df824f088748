# The program's executables and what each links.
# keyfold: the mode switch (src/program_entry.cpp) over the desktop core and both command-line
# modes, which stand side by side and know nothing of each other.
add_executable(keyfold "${PROJECT_SOURCE_DIR}/src/keyfold_main.cpp" "${PROJECT_SOURCE_DIR}/src/program_entry.cpp")
target_link_libraries(keyfold PRIVATE keyfold_lib keyfold_assistant keyfold_assistant_document)

# keyfold-bridge: the desktop's command bridge without a window, for tests.
add_executable(keyfold-bridge "${PROJECT_SOURCE_DIR}/src/keyfold_bridge_main.cpp")
target_link_libraries(keyfold-bridge PRIVATE keyfold_lib)

# The desktop shell (GTK/WebKitGTK) is added by cmake/shell.cmake.
if(EXISTS "${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
  include("${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
endif()
