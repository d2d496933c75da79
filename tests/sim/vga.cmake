# The VGA model's tests; included by tests/sim/CMakeLists.txt.
add_executable(vga_tests
  ${CMAKE_CURRENT_LIST_DIR}/vga_timing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vga_registers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vga_render_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vga_bios_font_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bios_font_gen_test.cpp)
target_include_directories(vga_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(vga_tests PRIVATE pcsim_core GTest::gtest_main)
target_compile_options(vga_tests PRIVATE -Wall -Wextra)
target_compile_definitions(vga_tests PRIVATE BIOS_FONT_GEN="$<TARGET_FILE:bios_font_gen>")
add_dependencies(vga_tests bios_font_gen)
gtest_discover_tests(vga_tests PROPERTIES LABELS sim)

# Renders 600 frames with a per-line DAC change; run by hand, not a test.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vga_render_benchmark ${CMAKE_CURRENT_LIST_DIR}/vga_render_benchmark.cpp)
  target_include_directories(vga_render_benchmark PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(vga_render_benchmark PRIVATE pcsim_core benchmark::benchmark)
endif()
