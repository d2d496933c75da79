# The viewer's built-in data, compiled from the editable sources in this folder
# into one C++ source of constant arrays (declared in content.h).
set(BANDS_CONTENT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(BANDS_CONTENT_SOURCE ${CMAKE_BINARY_DIR}/generated/content_data.cpp)
set(BANDS_CONTENT_INPUTS
  ${BANDS_CONTENT_DIR}/font.txt
  ${BANDS_CONTENT_DIR}/panel.txt
  ${BANDS_CONTENT_DIR}/info.txt
  ${BANDS_CONTENT_DIR}/credits.txt)

add_custom_command(
  OUTPUT ${BANDS_CONTENT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND $<TARGET_FILE:content_compiler>
          --font ${BANDS_CONTENT_DIR}/font.txt
          --panel ${BANDS_CONTENT_DIR}/panel.txt
          --info ${BANDS_CONTENT_DIR}/info.txt
          --credits ${BANDS_CONTENT_DIR}/credits.txt
          --out ${BANDS_CONTENT_SOURCE}
  DEPENDS ${BANDS_CONTENT_INPUTS} content_compiler
  COMMENT "Compiling the built-in content"
  VERBATIM)
