# Included by sim/CMakeLists.txt after the pcsim command is defined: the display window
# (SDL2) joins the command when SDL2's headers are installed; without them pcsim refuses
# --window. The window compiles against SDL2 but does not link it: it loads SDL2 when a
# window is asked for (sdl_library.cpp), so a headless run starts without it.
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
if(SDL2_FOUND)
  add_library(pcsim_window STATIC ${CMAKE_CURRENT_LIST_DIR}/window.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/sdl_library.cpp)
  target_include_directories(pcsim_window PUBLIC ${SDL2_INCLUDE_DIRS})
  target_compile_options(pcsim_window PUBLIC ${SDL2_CFLAGS_OTHER})
  target_link_libraries(pcsim_window PUBLIC pcsim_front ${CMAKE_DL_LIBS})
  target_compile_options(pcsim_window PRIVATE -Wall -Wextra)
  target_link_libraries(pcsim PRIVATE pcsim_window)
  target_compile_definitions(pcsim PRIVATE PCSIM_HAVE_WINDOW=1)
else()
  message(STATUS "pcsim: SDL2 not found, the command is built without --window")
endif()
