// The SDL2 host's figures of its presents (CORVANE_SDL_STATS=1): first
// frame, frame rate, CPU while drawing, skipped presents and key latency.
#include <algorithm>
#include <cstdio>

#include "sdl_host.h"
#include "sdl_process_clock.h"

namespace layer::sdl {

// Accumulates drawing time, CPU time and frame counts only over gaps shorter than 0.25 s, and
// turns a pending key into a latency counted in stats_.frames; present() increments that count
// before calling this.
void SdlHost::noteFrame(bool changed) {
  Stats &s = stats_;
  const double now = secondsNow();
  const double cpu = processCpuSeconds();
  if (s.firstPresentSeconds < 0) {
    // The first frame has no earlier frame to measure from, so it records only how long after
    // process start it appeared.
    s.firstPresentSeconds = secondsSinceProcessStart();
  } else if (now - s.lastFrameAt < 0.25) {
    // Frames drawn back to back; longer gaps are time spent inactive.
    s.drawingSeconds += now - s.lastFrameAt;
    s.drawingCpuSeconds += cpu - s.lastFrameCpu;
    ++s.drawingFrames;
  }
  s.lastFrameAt = now;
  s.lastFrameCpu = cpu;
  if (s.pendingKeyFrame < 0) return;
  if (changed) {
    // For example, a key pending at frame 38 and a changed frame at count 40 records a latency of
    // 2.
    s.keyLatencies.push_back(s.frames - s.pendingKeyFrame);
    s.pendingKeyFrame = -1;
  } else if (s.frames - s.pendingKeyFrame > 120) {
    s.pendingKeyFrame = -1;  // a key that changed nothing
  }
}

void SdlHost::printStats() const {
  const Stats &s = stats_;
  // Without any back-to-back frames the rate and CPU share print as 0 rather than dividing by
  // zero.
  const bool drawing = s.drawingSeconds > 0;
  std::fprintf(stderr, "corvane-sdl: first frame %.0f ms after start; %ld frames, %.1f per second while drawing (%s)",
               s.firstPresentSeconds * 1000.0, s.frames,
               drawing ? static_cast<double>(s.drawingFrames) / s.drawingSeconds : 0.0,
               pacer_.vsyncTrusted() ? "the renderer waits for vsync" : "paced by the host");
  std::fprintf(stderr, "; renderer %s", s.renderer.c_str());
  std::fprintf(stderr, "; CPU %.1f %% of a core while drawing",
               drawing ? 100.0 * s.drawingCpuSeconds / s.drawingSeconds : 0.0);
  std::fprintf(stderr, "; %ld presents skipped (frame unchanged)", s.skipped);
  std::fprintf(stderr, "; presents take %.1f ms", pacer_.averagePresent() * 1000.0);
  // min_element and max_element are dereferenced, so this part is printed only when at least one
  // key was measured.
  if (!s.keyLatencies.empty()) {
    long sum = 0;
    for (long l : s.keyLatencies) sum += l;
    std::fprintf(stderr, "; key to changed frame: %ld..%ld frames, mean %.2f over %zu keys",
                 *std::min_element(s.keyLatencies.begin(), s.keyLatencies.end()),
                 *std::max_element(s.keyLatencies.begin(), s.keyLatencies.end()),
                 static_cast<double>(sum) / static_cast<double>(s.keyLatencies.size()), s.keyLatencies.size());
  }
  std::fprintf(stderr, "\n");
}

}  // namespace layer::sdl
