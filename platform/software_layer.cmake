# The layer in software, for Linux (and every system but Windows): the
# platform's headers, every module, the plain layer and its test build, the
# headless, SDL and web hosts. Included by platform/CMakeLists.txt.

# The platform's headers, for the system's code and the layer.
add_library(corvane_platform_headers INTERFACE)
target_include_directories(corvane_platform_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)

# The interface between the layer and what presents it: host/include/host/host.h.
add_library(corvane_host_interface INTERFACE)
target_include_directories(corvane_host_interface INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/host/include)

# Each module shows the others one face, <module>/include/<module>/, and keeps
# the rest of its folder to itself: its sources include their own headers by
# plain name, and no target has platform/ itself on its include path, so a
# reach into another module's insides does not compile. LAYER_FACES collects
# the faces for the test build, which compiles every module at once.
set(LAYER_FACES ${CMAKE_CURRENT_SOURCE_DIR}/core/include ${CMAKE_CURRENT_SOURCE_DIR}/host/include)

# What the modules share: pixel layouts, the processor's features, the reset
# registry, the thread's wake count.
file(GLOB CORE_SOURCES CONFIGURE_DEPENDS core/*.cpp)
add_library(corvane_core STATIC ${CORE_SOURCES})
target_include_directories(corvane_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/core/include)
target_link_libraries(corvane_core PUBLIC corvane_platform_headers PRIVATE corvane_colorwalk)
target_link_libraries(corvane_host_interface INTERFACE corvane_core)

# GDI's fonts: fontconfig and FreeType on Linux; in the web page, faces
# from a glyph table that make_glyph_table renders on the build machine with
# that same code (gdi/font_table.h).
if(CORVANE_WEB)
  set(LAYER_LEFT_OUT "/gdi/font_(face|match_cache)[.]cpp$")
else()
  set(LAYER_LEFT_OUT "/gdi/font_(face_)?table[.]cpp$")
endif()

# The sources of a module: platform/<module>/*.cpp, less those of the other build.
function(corvane_module_sources module out)
  file(GLOB sources CONFIGURE_DEPENDS ${module}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "${LAYER_LEFT_OUT}")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# corvane_layer_module(<module> <what it uses> ...): platform/<module>/*.cpp,
# using other modules (or host_interface) through their faces.
set(LAYER_MODULES)
function(corvane_layer_module module)
  corvane_module_sources(${module} sources)
  add_library(corvane_${module} STATIC ${sources})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/include)
    target_include_directories(corvane_${module} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${module}/include)
    set(LAYER_FACES ${LAYER_FACES} ${CMAKE_CURRENT_SOURCE_DIR}/${module}/include PARENT_SCOPE)
  endif()
  target_link_libraries(corvane_${module} PUBLIC corvane_core)
  foreach(used ${ARGN})
    target_link_libraries(corvane_${module} PUBLIC corvane_${used})
  endforeach()
  set(LAYER_MODULES ${LAYER_MODULES} ${module} PARENT_SCOPE)
endfunction()

corvane_layer_module(kernel)
corvane_layer_module(winsock)
corvane_layer_module(gdi kernel)
# The faces of the glyph table: those the system's code asks CreateFontA
# for, TextWriter's Arial with a 13-pixel cell (its underlined twin is the
# same face).
set(CORVANE_TABLE_FONTS "Arial:13:0:400:0" CACHE STRING "Faces of the glyph table, NAME:HEIGHT:WIDTH:WEIGHT:ITALIC")
if(CORVANE_WEB)
  set(CORVANE_GLYPH_TABLE_MAKER "" CACHE FILEPATH "make_glyph_table built for the build machine")
  if(NOT CORVANE_GLYPH_TABLE_MAKER)
    message(FATAL_ERROR "The web build needs -DCORVANE_GLYPH_TABLE_MAKER=<native make_glyph_table>; "
                        "tools/web-build.sh builds one")
  endif()
  set(GLYPH_TABLE ${CMAKE_CURRENT_BINARY_DIR}/glyph_table.cpp)
  add_custom_command(OUTPUT ${GLYPH_TABLE}
    COMMAND ${CORVANE_GLYPH_TABLE_MAKER} ${GLYPH_TABLE} ${CORVANE_TABLE_FONTS}
    DEPENDS ${CORVANE_GLYPH_TABLE_MAKER} COMMENT "Rendering the glyph table" VERBATIM)
  # The generated table includes gdi's own font_table.h.
  target_sources(corvane_gdi PRIVATE ${GLYPH_TABLE})
  target_include_directories(corvane_gdi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gdi)
else()
  target_link_libraries(corvane_gdi PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
  # GDI's own tool: it renders through GDI's font code, inside the wall.
  add_executable(make_glyph_table gdi/tools/make_glyph_table.cpp)
  target_include_directories(make_glyph_table PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gdi)
  target_link_libraries(make_glyph_table PRIVATE corvane_gdi)
endif()
corvane_layer_module(user kernel gdi host_interface)
corvane_layer_module(ddraw kernel gdi user host_interface)
corvane_layer_module(dsound kernel user host_interface)
corvane_layer_module(dinput kernel user host_interface)

# The plain layer, for the program people run.
add_library(corvane_layer INTERFACE)
foreach(module ${LAYER_MODULES})
  target_link_libraries(corvane_layer INTERFACE corvane_${module})
endforeach()

# The test build: the same sources with the call record around every entry
# point, and the test API (testing/include/layer_test.h).
set(TESTING_SOURCES)
foreach(module ${LAYER_MODULES})
  corvane_module_sources(${module} sources)
  list(APPEND TESTING_SOURCES ${sources})
endforeach()
if(CORVANE_WEB)
  list(APPEND TESTING_SOURCES ${GLYPH_TABLE})
endif()
file(GLOB TEST_API_SOURCES CONFIGURE_DEPENDS testing/*.cpp)
add_library(corvane_layer_testing STATIC ${TESTING_SOURCES} ${TEST_API_SOURCES})
target_compile_definitions(corvane_layer_testing PRIVATE CORVANE_LAYER_TESTING)
target_include_directories(corvane_layer_testing PUBLIC ${LAYER_FACES} ${CMAKE_CURRENT_SOURCE_DIR}/testing/include)
target_link_libraries(corvane_layer_testing PUBLIC corvane_core)
if(CORVANE_WEB)
  target_include_directories(corvane_layer_testing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gdi)
else()
  target_link_libraries(corvane_layer_testing PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
endif()

# Hosts are object libraries: a program takes all of its host, which
# supplies layer::host() to the layer whatever the order of the link.
file(GLOB HEADLESS_SOURCES CONFIGURE_DEPENDS host/headless/*.cpp)
add_library(corvane_host_headless OBJECT ${HEADLESS_SOURCES})
target_link_libraries(corvane_host_headless PUBLIC corvane_host_interface)

# main() for Linux builds of a program: calls its WinMain.
add_library(corvane_entry OBJECT entry/main.cpp)
target_link_libraries(corvane_entry PUBLIC corvane_core)

if(CORVANE_WEB)
  add_subdirectory(host/web)
endif()

if(CORVANE_SDL_HOST)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  # Xlib for the window that shows the first frame before SDL's video starts.
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  file(GLOB SDL_HOST_SOURCES CONFIGURE_DEPENDS host/sdl/*.cpp)
  if(SDL_HOST_SOURCES)
    add_library(corvane_host_sdl OBJECT ${SDL_HOST_SOURCES})
    # SDL's headers only: the host opens SDL's library at its first call
    # (host/sdl/sdl_library.cpp), so that it does not slow the start.
    target_include_directories(corvane_host_sdl PUBLIC ${SDL2_INCLUDE_DIRS})
    target_compile_options(corvane_host_sdl PUBLIC ${SDL2_CFLAGS_OTHER})
    target_link_libraries(corvane_host_sdl PUBLIC corvane_host_interface corvane_gdi PkgConfig::X11 ${CMAKE_DL_LIBS})
  endif()
endif()
