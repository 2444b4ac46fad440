# Compiler settings shared by every target, the dependencies, and the Wine emulator.

add_library(sorvel_options INTERFACE)
target_compile_definitions(sorvel_options INTERFACE
    UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000006)
target_compile_options(sorvel_options INTERFACE
    -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Wno-cast-function-type)
# The static runtime: the executables need no mingw DLLs beside them.
target_link_options(sorvel_options INTERFACE -static)
# Vulkan and Boost headers only, never the whole host include dir.
target_include_directories(sorvel_options SYSTEM INTERFACE "${SORVEL_DEPS}/sysinc")

list(PREPEND CMAKE_PREFIX_PATH "${SORVEL_DEPS_PREFIX}")

# Run-time libraries the program loads by name sit beside the executables.
file(GLOB SORVEL_RUNTIME_DLLS "${SORVEL_DEPS_PREFIX}/bin/*.dll")
file(COPY ${SORVEL_RUNTIME_DLLS} DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

set(SORVEL_WINE_RUN "${CMAKE_SOURCE_DIR}/tools/wine-run")
set(CMAKE_CROSSCOMPILING_EMULATOR "${SORVEL_WINE_RUN};--test;--prefix;${CMAKE_BINARY_DIR}/wine-test")

# Every executable asks for common controls 6 (cue banners in edits, the themed controls) through
# the manifest resource; add ${SORVEL_MANIFEST_RC} to its sources.
enable_language(RC)
set(SORVEL_MANIFEST_FILE "${CMAKE_SOURCE_DIR}/cmake/CommonControls.manifest")
set(SORVEL_MANIFEST_RC "${CMAKE_BINARY_DIR}/CommonControls.rc")
configure_file("${CMAKE_SOURCE_DIR}/cmake/CommonControls.rc.in" "${SORVEL_MANIFEST_RC}" @ONLY)
