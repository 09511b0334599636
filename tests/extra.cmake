# The SDL host's tests. The unit tests of its pure functions, sdl_host_test
# (the host on SDL's invisible drivers) and sdl_present_failure_test (SDL's
# upload and render failing on demand) and sdl_early_window_test (the early
# X window handed over to SDL under Xvfb) link its pieces beside the headless
# host, which stays the linked layer::host(); sdl_window_test starts the real
# program under Xvfb, and its test build where it injects faults.
if(TARGET corvane_host_sdl)
  pkg_check_modules(SDL2_FOR_TESTS REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(X11_FOR_TESTS REQUIRED IMPORTED_TARGET x11)
  file(GLOB SDL_HOST_PIECES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/host/sdl/*.cpp)
  list(FILTER SDL_HOST_PIECES EXCLUDE REGEX "sdl_(instance|library)\\.cpp$")  # the tests link SDL itself
  add_library(corvane_sdl_host_pieces STATIC ${SDL_HOST_PIECES})
  target_link_libraries(corvane_sdl_host_pieces PUBLIC corvane_host_interface corvane_layer_testing
    PkgConfig::SDL2_FOR_TESTS PkgConfig::X11_FOR_TESTS ${CMAKE_DL_LIBS})
  file(GLOB SDL_PIECE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/sdl_*_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sdl_host_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sdl_present_failure_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sdl_early_window_test.cpp)
  foreach(source ${SDL_PIECE_TESTS})
    get_filename_component(name ${source} NAME_WE)
    target_link_libraries(${name} PRIVATE corvane_sdl_host_pieces)
  endforeach()
endif()
if(TARGET sdl_window_test AND TARGET corvane)
  target_compile_definitions(sdl_window_test PRIVATE CORVANE_VIEWER="$<TARGET_FILE:corvane>"
                                                     CORVANE_VIEWER_TESTING="$<TARGET_FILE:corvane_testing>")
  add_dependencies(sdl_window_test corvane corvane_testing)
  pkg_check_modules(X11_FOR_WINDOW_TESTS REQUIRED IMPORTED_TARGET x11)  # a window manager's close, sent
  target_link_libraries(sdl_window_test PRIVATE PkgConfig::X11_FOR_WINDOW_TESTS)
endif()

# The Debian package, made, inspected and its program run unpacked (not in
# sanitizer trees: a package is made of the Release program).
if(TARGET sdl_window_test AND TARGET corvane AND NOT CORVANE_SANITIZE AND NOT CORVANE_FUZZ)
  add_test(NAME package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package/package_test.sh ${CMAKE_BINARY_DIR}
                                $<TARGET_FILE:sdl_window_test>)
  set_tests_properties(package PROPERTIES LABELS package TIMEOUT 600)
endif()
