# Desktop tests: the process-level tests of the program entry and of keyfold-bridge, and the
# shell tests that need a display (real WebKitGTK under Xvfb, labelled slow).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(TARGET keyfold-shell)
  # The production shell with a test page and a test host; never installed.
  add_executable(keyfold-shell-test "${PROJECT_SOURCE_DIR}/tests/desktop/shell_test_main.cpp")
  keyfold_embed_assets("${PROJECT_SOURCE_DIR}/tests/desktop/page" "${CMAKE_BINARY_DIR}/generated/test_page_assets.cpp")
  target_sources(keyfold-shell-test PRIVATE "${CMAKE_BINARY_DIR}/generated/test_page_assets.cpp")
  target_link_libraries(keyfold-shell-test PRIVATE keyfold_core PkgConfig::KEYFOLD_GTK)
  add_dependencies(keyfold-shell-test keyfold-shell)

  add_test(NAME desktop.shell_under_xvfb
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/desktop/shell_xvfb_test.py"
                   "${CMAKE_BINARY_DIR}")
  set_tests_properties(desktop.shell_under_xvfb PROPERTIES LABELS "desktop;slow" TIMEOUT 300)
endif()

# The lib tests check the embedder's output and the served page with the shell test's page.
if(TARGET keyfold_lib_tests AND TARGET keyfold-shell)
  target_sources(keyfold_lib_tests PRIVATE "${CMAKE_BINARY_DIR}/generated/test_page_assets.cpp")
endif()

add_test(NAME desktop.process
         COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/desktop/process_test.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(desktop.process PROPERTIES LABELS "desktop" TIMEOUT 300)
