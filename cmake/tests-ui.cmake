# The web interface's tests: ESLint (with the rules of hooks), Vitest unit tables, and page
# tests of the production build in Debian's Chromium (labelled slow). All run npm scripts
# inside ui/.
set(KEYFOLD_UI_DIR "${PROJECT_SOURCE_DIR}/ui")
if(EXISTS "${KEYFOLD_UI_DIR}/package.json")
  add_test(NAME ui_lint COMMAND "${KEYFOLD_UI_DIR}/scripts/ctest-npm.sh" lint)
  set_tests_properties(ui_lint PROPERTIES LABELS "ui" SKIP_RETURN_CODE 77 TIMEOUT 300)
  add_test(NAME ui_unit COMMAND "${KEYFOLD_UI_DIR}/scripts/ctest-npm.sh" test)
  set_tests_properties(ui_unit PROPERTIES LABELS "ui" SKIP_RETURN_CODE 77 TIMEOUT 300)
  add_test(NAME ui_page COMMAND "${KEYFOLD_UI_DIR}/scripts/ctest-npm.sh" test:page)
  set_tests_properties(ui_page PROPERTIES LABELS "ui;slow" SKIP_RETURN_CODE 77 TIMEOUT 900
    ENVIRONMENT "KEYFOLD_BINARY_DIR=${CMAKE_BINARY_DIR}")
endif()

