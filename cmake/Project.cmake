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

# The precompiled header of the program, its tests and benchmarks: windows.h, Direct2D, DirectWrite
# and the standard library are nine tenths of a unit's text, which most units include through the
# drawing and control headers.
set(SORVEL_PRECOMPILED_HEADERS <windows.h> <d2d1_1.h> <dwrite_3.h> <wrl/client.h> <algorithm> <array> <atomic>
    <cmath> <cstdint> <deque> <functional> <map> <memory> <mutex> <optional> <regex> <string> <string_view>
    <unordered_map> <vector>)

# The program's sources compile a few files of one folder at a time, one unit each: the headers
# (and the precompiled one) are paid once a unit instead of once a file, and a changed file
# recompiles only its unit. A folder's files are dealt into ceil(n / SORVEL_UNITY_BATCH) units of
# nearly equal size in name order, so a new file moves others between units: names in a file's
# anonymous namespace (and file-level statics, macros and using-directives) must differ from those
# of every other file of its folder. A batch at least as large as the largest folder (999) compiles
# each folder as one unit, which shows every clash at once.
set(SORVEL_UNITY_BATCH 8 CACHE STRING "sources of one folder compiled together in one unit; 0 or 1 compiles each alone")
# Folders whose subfolders hold a few files each compile as one folder, their files in path order:
# a unit of its own for every small subfolder would pay the headers again for few files.
set(SORVEL_UNITY_WHOLE_FOLDERS component)
function(sorvel_unity_by_folder target base_dir)
    if(NOT SORVEL_UNITY_BATCH GREATER 1)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(folders)
    foreach(source IN LISTS sources)
        get_filename_component(folder "${source}" DIRECTORY)
        file(RELATIVE_PATH folder "${base_dir}" "${folder}")
        foreach(whole IN LISTS SORVEL_UNITY_WHOLE_FOLDERS)
            if(folder MATCHES "^${whole}/")
                set(folder ${whole})
            endif()
        endforeach()
        string(MAKE_C_IDENTIFIER "${folder}" key)
        list(APPEND folders ${key})
        list(APPEND "files_${key}" "${source}")
    endforeach()
    list(REMOVE_DUPLICATES folders)
    foreach(key IN LISTS folders)
        list(SORT "files_${key}")
        list(LENGTH "files_${key}" count)
        math(EXPR units "(${count} + ${SORVEL_UNITY_BATCH} - 1) / ${SORVEL_UNITY_BATCH}")
        set(index 0)
        foreach(source IN LISTS "files_${key}")
            math(EXPR unit "${index} * ${units} / ${count}")
            set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${key}_${unit}")
            math(EXPR index "${index} + 1")
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # A class in an anonymous namespace is fine in an included file too.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
