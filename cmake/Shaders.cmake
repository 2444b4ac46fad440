# Built-in HLSL shaders, compiled to SPIR-V at build time by the host's glslangValidator and
# embedded as word arrays: <dir>/Name.<vs|ps|cs>.hlsl becomes "shaders/Name_<stage>.h" with
# `static const uint32_t Name_<stage>[]`. A family file holding several shaders names each entry
# point on a line "// entry: Function"; each becomes "shaders/Name_Function_<stage>.h" with
# `Name_Function_<stage>[]`. Register bindings match the run-time compiler's. Code shared between
# families lives in "*.hlsli" beside them; every shader of the folder is rebuilt when one changes.
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED NO_CMAKE_FIND_ROOT_PATH)

function(sorvel_add_shaders target)
    set(out_dir "${CMAKE_BINARY_DIR}/generated")
    # Made here rather than by each compile: a step of its own per shader costs a process.
    file(MAKE_DIRECTORY "${out_dir}/shaders")
    file(GLOB_RECURSE shader_files CONFIGURE_DEPENDS ${ARGN})
    set(headers)
    foreach(file IN LISTS shader_files)
        get_filename_component(file_name "${file}" NAME)
        string(REGEX MATCH "^([A-Za-z0-9_]+)\\.(vs|ps|cs)\\.hlsl$" matched "${file_name}")
        if(NOT matched)
            message(FATAL_ERROR "shader file name must be Name.vs|ps|cs.hlsl: ${file}")
        endif()
        set(base "${CMAKE_MATCH_1}")
        get_filename_component(file_dir "${file}" DIRECTORY)
        file(GLOB includes CONFIGURE_DEPENDS "${file_dir}/*.hlsli")
        set(stage "${CMAKE_MATCH_2}")
        if(stage STREQUAL "vs")
            set(stage_args -S vert --shift-texture-binding 56 --shift-sampler-binding 40 --shift-cbuffer-binding 48 --shift-uav-binding 32)
        elseif(stage STREQUAL "ps")
            set(stage_args -S frag --shift-texture-binding 0 --shift-sampler-binding 16 --shift-cbuffer-binding 24 --shift-uav-binding 32)
        else()
            set(stage_args -S comp --shift-texture-binding 0 --shift-sampler-binding 16 --shift-cbuffer-binding 24 --shift-uav-binding 32)
        endif()
        file(STRINGS "${file}" entry_lines REGEX "^// entry: [A-Za-z0-9_]+$")
        # The entries are read here: an entry added to a file must configure the build again.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
        set(entries)
        foreach(line IN LISTS entry_lines)
            string(REGEX REPLACE "^// entry: " "" entry "${line}")
            list(APPEND entries "${entry}")
        endforeach()
        if(NOT entries)
            set(entries main)
        endif()
        foreach(entry IN LISTS entries)
            if(entry STREQUAL "main")
                set(name "${base}_${stage}")
                set(entry_args -e main)
            else()
                set(name "${base}_${entry}_${stage}")
                set(entry_args -e main --source-entrypoint ${entry})
            endif()
            set(header "${out_dir}/shaders/${name}.h")
            add_custom_command(OUTPUT "${header}"
                COMMAND "${GLSLANG_VALIDATOR}" -D -V ${stage_args} ${entry_args} -fhlsl_functionality1 --hlsl-iomap
                        --auto-map-bindings --auto-map-locations --target-env vulkan1.3 --quiet
                        --vn "${name}" -o "${header}" "${file}"
                DEPENDS "${file}" ${includes}
                COMMENT "Compiling shader ${file_name} (${entry})"
                VERBATIM)
            list(APPEND headers "${header}")
        endforeach()
    endforeach()
    target_sources(${target} PRIVATE ${headers})
    target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
