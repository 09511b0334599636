# The arm64 build, checked from this x86-64 machine, all under the label
# arm64 (so that no other label brings in the cross-build):
#  - arm64_build: tools/arm64-build.sh makes the arm64 program, its Debian
#    package and the unit tests in build/arm64;
#  - arm64_unit_tests: ctest runs those unit tests there, under qemu-aarch64;
#  - arm64_window_test: the arm64 program under qemu in a real window on
#    Xvfb shows the same screens as this tree's program;
#  - arm64_package: the package made, inspected and checked by lintian as the
#    amd64 one is, and its program run unpacked by arm64_window_test.
# Only in a plain native tree on x86-64 with the SDL program, and where the
# cross compiler and qemu are installed.
find_program(AARCH64_CXX aarch64-linux-gnu-g++)
find_program(QEMU_AARCH64 qemu-aarch64)
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64" OR NOT AARCH64_CXX OR NOT QEMU_AARCH64 OR NOT TARGET corvane OR NOT TARGET corvane_scenario
   OR CORVANE_SANITIZE OR CORVANE_FUZZ)
  return()
endif()
set(ARM64_DIR ${CMAKE_BINARY_DIR}/arm64)

add_test(NAME arm64_build COMMAND ${CMAKE_SOURCE_DIR}/tools/arm64-build.sh --tests ${ARM64_DIR})
# Its build runs a compiler on every core: counted as two of this run's slots,
# the most ctest gives here.
set_tests_properties(arm64_build PROPERTIES LABELS arm64 TIMEOUT 1800 PROCESSORS 2 FIXTURES_SETUP arm64_program)

# Two at a time, counted as two of this run's slots.
add_test(NAME arm64_unit_tests COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${ARM64_DIR}/build -L unit --output-on-failure
                                       --timeout 600 -j 2)
set_tests_properties(arm64_unit_tests PROPERTIES LABELS arm64 TIMEOUT 1800 PROCESSORS 2 FIXTURES_REQUIRED arm64_program)

add_executable(arm64_window_test ${CMAKE_CURRENT_SOURCE_DIR}/arm64/arm64_window_test.cpp)
target_link_libraries(arm64_window_test PRIVATE corvane_test_support GTest::gtest_main)
corvane_link_layer(arm64_window_test headless testing)
target_compile_definitions(arm64_window_test PRIVATE CORVANE_VIEWER="$<TARGET_FILE:corvane>"
                                                     CORVANE_ARM64_VIEWER="${ARM64_DIR}/corvane"
                                                     CORVANE_ARM64_EMULATOR="${QEMU_AARCH64}")
add_dependencies(arm64_window_test corvane corvane_scenario make-intro)
gtest_discover_tests(arm64_window_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS arm64 TIMEOUT 600 FIXTURES_REQUIRED arm64_program)

add_test(NAME arm64_package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package/package_test.sh ${ARM64_DIR}/build
                                    $<TARGET_FILE:arm64_window_test> Arm64WindowTest.ShowsTheSameScreensAsThisMachinesProgram)
set_tests_properties(arm64_package PROPERTIES LABELS arm64 TIMEOUT 900 FIXTURES_REQUIRED arm64_program)
