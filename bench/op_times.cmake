# op_times (op_times.cpp): natively in the benchmark tree, and as
# WebAssembly in the web tree (with the sample picture embedded), where
# bench/web_times.mjs runs it in headless Chromium.
add_executable(op_times ${CMAKE_CURRENT_LIST_DIR}/op_times.cpp)
target_link_libraries(op_times PRIVATE corvane_viewer_objects)
target_include_directories(op_times PRIVATE ${CMAKE_SOURCE_DIR}/platform)
corvane_link_layer(op_times headless plain)
if(CORVANE_WEB)
  # main returns with the viewer set up and the runtime kept alive; the
  # page then asks for batches through opTimesBatch. ASYNCIFY as in the
  # page, whose calls through pointers and virtual functions it instruments:
  # the frame measured is the page's.
  target_link_options(op_times PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sASYNCIFY=1
                      "-sEXPORTED_FUNCTIONS=[_main,_opTimesBatch]"
                      --embed-file ${CMAKE_SOURCE_DIR}/assets/intro.bmp@intro.bmp)
  set_target_properties(op_times PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-web)
  # Its page: the program's lines go to the console, and its readiness is noted.
  file(WRITE ${CMAKE_BINARY_DIR}/bench-web/op_times.html [=[<!doctype html>
<meta charset="utf-8"><title>op_times</title><link rel="icon" href="data:,">
<script>
  var Module = {
    print: (text) => console.log(text), printErr: (text) => console.log(text),
    postRun: [() => { window.opTimesReady = true; }],
    onAbort: (what) => { window.opTimesFailed = String(what); },
  };
</script>
<script src="op_times.js"></script>
]=])
endif()
