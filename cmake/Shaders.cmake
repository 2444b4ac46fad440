# Built-in HLSL shaders, compiled to SPIR-V at build time by the host's glslangValidator and
# embedded as word arrays: <dir>/Name.<vs|ps|cs>.hlsl becomes "shaders/Name_<stage>.h" with
# `static const uint32_t Name_<stage>[]`. Register bindings match the run-time compiler's.
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED NO_CMAKE_FIND_ROOT_PATH)

function(sorvel_add_shaders target)
    set(out_dir "${CMAKE_BINARY_DIR}/generated")
    file(GLOB_RECURSE shader_files CONFIGURE_DEPENDS ${ARGN})
    set(headers)
    foreach(file IN LISTS shader_files)
        get_filename_component(file_name "${file}" NAME)
        string(REGEX MATCH "^([A-Za-z0-9_]+)\\.(vs|ps|cs)\\.hlsl$" matched "${file_name}")
        if(NOT matched)
            message(FATAL_ERROR "shader file name must be Name.vs|ps|cs.hlsl: ${file}")
        endif()
        set(name "${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")
        if(CMAKE_MATCH_2 STREQUAL "vs")
            set(stage_args -S vert --shift-texture-binding 56 --shift-sampler-binding 40 --shift-cbuffer-binding 48 --shift-uav-binding 32)
        elseif(CMAKE_MATCH_2 STREQUAL "ps")
            set(stage_args -S frag --shift-texture-binding 0 --shift-sampler-binding 16 --shift-cbuffer-binding 24 --shift-uav-binding 32)
        else()
            set(stage_args -S comp --shift-texture-binding 0 --shift-sampler-binding 16 --shift-cbuffer-binding 24 --shift-uav-binding 32)
        endif()
        set(header "${out_dir}/shaders/${name}.h")
        add_custom_command(OUTPUT "${header}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}/shaders"
            COMMAND "${GLSLANG_VALIDATOR}" -D -V ${stage_args} -e main -fhlsl_functionality1 --hlsl-iomap
                    --auto-map-bindings --auto-map-locations --target-env vulkan1.3 --quiet
                    --vn "${name}" -o "${header}" "${file}"
            DEPENDS "${file}"
            COMMENT "Compiling shader ${file_name}"
            VERBATIM)
        list(APPEND headers "${header}")
    endforeach()
    target_sources(${target} PRIVATE ${headers})
    target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
