// op_times: the viewer's frame and its 24-bit colour commands, timed by the
// program itself, for builds without Google Benchmark: bench/web_bench.sh
// runs it natively and as WebAssembly in headless Chromium, in the same run,
// and sets the two against each other. The viewer's real objects on the
// headless host: whole frames (clear, drawFrame, flip) at zoom 1 and 16 with
// the sample picture, and each colour command on it, beside a memcpy of the
// picture's 921,600 bytes. Reads intro.bmp from the working directory.
//
// Prints one line per measure: its name and the median nanoseconds of one.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "host/headless/headless_host.h"
#include "viewer/viewer_state.h"

namespace {

constexpr size_t kPictureBytes = 640 * 480 * 3;
constexpr auto kBatch = std::chrono::milliseconds(40);
constexpr int kBatches = 9;

// The median over batches of one operation's time, each batch repeating it
// for about 40 ms.
double medianNanoseconds(const std::function<void()> &operation) {
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 3; ++i) operation();
  std::vector<double> perOperation;
  for (int batch = 0; batch < kBatches; ++batch) {
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    long count = 0;
    while (now - start < kBatch || count < 5) {
      operation();
      ++count;
      now = Clock::now();
    }
    perOperation.push_back(std::chrono::duration<double, std::nano>(now - start).count() / count);
  }
  std::sort(perOperation.begin(), perOperation.end());
  return perOperation[perOperation.size() / 2];
}

void report(const char *name, const std::function<void()> &operation) {
  std::printf("%s %.0f\n", name, medianNanoseconds(operation));
  std::fflush(stdout);
}

void frameAt(float atZoom) {
  zoom = atZoom;
  viewerScreen.clearBackBuffer();
  drawFrame();
  viewerScreen.flip();
}

}  // namespace

int main() {
  layer::headless::keepFrames(1);
  if (!viewerScreen.create("Corvane", 640, 480, 2, viewerWindowProc, GetModuleHandleA(nullptr), nullptr, nullptr) ||
      !viewerScreen.loadGraphic(viewerGraphic, "intro.bmp")) {
    std::fprintf(stderr, "op_times: the viewer did not come up with intro.bmp\n");
    return 1;
  }
  clipRect = {21, 16, 619, 464};

  std::vector<unsigned char> from(kPictureBytes, 7), to(kPictureBytes);
  volatile unsigned char sink = 0;
  report("memcpy", [&] {
    std::memcpy(to.data(), from.data(), kPictureBytes);
    sink = sink + to[kPictureBytes / 2];
  });
  report("frame_zoom_100", [] { frameAt(1.0f); });
  report("frame_zoom_1600", [] { frameAt(16.0f); });
  report("grayscale", [] { viewerGraphic.grayscale(); });
  viewerGraphic.restore();
  report("invert", [] { viewerGraphic.invert(); });
  report("brighten", [] { viewerGraphic.brighten(0.1f); });
  viewerGraphic.restore();
  report("darken", [] { viewerGraphic.darken(0.1f); });
  viewerGraphic.restore();
  report("add_red", [] { viewerGraphic.addColor(0.1f, 0, 0); });
  viewerGraphic.restore();
  report("minus_blue", [] { viewerGraphic.addColor(0, 0, -0.1f); });
  return 0;
}
