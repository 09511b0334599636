# Robustness checks: fuzz harnesses (libFuzzer in a CORVANE_FUZZ tree, plain
# replays of their regression inputs and seeds elsewhere), the soak, fault
# injection at every platform call, bad input, and a run under valgrind.
set(ROBUSTNESS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/robustness)
set(FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
set(FUZZ_SEEDS_DIR ${CMAKE_BINARY_DIR}/fuzz-seeds)
set(FUZZ_HARNESSES bmp_decode bmp_blit viewer)
# The shared BMP suite where it lies, when it is there.
set(BMPSUITE_SEED_DIRS)
foreach(kind g q b)
  if(IS_DIRECTORY ${BMPSUITE_DIR}/${kind})
    list(APPEND BMPSUITE_SEED_DIRS ${BMPSUITE_DIR}/${kind})
  endif()
endforeach()

# What the fuzz harnesses share (fuzz_check.h), with the tests' support.
add_library(corvane_fuzz_support INTERFACE)
target_include_directories(corvane_fuzz_support INTERFACE ${FUZZ_DIR})
target_link_libraries(corvane_fuzz_support INTERFACE corvane_test_support)

add_executable(fuzz_seeds ${FUZZ_DIR}/fuzz_seeds.cpp)
target_link_libraries(fuzz_seeds PRIVATE corvane_bmp_samples)
add_test(NAME fuzz_seeds COMMAND fuzz_seeds ${FUZZ_SEEDS_DIR} ${BMPSUITE_SEED_DIRS})
set_tests_properties(fuzz_seeds PROPERTIES FIXTURES_SETUP fuzz_seeds LABELS "fuzz;robustness" TIMEOUT 120)

foreach(harness ${FUZZ_HARNESSES})
  if(harness STREQUAL "viewer" AND NOT TARGET corvane_viewer_player)
    continue()
  endif()
  set(corpora ${FUZZ_SEEDS_DIR}/${harness})
  if(EXISTS ${FUZZ_DIR}/regressions/${harness})
    list(PREPEND corpora ${FUZZ_DIR}/regressions/${harness})
  endif()
  if(harness STREQUAL "bmp_decode")
    list(APPEND corpora ${BMPSUITE_SEED_DIRS})
  endif()
  if(CORVANE_FUZZ)
    # libFuzzer: a short run over the corpus in the test command, longer
    # ones with tools/fuzz.sh.
    set(program ${harness}_fuzz)
    add_executable(${program} ${FUZZ_DIR}/${harness}_fuzz.cpp)
    target_link_options(${program} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${harness}
             COMMAND ${FUZZ_DIR}/run_fuzzer.sh $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR}/fuzz-corpus/${harness}
                     runs ${FUZZ_DIR}/bmp.dict ${corpora})
    set_tests_properties(fuzz_${harness} PROPERTIES FIXTURES_REQUIRED fuzz_seeds LABELS "fuzz;robustness"
                                                    TIMEOUT 900)
    list(APPEND FUZZ_TARGETS ${program})
  else()
    # Without libFuzzer: every regression input and seed, once.
    set(program ${harness}_replay)
    add_executable(${program} ${FUZZ_DIR}/${harness}_fuzz.cpp ${FUZZ_DIR}/replay_main.cpp)
    add_test(NAME fuzz_replay_${harness} COMMAND ${program} ${corpora})
    set_tests_properties(fuzz_replay_${harness} PROPERTIES FIXTURES_REQUIRED fuzz_seeds LABELS "fuzz;robustness"
                                                           TIMEOUT 900)
  endif()
  target_link_libraries(${program} PRIVATE corvane_fuzz_support)
  if(harness STREQUAL "viewer")
    corvane_link_viewer_player(${program})
  else()
    target_link_libraries(${program} PRIVATE corvane_graphics corvane_screen)
    corvane_link_layer(${program} headless testing)
  endif()
endforeach()
if(CORVANE_FUZZ)
  add_custom_target(corvane_fuzzers DEPENDS ${FUZZ_TARGETS} fuzz_seeds)
endif()

file(GLOB ROBUSTNESS_TESTS CONFIGURE_DEPENDS ${ROBUSTNESS_DIR}/*_test.cpp)
foreach(source ${ROBUSTNESS_TESTS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE corvane_test_support GTest::gtest_main)
  if(name STREQUAL "soak_test" AND TARGET corvane_viewer_player)
    corvane_link_viewer_player(${name})
  else()
    corvane_link_layer(${name} headless testing)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS robustness TIMEOUT 900)
endforeach()

# The viewer end to end under valgrind's memcheck: no errors, no definite
# leaks. Sanitizer builds cannot run under valgrind.
find_program(VALGRIND valgrind)
if(VALGRIND AND NOT CORVANE_SANITIZE AND NOT CORVANE_FUZZ AND TARGET corvane_scenario)
  add_test(NAME viewer_valgrind
           COMMAND ${ROBUSTNESS_DIR}/valgrind_run.sh ${VALGRIND} $<TARGET_FILE:corvane_scenario>
                   ${CMAKE_SOURCE_DIR}/assets/intro.bmp ${CMAKE_BINARY_DIR}/valgrind-run ${ROBUSTNESS_DIR}/valgrind.supp)
  set_tests_properties(viewer_valgrind PROPERTIES LABELS robustness TIMEOUT 900)
  # The colour loops built for gcc alone (AVX2) never run in the sanitizer
  # tree, which clang builds: memcheck watches them here, every layout, both
  # loop kinds.
  foreach(program color_surface_test color_walk_test)
    if(TARGET ${program})
      add_test(NAME ${program}_valgrind
               COMMAND ${VALGRIND} --tool=memcheck --error-exitcode=99 -q $<TARGET_FILE:${program}>)
      set_tests_properties(${program}_valgrind PROPERTIES LABELS robustness TIMEOUT 900)
    endif()
  endforeach()
endif()
