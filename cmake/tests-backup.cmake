# Backup tests at process level: the desktop backup commands through keyfold-bridge, with the
# archives read by Python's zipfile and unzip.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_test(NAME backup.bridge
         COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/backup/bridge_backup_test.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(backup.bridge PROPERTIES LABELS "backup" TIMEOUT 300)
