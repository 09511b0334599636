// op_times: the viewer's frame and its 24-bit colour commands, timed by the
// program itself in batches, for builds without Google Benchmark.
// bench/web_times.mjs runs it natively and as WebAssembly in headless
// Chromium at the same time and asks the two for batches in turns, so that
// both meet the same load on the machine. The viewer's real objects on the
// headless host: whole frames (clear, drawFrame, flip) at zoom 1 and 16 with
// the sample picture, and each colour command on it. Reads intro.bmp from
// the working directory.
//
//   op_times --list    the measures' names, one a line, in index order
//   op_times           reads measure indexes on stdin, one a line, and
//                      answers each with one batch's nanoseconds per run
//
// As WebAssembly, main sets the viewer up and returns, and the page calls
// opTimesBatch(index) itself.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "host/headless/headless_host.h"
#include "viewer/viewer_state.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define OP_TIMES_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define OP_TIMES_EXPORT
#endif

namespace {

// Short, so that many pairs fit in a run; the clock's grain (100 µs in a
// page) stays below 1 %.
constexpr auto kBatch = std::chrono::milliseconds(10);

void frameAt(float atZoom) {
  zoom = atZoom;
  viewerScreen.clearBackBuffer();
  drawFrame();
  viewerScreen.flip();
}

struct Measure {
  const char *name;
  bool recolours;  // starts from the file's picture
  void (*run)();
};

const Measure kMeasures[] = {
    {"frame_zoom_100", false, [] { frameAt(1.0f); }},
    {"frame_zoom_1600", false, [] { frameAt(16.0f); }},
    {"grayscale", true, [] { viewerGraphic.grayscale(); }},
    {"invert", true, [] { viewerGraphic.invert(); }},
    {"brighten", true, [] { viewerGraphic.brighten(0.1f); }},
    {"darken", true, [] { viewerGraphic.darken(0.1f); }},
    {"add_red", true, [] { viewerGraphic.addColor(0.1f, 0, 0); }},
    {"minus_blue", true, [] { viewerGraphic.addColor(0, 0, -0.1f); }},
};
constexpr int kMeasureCount = sizeof(kMeasures) / sizeof(kMeasures[0]);
bool viewerUp = false;

}  // namespace

// One batch of a measure: the picture reloaded where it is recoloured, three
// runs untimed, then runs for about kBatch. Nanoseconds per run, or -1 for
// no such measure or no viewer.
extern "C" OP_TIMES_EXPORT double opTimesBatch(int index) {
  using Clock = std::chrono::steady_clock;
  if (!viewerUp || index < 0 || index >= kMeasureCount) return -1;
  const Measure &measure = kMeasures[index];
  if (measure.recolours) viewerGraphic.restore();
  for (int i = 0; i < 3; ++i) measure.run();
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  long count = 0;
  while (now - start < kBatch || count < 5) {
    measure.run();
    ++count;
    now = Clock::now();
  }
  return std::chrono::duration<double, std::nano>(now - start).count() / count;
}

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
    for (const Measure &measure : kMeasures) std::printf("%s\n", measure.name);
    return 0;
  }
  layer::headless::keepFrames(1);
  if (!viewerScreen.create("Corvane", 640, 480, 2, viewerWindowProc, GetModuleHandleA(nullptr), nullptr, nullptr) ||
      !viewerScreen.loadGraphic(viewerGraphic, "intro.bmp")) {
    std::fprintf(stderr, "op_times: the viewer did not come up with intro.bmp\n");
    return 1;
  }
  clipRect = {21, 16, 619, 464};
  viewerUp = true;
#ifndef __EMSCRIPTEN__
  for (std::string line; std::getline(std::cin, line);) {
    std::printf("%.0f\n", opTimesBatch(std::atoi(line.c_str())));
    std::fflush(stdout);
  }
#endif
  return 0;
}
