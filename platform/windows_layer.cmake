# The layer on Windows: USER, GDI, DirectSound, DirectInput and Winsock are
# Windows' own (the SDK's headers and import libraries); the layer brings its
# DirectDraw, because Windows offers no 24-bit display modes since Windows 8,
# and the Windows host (host/win32/) stands in for the GDI and USER faces
# that DirectDraw uses. Included by platform/CMakeLists.txt for Windows.

# Windows' own modules, as the system's code and the layer's DirectDraw link them.
add_library(corvane_platform_headers INTERFACE)
target_compile_definitions(corvane_platform_headers INTERFACE DIRECTINPUT_VERSION=0x0700)
target_link_libraries(corvane_platform_headers INTERFACE dsound dinput dxguid wsock32 winmm gdi32 user32)

add_library(corvane_host_interface INTERFACE)
target_include_directories(corvane_host_interface INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/host/include)

# The part of core that DirectDraw needs.
add_library(corvane_core STATIC core/format.cpp core/pixels.cpp core/processor_features.cpp core/red_blue_swap.cpp
  core/reset.cpp core/shown_frame.cpp)
target_include_directories(corvane_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/core/include)
target_link_libraries(corvane_core PUBLIC corvane_platform_headers PRIVATE corvane_colorwalk)
target_link_libraries(corvane_host_interface INTERFACE corvane_core)

# The faces of GDI and USER that DirectDraw uses; the Windows host implements them.
foreach(module gdi user)
  add_library(corvane_${module} INTERFACE)
  target_include_directories(corvane_${module} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/${module}/include)
  target_link_libraries(corvane_${module} INTERFACE corvane_core)
endforeach()

# The Windows host: an object library, so that the program takes all of it.
file(GLOB WIN32_HOST_SOURCES CONFIGURE_DEPENDS host/win32/*.cpp)
add_library(corvane_host_win32 OBJECT ${WIN32_HOST_SOURCES})
target_link_libraries(corvane_host_win32 PUBLIC corvane_host_interface corvane_gdi corvane_user)

# DirectDraw, plain and in the test build that honours injected faults
# (CORVANE_FAULTS), for the tests of the set-up failure boxes.
file(GLOB DDRAW_SOURCES CONFIGURE_DEPENDS ddraw/*.cpp)
add_library(corvane_ddraw STATIC ${DDRAW_SOURCES})
target_include_directories(corvane_ddraw PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/ddraw/include)
target_link_libraries(corvane_ddraw PUBLIC corvane_core corvane_gdi corvane_user corvane_host_interface)

add_library(corvane_layer INTERFACE)
target_link_libraries(corvane_layer INTERFACE corvane_ddraw corvane_core)

file(GLOB WIN32_TESTING_SOURCES CONFIGURE_DEPENDS host/win32/testing/*.cpp)
add_library(corvane_layer_testing STATIC ${DDRAW_SOURCES} testing/call_record.cpp ${WIN32_TESTING_SOURCES})
target_compile_definitions(corvane_layer_testing PRIVATE CORVANE_LAYER_TESTING)
target_include_directories(corvane_layer_testing PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/ddraw/include
  ${CMAKE_CURRENT_SOURCE_DIR}/testing/include)
target_link_libraries(corvane_layer_testing PUBLIC corvane_core corvane_gdi corvane_user corvane_host_interface)
