# The program's executables. Each src/<name>_main.cpp becomes one executable; the desktop
# shell (GTK/WebKitGTK) is added by cmake/shell.cmake once it exists.
file(GLOB KEYFOLD_MAINS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*_main.cpp")
foreach(main ${KEYFOLD_MAINS})
  get_filename_component(stem "${main}" NAME_WE)
  string(REGEX REPLACE "_main$" "" exe "${stem}")
  string(REPLACE "_" "-" exe "${exe}")
  add_executable(${exe} "${main}")
  target_link_libraries(${exe} PRIVATE keyfold_core)
endforeach()

if(EXISTS "${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
  include("${PROJECT_SOURCE_DIR}/cmake/shell.cmake")
endif()
