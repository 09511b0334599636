# The one harness that drives the whole viewer: the viewer player (steps
# played from the headless host's hooks, the checks of every frame, the
# changes to intro.bmp), the script language, and corvane_scenario, which
# plays a script to the real viewer in a process of its own. The end-to-end
# tests, fault injection and bad input start the driver, one process per
# run, so that the viewer's static objects live for a whole process as they
# do in the program; the soak and the viewer fuzz harness link the player.
if(TARGET corvane_viewer_objects)
  file(GLOB VIEWER_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scenario/*.cpp)
  list(FILTER VIEWER_PLAYER_SOURCES EXCLUDE REGEX "scenario_driver\\.cpp$")
  add_library(corvane_viewer_player STATIC ${VIEWER_PLAYER_SOURCES})
  # Like the tests, the player looks inside the layer (platform/ itself).
  target_include_directories(corvane_viewer_player PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform
                                                         ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(corvane_viewer_player PUBLIC corvane_bmp_samples corvane_screen corvane_graphics
                                                     corvane_platform corvane_layer_testing)

  # corvane_link_viewer_player(<program>): the program plays the real viewer,
  # on the headless host and the layer's test build.
  function(corvane_link_viewer_player program)
    target_link_libraries(${program} PRIVATE corvane_viewer_player corvane_viewer_objects)
    corvane_link_layer(${program} headless testing)
  endfunction()

  add_executable(corvane_scenario ${CMAKE_CURRENT_SOURCE_DIR}/scenario/scenario_driver.cpp)
  corvane_link_viewer_player(corvane_scenario)
endif()
