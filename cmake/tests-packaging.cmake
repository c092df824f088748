# The Debian package built from this tree's install target, read back, checked by lintian and
# run from a scratch root (its window under Xvfb). Labelled slow.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME packaging.deb
         COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/packaging/deb_package_test.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(packaging.deb PROPERTIES LABELS "packaging;slow" TIMEOUT 600 SKIP_RETURN_CODE 77
                     RESOURCE_LOCK xvfb)  # it starts an X server too (see tests-desktop.cmake)
