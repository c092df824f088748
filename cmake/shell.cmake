# The desktop shell and the embedded web assets.
#
# - keyfold-embed-assets: a build-time tool that compresses the web interface with Brotli into a
#   generated source; the `keyfold` executable links it, so the page travels inside the program.
#   The input is the interface's build output (ui/dist) when it exists, else a placeholder page.
# - libkeyfold-shell.so: the GTK 3 + WebKitGTK 4.1 window, loaded by the desktop mode alone, so
#   that the command-line modes never load GTK.
pkg_check_modules(KEYFOLD_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

add_executable(keyfold-embed-assets "${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp")
target_link_libraries(keyfold-embed-assets PRIVATE keyfold_common PkgConfig::BROTLI)

# Embeds `asset_dir` into `output` (a .cpp that registers its table when the program starts).
function(keyfold_embed_assets asset_dir output)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${asset_dir}/*")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND keyfold-embed-assets "${asset_dir}" "${output}"
    DEPENDS keyfold-embed-assets ${files}
    COMMENT "Embedding the web assets of ${asset_dir}"
    VERBATIM)
endfunction()

if(EXISTS "${PROJECT_SOURCE_DIR}/ui/dist/index.html")
  set(KEYFOLD_ASSET_DIR "${PROJECT_SOURCE_DIR}/ui/dist")
else()
  set(KEYFOLD_ASSET_DIR "${PROJECT_SOURCE_DIR}/src/lib/host/placeholder_page")
endif()
message(STATUS "Keyfold web assets: ${KEYFOLD_ASSET_DIR}")
keyfold_embed_assets("${KEYFOLD_ASSET_DIR}" "${CMAKE_BINARY_DIR}/generated/app_assets.cpp")
target_sources(keyfold PRIVATE "${CMAKE_BINARY_DIR}/generated/app_assets.cpp")

file(GLOB KEYFOLD_SHELL_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/lib/shell/*.cpp")
add_library(keyfold-shell MODULE ${KEYFOLD_SHELL_SOURCES})
set_target_properties(keyfold-shell PROPERTIES
  OUTPUT_NAME keyfold-shell
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
# Headers only: the shell sees the host interfaces it implements, and links no part of the core.
target_include_directories(keyfold-shell PRIVATE "${KEYFOLD_INCLUDE_ROOTS}/common" "${KEYFOLD_INCLUDE_ROOTS}/lib"
                                                "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(keyfold-shell PRIVATE PkgConfig::KEYFOLD_GTK)
# The shell links no part of the core: a core symbol it used would only fail when loaded.
target_link_options(keyfold-shell PRIVATE "LINKER:--no-undefined")
# The desktop finds the shell beside itself; build them together.
add_dependencies(keyfold keyfold-shell)

include(GNUInstallDirs)
install(TARGETS keyfold RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# run_desktop looks for the shell in ../lib/keyfold/ of the installed executable.
install(TARGETS keyfold-shell LIBRARY DESTINATION lib/keyfold)

# What a desktop user expects: a menu entry and icons, named after the application identifier
# (the window's class and icon name carry it too).
configure_file("${PROJECT_SOURCE_DIR}/packaging/keyfold.desktop.in"
               "${CMAKE_BINARY_DIR}/packaging/${KEYFOLD_APP_IDENTIFIER}.desktop" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${KEYFOLD_APP_IDENTIFIER}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/icons/${KEYFOLD_APP_IDENTIFIER}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size 32 48 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/icons/${KEYFOLD_APP_IDENTIFIER}-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME "${KEYFOLD_APP_IDENTIFIER}.png")
endforeach()
