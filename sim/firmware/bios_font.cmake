# Included by sim/CMakeLists.txt after pcsim_firmware is defined.
# The video BIOS's 8x16, 8x14 and 8x8 fonts are generated at build time from the VGA console
# fonts of the Debian package console-setup-linux: code page 437 through their Unicode tables.
# The glyphs that no console font of a height draws right are drawn in
# bios_font_8x<rows>_drawn.txt, which comes first.
find_package(ZLIB REQUIRED)
set(PCSIM_CONSOLE_FONT_DIR /usr/share/consolefonts)

add_executable(bios_font_gen ${CMAKE_CURRENT_LIST_DIR}/bios_font_gen.cpp
                             ${CMAKE_SOURCE_DIR}/tools/cp437/cp437.cpp)
target_include_directories(bios_font_gen PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(bios_font_gen PRIVATE ZLIB::ZLIB)
target_compile_options(bios_font_gen PRIVATE -Wall -Wextra)

foreach(rows 16 14 8)
  # The first has the whole box-drawing set and the symbols of codes 01h-1Fh; the second
  # fills in the four accented letters the first lacks.
  set(fonts ${PCSIM_CONSOLE_FONT_DIR}/FullGreek-VGA${rows}.psf.gz
            ${PCSIM_CONSOLE_FONT_DIR}/Uni2-VGA${rows}.psf.gz)
  if(rows EQUAL 14)
    # The 14-line VGA fonts lack the peseta sign (9Eh); the bold terminal font has it.
    list(APPEND fonts ${PCSIM_CONSOLE_FONT_DIR}/Uni2-TerminusBoldVGA14.psf.gz)
  endif()
  if(rows EQUAL 14 OR rows EQUAL 8)
    list(PREPEND fonts ${CMAKE_CURRENT_LIST_DIR}/bios_font_8x${rows}_drawn.txt)
  endif()
  foreach(font ${fonts})
    if(NOT EXISTS ${font})
      message(FATAL_ERROR "pcsim: ${font} is missing (Debian package console-setup-linux)")
    endif()
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/generated/bios_font_8x${rows}.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND bios_font_gen ${rows} ${source} ${fonts}
    DEPENDS bios_font_gen ${fonts}
    COMMENT "Generating the BIOS 8x${rows} font"
    VERBATIM)
  target_sources(pcsim_firmware PRIVATE ${source})
endforeach()
