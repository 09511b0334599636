// The window the SDL host makes on the X server before SDL starts, on an X
// server of the test's own: what reaches it before SDL takes it over must
// reach SDL afterwards.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/sdl/x11_early_window.h"
#include "support/x_screen.h"

namespace {

using layer::sdl::EarlyWindow;

class SdlEarlyWindowTest : public xscreen::XScreenTest {
 protected:
  void SetUp() override {
    std::string missing;
    if (!toolsPresent(&missing)) GTEST_SKIP() << missing;
    makeRunFolder("early");
    startScreen(640, 480);
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window_.reset();  // before the server goes
    XScreenTest::TearDown();
  }

  std::unique_ptr<EarlyWindow> window_;
  SDL_Window *sdlWindow_ = nullptr;
};

TEST_F(SdlEarlyWindowTest, AKeyTypedBeforeTheHandOverReachesSdl) {
  window_ = std::make_unique<EarlyWindow>();
  std::string whyNot;
  ASSERT_TRUE(window_->open("Corvane", 640, 480, &whyNot)) << whyNot;
  window_->show();  // no window manager: the window takes the focus itself
  key("b");
  // The program looks for a close before its first frame: that reads the
  // key, which must be kept for SDL.
  EXPECT_FALSE(window_->closeRequested());

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  sdlWindow_ = SDL_CreateWindowFrom(reinterpret_cast<void *>(static_cast<uintptr_t>(window_->handle())));
  ASSERT_NE(sdlWindow_, nullptr) << SDL_GetError();
  ASSERT_TRUE(window_->handOver(sdlWindow_));

  bool keyDown = false;
  for (int i = 0; i < 200 && !keyDown; ++i) {
    SDL_Event event;
    while (!keyDown && SDL_PollEvent(&event))
      keyDown = event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_B;
    if (!keyDown) SDL_Delay(10);
  }
  EXPECT_TRUE(keyDown) << "the key typed before the hand-over did not reach SDL";
}

}  // namespace
