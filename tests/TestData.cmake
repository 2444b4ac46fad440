# Files the media and program tests compare against, made at build time by independent tools from Debian's
# packages (tools/setup.sh installs them) into test-data/ beside bin/:
# - svg/<name>.svg and svg/<name>.png, the drawing rendered by librsvg (rsvg-convert -w 64 -h 64);
# - colour-glyphs.ttf, a small COLR/CPAL font made with fontTools (fonts/make_colour_font.py).
find_program(SORVEL_RSVG_CONVERT rsvg-convert REQUIRED)
# Debian's own interpreter, which has python3-fonttools, whatever python3 comes first on PATH.
find_program(SORVEL_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(test_data_dir "${CMAKE_BINARY_DIR}/test-data")
file(GLOB test_svgs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/media/svg/*.svg")
set(test_data_files "")
foreach(svg IN LISTS test_svgs)
    get_filename_component(name "${svg}" NAME_WE)
    set(copy "${test_data_dir}/svg/${name}.svg")
    set(reference "${test_data_dir}/svg/${name}.png")
    add_custom_command(OUTPUT "${copy}" "${reference}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${test_data_dir}/svg"
        COMMAND ${CMAKE_COMMAND} -E copy "${svg}" "${copy}"
        COMMAND ${SORVEL_RSVG_CONVERT} -w 64 -h 64 -o "${reference}" "${svg}"
        DEPENDS "${svg}" VERBATIM)
    list(APPEND test_data_files "${copy}" "${reference}")
endforeach()
set(colour_font_script "${CMAKE_CURRENT_SOURCE_DIR}/media/fonts/make_colour_font.py")
add_custom_command(OUTPUT "${test_data_dir}/colour-glyphs.ttf"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${test_data_dir}"
    COMMAND ${SORVEL_SYSTEM_PYTHON} "${colour_font_script}" "${test_data_dir}/colour-glyphs.ttf"
    DEPENDS "${colour_font_script}" VERBATIM)
list(APPEND test_data_files "${test_data_dir}/colour-glyphs.ttf")
add_custom_target(sorvel_test_data DEPENDS ${test_data_files})
add_dependencies(media_tests sorvel_test_data)
add_dependencies(app_tests sorvel_test_data)
