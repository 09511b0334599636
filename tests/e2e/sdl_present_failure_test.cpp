// A frame counts as shown only once SDL took it and drew it. Here SDL's
// texture update and its render copy fail on demand (this program puts its
// own SDL_UpdateTexture and SDL_RenderCopy in front of SDL's), and the frame
// that failed must be uploaded again at the next flip, changed or not.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/sdl/sdl_host.h"

namespace {

bool failUpdates = false, failRenders = false;
int updates = 0;

template <class Function>
Function sdlsOwn(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_UpdateTexture(SDL_Texture *texture, const SDL_Rect *rect, const void *pixels, int pitch) {
  ++updates;
  if (failUpdates) return SDL_SetError("the test refuses the update");
  static auto real = sdlsOwn<int (*)(SDL_Texture *, const SDL_Rect *, const void *, int)>("SDL_UpdateTexture");
  return real(texture, rect, pixels, pitch);
}

extern "C" int SDL_RenderCopy(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_Rect *source,
                              const SDL_Rect *target) {
  if (failRenders) return SDL_SetError("the test refuses the copy");
  static auto real =
      sdlsOwn<int (*)(SDL_Renderer *, SDL_Texture *, const SDL_Rect *, const SDL_Rect *)>("SDL_RenderCopy");
  return real(renderer, texture, source, target);
}

namespace {

using layer::PixelBuffer;

// A 640x480 24-bit frame of one colour.
struct Frame {
  std::vector<uint8_t> bytes;
  PixelBuffer buffer;
  explicit Frame(uint8_t value) : bytes(640 * 480 * 3, value) {
    buffer = PixelBuffer{bytes.data(), 640, 480, 640 * 3, layer::layout24(), nullptr};
  }
};

TEST(SdlPresentFailure, AFrameSdlDidNotTakeOrDrawIsPresentedAgainAtTheNextFlip) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("CORVANE_ALLOW_OFFSCREEN", "1", 1);
  layer::sdl::SdlHost host;
  std::string why;
  ASSERT_TRUE(host.createWindow(1, "Corvane", 640, 480, &why)) << why;
  host.showWindow(1);
  auto shownValue = [&] {
    std::vector<uint32_t> out;
    int width = 0, height = 0;
    EXPECT_TRUE(host.readOutput(1, &out, &width, &height));
    return out.empty() ? 0xDEADu : out[out.size() / 2] & 0xFF;
  };
  const Frame dark(0x20), light(0xC0);

  host.present(1, dark.buffer);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(shownValue(), 0x20u);

  // A flip whose frame fails to go up, then the same frame again: uploaded
  // once more, not skipped as already shown.
  auto failThenRetry = [&](bool &fail, const Frame &frame, int updatesBefore) {
    fail = true;
    host.present(1, frame.buffer);
    fail = false;
    EXPECT_EQ(updates, updatesBefore + 1);
    host.present(1, frame.buffer);
    EXPECT_EQ(updates, updatesBefore + 2);
  };

  // The update fails: the light frame is not on the screen.
  failThenRetry(failUpdates, light, 1);
  EXPECT_EQ(host.stats().skipped, 0);
  EXPECT_EQ(shownValue(), 0xC0u);
  host.present(1, light.buffer);
  EXPECT_EQ(host.stats().skipped, 1) << "once shown, an equal frame is skipped again";

  // The update works but drawing fails: the dark frame goes up again too.
  failThenRetry(failRenders, dark, 3);
  EXPECT_EQ(host.stats().skipped, 1);
  EXPECT_EQ(shownValue(), 0x20u);

  // After a failed update the window holds no frame: a frame equal to the
  // one shown before the failure is uploaded again as well.
  failUpdates = true;
  host.present(1, light.buffer);
  failUpdates = false;
  host.present(1, dark.buffer);
  EXPECT_EQ(updates, 7);
  EXPECT_EQ(shownValue(), 0x20u);
  EXPECT_EQ(host.stats().frames, 8);
  EXPECT_EQ(host.stats().skipped, 1);
  host.shutdown();
}

}  // namespace
