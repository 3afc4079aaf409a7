# SPDX-License-Identifier: Zlib
# What the examples' CMake projects share: the installed camera package, SDL2, libepoxy, and
# the common window and lines code.
find_package(VantorelCamera 1.0 CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

function(add_example name)
  add_executable(${name} ${name}.cpp ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/example_window.cpp)
  set_target_properties(${name} PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_link_libraries(${name} PRIVATE Vantorel::camera SDL2::SDL2 PkgConfig::EPOXY)
  # The shader is read at start-up from beside the common code.
  target_compile_definitions(${name} PRIVATE
    LINES_SHADER="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lines.glsl")
endfunction()
