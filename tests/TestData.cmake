# Files the media, reader, render and program tests compare against, made at build time by
# independent tools from Debian's packages (tools/setup.sh installs them) into test-data/ beside bin/:
# - svg/<name>.svg and svg/<name>.png, the drawing rendered by librsvg (rsvg-convert -w 64 -h 64);
# - colour-glyphs.ttf, a small COLR/CPAL font made with fontTools (fonts/make_colour_font.py);
# - rle8.avi, three 64x48 ffmpeg test pictures in 256 colours coded as RLE8 (a key frame, then
#   delta frames) by movies/make_rle8_avi.py (ffmpeg 5 writes no RLE8), and rle8.bgra, ffmpeg's
#   own decode of that file (B, G, R, A a pixel, top row first, picture after picture);
# - msvideo1.avi and cinepak.avi, three 64x48 ffmpeg test pictures coded by ffmpeg's MS Video 1 and
#   Cinepak encoders (a key frame, then delta frames), each with ffmpeg's own decode beside it as
#   msvideo1.bgra and cinepak.bgra (as rle8.bgra);
# - glyphs/, the bitmap (CBDT, sbix) and SVG glyph fonts with their picture and SVG drawing
#   (fonts/make_picture_fonts.py), the picture as JPEG and TIFF by ffmpeg for the sbix fonts of
#   those types, the drawings rendered by librsvg (svg-glyph.png and svg-palette-glyph.png,
#   64 x 64), the uncompressed bitmap font with the rows of its glyphs (bgra-*.bgra), and
#   the picture the system's colour emoji font holds for U+1F600 (emoji.png);
# - register/, the faces of one family the font register chooses among, each in a file of its
#   own (fonts/make_register_fonts.py).
find_program(SORVEL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(SORVEL_FFMPEG ffmpeg REQUIRED)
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
set(rle8_script "${CMAKE_CURRENT_SOURCE_DIR}/plugin/movies/make_rle8_avi.py")
set(rle8_pictures "${test_data_dir}/rle8.pal8")
set(rle8_movie "${test_data_dir}/rle8.avi")
set(rle8_reference "${test_data_dir}/rle8.bgra")
add_custom_command(OUTPUT "${rle8_movie}" "${rle8_reference}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${test_data_dir}"
    COMMAND ${SORVEL_FFMPEG} -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5 -frames:v 3
            -pix_fmt pal8 -f rawvideo "${rle8_pictures}"
    COMMAND ${SORVEL_SYSTEM_PYTHON} "${rle8_script}" 64 48 5 "${rle8_pictures}" "${rle8_movie}"
    COMMAND ${SORVEL_FFMPEG} -nostdin -loglevel error -y -i "${rle8_movie}" -f rawvideo -pix_fmt bgra
            "${rle8_reference}"
    DEPENDS "${rle8_script}" VERBATIM)
list(APPEND test_data_files "${rle8_movie}" "${rle8_reference}")
foreach(codec IN ITEMS msvideo1 cinepak)
    set(codec_movie "${test_data_dir}/${codec}.avi")
    set(codec_reference "${test_data_dir}/${codec}.bgra")
    add_custom_command(OUTPUT "${codec_movie}" "${codec_reference}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${test_data_dir}"
        COMMAND ${SORVEL_FFMPEG} -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5 -frames:v 3
                -c:v ${codec} "${codec_movie}"
        COMMAND ${SORVEL_FFMPEG} -nostdin -loglevel error -y -i "${codec_movie}" -f rawvideo -pix_fmt bgra
                "${codec_reference}"
        VERBATIM)
    list(APPEND test_data_files "${codec_movie}" "${codec_reference}")
endforeach()
set(picture_font_script "${CMAKE_CURRENT_SOURCE_DIR}/media/fonts/make_picture_fonts.py")
set(glyphs_dir "${test_data_dir}/glyphs")
set(picture_fonts "")
foreach(name IN ITEMS cbdt-glyphs.ttf sbix-glyphs.ttf svg-glyphs.ttf svg-glyphs-gzip.ttf picture.png svg-glyph.svg
                      picture.jpg picture.tiff sbix-jpeg.ttf sbix-tiff.ttf svg-palette-glyphs.ttf svg-palette-glyph.svg
                      bgra-glyphs.ttf bgra-pic.bgra bgra-f2.bgra bgra-f5a.bgra bgra-f5b.bgra bgra-f6.bgra bgra-f7.bgra
                      bgra-f5c.bgra bgra-f5d.bgra)
    list(APPEND picture_fonts "${glyphs_dir}/${name}")
endforeach()
add_custom_command(OUTPUT ${picture_fonts} "${glyphs_dir}/svg-glyph.png" "${glyphs_dir}/svg-palette-glyph.png"
    COMMAND ${SORVEL_SYSTEM_PYTHON} "${picture_font_script}" "${glyphs_dir}"
    COMMAND ${SORVEL_FFMPEG} -loglevel error -y -i "${glyphs_dir}/picture.png" "${glyphs_dir}/picture.jpg"
    COMMAND ${SORVEL_FFMPEG} -loglevel error -y -i "${glyphs_dir}/picture.png" -pix_fmt rgba
        "${glyphs_dir}/picture.tiff"
    COMMAND ${SORVEL_SYSTEM_PYTHON} "${picture_font_script}" --sbix-pictures "${glyphs_dir}"
    COMMAND ${SORVEL_RSVG_CONVERT} -w 64 -h 64 -o "${glyphs_dir}/svg-glyph.png" "${glyphs_dir}/svg-glyph.svg"
    COMMAND ${SORVEL_RSVG_CONVERT} -w 64 -h 64 -o "${glyphs_dir}/svg-palette-glyph.png"
        "${glyphs_dir}/svg-palette-glyph.svg"
    DEPENDS "${picture_font_script}" VERBATIM)
set(emoji_font /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
set(emoji_script "${CMAKE_CURRENT_SOURCE_DIR}/media/fonts/extract_bitmap_glyph.py")
add_custom_command(OUTPUT "${glyphs_dir}/emoji.png"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${glyphs_dir}"
    COMMAND ${SORVEL_SYSTEM_PYTHON} "${emoji_script}" "${emoji_font}" 0x1F600 "${glyphs_dir}/emoji.png"
    DEPENDS "${emoji_script}" "${emoji_font}" VERBATIM)
list(APPEND test_data_files ${picture_fonts} "${glyphs_dir}/svg-glyph.png" "${glyphs_dir}/svg-palette-glyph.png"
     "${glyphs_dir}/emoji.png")
set(register_font_script "${CMAKE_CURRENT_SOURCE_DIR}/media/fonts/make_register_fonts.py")
set(register_fonts "")
foreach(face IN ITEMS regular bold light condensed italic)
    list(APPEND register_fonts "${test_data_dir}/register/register-${face}.ttf")
endforeach()
add_custom_command(OUTPUT ${register_fonts}
    COMMAND ${SORVEL_SYSTEM_PYTHON} "${register_font_script}" "${test_data_dir}/register"
    DEPENDS "${register_font_script}" VERBATIM)
list(APPEND test_data_files ${register_fonts})
add_custom_target(sorvel_test_data DEPENDS ${test_data_files})
add_dependencies(media_tests sorvel_test_data)
add_dependencies(plugin_tests sorvel_test_data)
add_dependencies(render_tests sorvel_test_data)
add_dependencies(app_tests sorvel_test_data)
