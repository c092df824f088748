# Process-level tests of the two command-line modes: Python unittest modules that run the
# built executable (tests/assistant_process/*_test.py), one CTest entry per module.
find_program(KEYFOLD_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KEYFOLD_PYTHON3)
  find_program(KEYFOLD_PYTHON3 NAMES python3 REQUIRED)
endif()

# Preloaded in front of zlib by tests that make one compression step throw.
add_library(keyfold-throwing-deflate MODULE "${PROJECT_SOURCE_DIR}/tests/support/throwing_deflate.cpp")
target_link_libraries(keyfold-throwing-deflate PRIVATE ${CMAKE_DL_LIBS})

set(keyfold_assistant_process_dir "${PROJECT_SOURCE_DIR}/tests/assistant_process")
file(GLOB keyfold_assistant_process_tests CONFIGURE_DEPENDS "${keyfold_assistant_process_dir}/*_test.py")
foreach(test_file ${keyfold_assistant_process_tests})
  get_filename_component(module "${test_file}" NAME_WE)
  add_test(NAME assistant_process.${module}
           COMMAND "${KEYFOLD_PYTHON3}" -B -m unittest -v ${module}
           WORKING_DIRECTORY "${keyfold_assistant_process_dir}")
  set_tests_properties(assistant_process.${module} PROPERTIES
    ENVIRONMENT "KEYFOLD_BINARY=$<TARGET_FILE:keyfold>;KEYFOLD_THROWING_DEFLATE=$<TARGET_FILE:keyfold-throwing-deflate>"
    LABELS assistant_process
    TIMEOUT 300)
endforeach()
