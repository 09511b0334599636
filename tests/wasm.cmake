# Tests that run in the web build's own code, WebAssembly under node: the
# colour walk's test, whose fastest path there is the walk's SIMD128 loops.
# GoogleTest comes from the sources Debian's libgtest-dev ships, built by
# emscripten here. tools/web-build.sh builds these with CORVANE_WEB_TESTS=1,
# and the Release tree's test web_color_walk runs them (tests/web.cmake).
set(GTEST_SOURCE /usr/src/googletest/googletest)
if(NOT EXISTS ${GTEST_SOURCE}/src/gtest-all.cc)
  message(STATUS "No GoogleTest sources in ${GTEST_SOURCE}: the WebAssembly tests are left out")
  return()
endif()
add_library(wasm_gtest STATIC ${GTEST_SOURCE}/src/gtest-all.cc ${GTEST_SOURCE}/src/gtest_main.cc)
target_include_directories(wasm_gtest SYSTEM PUBLIC ${GTEST_SOURCE}/include PRIVATE ${GTEST_SOURCE})
target_compile_options(wasm_gtest PRIVATE -w)

add_executable(color_walk_test ${CMAKE_CURRENT_LIST_DIR}/unit/color_walk_test.cpp)
target_link_libraries(color_walk_test PRIVATE corvane_colorwalk wasm_gtest)
target_link_options(color_walk_test PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(color_walk_test PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wasm-tests)
