# The web page's tests. glyph_table_test and web_host_test run natively: the
# first compiles in a glyph table made here, as the page's is, and compares
# it with GDI's FreeType faces; the second compiles the web host's pieces
# that need no browser. web_build makes the page (tools/web-build.sh) for
# tests/web/, which drive it in headless Chromium (tests/web/page_driver.mjs)
# beside the scenario driver.
if(TARGET glyph_table_test AND TARGET make_glyph_table)
  set(TEST_GLYPH_TABLE ${CMAKE_CURRENT_BINARY_DIR}/glyph_table.cpp)
  add_custom_command(OUTPUT ${TEST_GLYPH_TABLE}
    # fontconfig keeps its caches to the end of the process: no leak report from a sanitizer tree's build.
    # A cross tree (arm64) runs the maker under its emulator.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:make_glyph_table> ${TEST_GLYPH_TABLE} ${CORVANE_TABLE_FONTS}
    DEPENDS make_glyph_table VERBATIM)
  target_sources(glyph_table_test PRIVATE ${TEST_GLYPH_TABLE} ${CMAKE_SOURCE_DIR}/platform/gdi/font_table.cpp)
  target_include_directories(glyph_table_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/gdi)
endif()
if(TARGET web_host_test)
  target_sources(web_host_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/host/web/web_keys.cpp
                                       ${CMAKE_SOURCE_DIR}/platform/host/web/web_frame.cpp)
endif()

# Sanitizer and fuzz trees leave the page to the Release tree: emscripten's
# build gains nothing from them and would double the time.
if(NOT CORVANE_SANITIZE AND NOT CORVANE_FUZZ AND TARGET make_glyph_table)
  set(WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/web)
  add_test(NAME web_build COMMAND ${CMAKE_COMMAND} -E env CORVANE_GLYPH_TABLE_MAKER=$<TARGET_FILE:make_glyph_table>
                                  CORVANE_WEB_TESTS=1 ${CMAKE_SOURCE_DIR}/tools/web-build.sh ${WEB_PAGE_DIR})
  # web-build.sh exits 77 when emscripten is not installed.
  set_tests_properties(web_build PROPERTIES LABELS "web;build" TIMEOUT 900 FIXTURES_SETUP web_page
                                            SKIP_RETURN_CODE 77)
  # The colour walk's test as WebAssembly: its SIMD128 loops against the model.
  find_program(NODE node)
  if(NODE)
    add_test(NAME web_color_walk COMMAND ${NODE} --no-experimental-fetch
                                         ${WEB_PAGE_DIR}/.build/web/wasm-tests/color_walk_test.js)
    set_tests_properties(web_color_walk PROPERTIES LABELS web TIMEOUT 300 FIXTURES_REQUIRED web_page)
  endif()
  # The tests (support/page_run.cpp) find the page in ${WEB_PAGE_DIR} and
  # make the Linux program's frames with the scenario driver.
  file(GLOB WEB_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*_test.cpp)
  foreach(source ${WEB_TEST_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_dependencies(${name} corvane_scenario)
  endforeach()
endif()
