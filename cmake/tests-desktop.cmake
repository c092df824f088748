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
  # xvfb-run -a picks a free display number by looking for lock files, which two runs starting at
  # once can both find free: the tests that start X servers take turns.
  set_tests_properties(desktop.shell_under_xvfb PROPERTIES LABELS "desktop;slow" TIMEOUT 300 RESOURCE_LOCK xvfb)

  # The production shell and desktop host with the program's own embedded page, which reads the
  # drawn page back for the window test; never installed.
  add_executable(keyfold-window-probe "${PROJECT_SOURCE_DIR}/tests/desktop/window_probe_main.cpp"
                                      "${CMAKE_BINARY_DIR}/generated/app_assets.cpp")
  target_link_libraries(keyfold-window-probe PRIVATE keyfold_core PkgConfig::KEYFOLD_GTK)
  add_dependencies(keyfold-window-probe keyfold-shell)

  # The real interface in the real window, on a database seeded through keyfold-bridge; the
  # screenshot is kept as build/artifacts/keyfold-window.png. Skipped when the program embeds
  # the placeholder page (the interface was not built before CMake ran).
  if(KEYFOLD_ASSET_DIR STREQUAL "${PROJECT_SOURCE_DIR}/ui/dist")
    set(KEYFOLD_EMBEDDED_PAGE interface)
  else()
    set(KEYFOLD_EMBEDDED_PAGE placeholder)
  endif()
  add_test(NAME ui_keyfold_window_under_xvfb
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/desktop/keyfold_window_test.py"
                   "${CMAKE_BINARY_DIR}" ${KEYFOLD_EMBEDDED_PAGE})
  set_tests_properties(ui_keyfold_window_under_xvfb PROPERTIES
    LABELS "ui;desktop;slow" TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb)
endif()

# The lib tests check the embedder's output and the served page with the shell test's page.
if(TARGET keyfold_lib_tests AND TARGET keyfold-shell)
  target_sources(keyfold_lib_tests PRIVATE "${CMAKE_BINARY_DIR}/generated/test_page_assets.cpp")
endif()

add_test(NAME desktop.process
         COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/desktop/process_test.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(desktop.process PROPERTIES LABELS "desktop" TIMEOUT 300)
