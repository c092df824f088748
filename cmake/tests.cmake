# One GoogleTest executable per folder under tests/ (tests/common -> keyfold_common_tests),
# so that each subsystem's tests build and link on their own.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB KEYFOLD_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/*")
foreach(dir ${KEYFOLD_TEST_DIRS})
  if(NOT IS_DIRECTORY "${dir}")
    continue()
  endif()
  get_filename_component(area "${dir}" NAME)
  file(GLOB_RECURSE area_sources CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  if(NOT area_sources)
    continue()
  endif()
  file(GLOB_RECURSE area_support CONFIGURE_DEPENDS "${dir}/*_support.cpp")
  set(target keyfold_${area}_tests)
  add_executable(${target} ${area_sources} ${area_support})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${target} PRIVATE keyfold_core GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KEYFOLD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KEYFOLD_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${area})
endforeach()

# Further test suites (process-level, interface, desktop) register themselves here.
file(GLOB KEYFOLD_EXTRA_TEST_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/tests-*.cmake")
foreach(f ${KEYFOLD_EXTRA_TEST_FILES})
  include("${f}")
endforeach()
