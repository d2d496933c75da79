# Included by sim/CMakeLists.txt after pcsim_core is defined.
# The video BIOS's 8x16 font is generated at build time from the project's font art.
set(PCSIM_FONT_ART ${CMAKE_SOURCE_DIR}/src/content/font.txt)
set(PCSIM_BIOS_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/bios_font_data.cpp)

add_executable(bios_font_gen ${CMAKE_CURRENT_LIST_DIR}/bios_font_gen.cpp)
target_compile_options(bios_font_gen PRIVATE -Wall -Wextra)
set(pcsim_font_art_inputs)
if(TARGET content_sources AND EXISTS ${PCSIM_FONT_ART})
  target_include_directories(bios_font_gen PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bios_font_gen PRIVATE content_sources)
  target_compile_definitions(bios_font_gen PRIVATE PCSIM_HAVE_FONT_ART=1)
  set(pcsim_font_art_inputs ${PCSIM_FONT_ART})
else()
  message(STATUS "pcsim: font art or its parser missing; the BIOS font is a placeholder of boxes")
endif()

add_custom_command(
  OUTPUT ${PCSIM_BIOS_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND bios_font_gen ${PCSIM_FONT_ART} ${PCSIM_BIOS_FONT_SOURCE}
  DEPENDS bios_font_gen ${pcsim_font_art_inputs}
  COMMENT "Generating the BIOS 8x16 font"
  VERBATIM)
target_sources(pcsim_core PRIVATE ${PCSIM_BIOS_FONT_SOURCE})
