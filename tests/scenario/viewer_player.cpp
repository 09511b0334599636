/*
 * Drives the viewer's WinMain in this process through three host callbacks: onPresent after each
 * presented frame, onIdle when the viewer blocks for input, and onPoll on each poll. Each callback
 * updates its counter and calls advance, which carries out steps through perform until a wait is
 * not yet met. next_, begun_ and waitFor_ carry the current step from one callback to the next. In
 * watched play, once Esc is sent, frames and waits count towards a hang instead. run installs the
 * hooks before WinMain and removes them after, and resetViewer lets WinMain run again.
 */
#include "scenario/viewer_player.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "core/format.h"
#include "graphics/bitmap_loading.h"
#include "host/headless/headless_host.h"
#include "layer_test.h"
#include "viewer/viewer_state.h"

namespace scenario {
namespace {

namespace headless = layer::headless;

constexpr size_t kMaxFramesPerWait = 5000;  // an idle wait that takes longer is a hang

bool tracing() {
  // Read once, on the first call; setting the variable later in the run has no effect.
  static const bool trace = std::getenv("CORVANE_PLAYER_TRACE") != nullptr;
  return trace;
}

}  // namespace

void resetViewer() {
  // The Graphic goes first, so the picture's surface is released before the Screen releases the
  // DirectDraw object; layer::reset runs only once both are gone, and both are rebuilt in place
  // because they are the globals WinMain uses.
  viewerGraphic.~Graphic();  // releases the picture's surface
  viewerScreen.~Screen();    // releases the back buffer, the primary surface and the DirectDraw object
  layer::reset();
  new (&viewerScreen) Screen();
  new (&viewerGraphic) Graphic();
  // The other viewer globals go back to their starting values, so state from one run does not
  // carry into the next.
  zoom = 1.0f;
  menuVisible = false;
  clipRect = ClipRect{0, 0, 0, 0};
  lastBitmapWidth = 0;
  lastBitmapHeight = 0;
}

ViewerPlayer::ViewerPlayer(std::vector<Step> steps, PlayOptions options,
                           std::function<void(const std::string &)> onProblem)
    : steps_(std::move(steps)),
      options_(std::move(options)),
      onProblem_(std::move(onProblem)),
      picture_(options_.originalFile) {}

void ViewerPlayer::problem(const std::string &text) {
  // next_ has already moved past the step being carried out, so it is that step's 1-based number:
  // a check failing in the third of ten steps reads "after step 3 of 10, <its text>, frame F".
  std::string where = text + " (after step " + std::to_string(next_) + " of " + std::to_string(steps_.size()) +
                      (next_ > 0 && next_ <= steps_.size() ? ", " + describe(steps_[next_ - 1]) : std::string()) +
                      ", frame " + std::to_string(frames_) + ")";
  // With a handler the run goes on; without one the process aborts.
  if (onProblem_) {
    onProblem_(where);
    return;
  }
  std::fprintf(stderr, "viewer check failed: %s\n", where.c_str());
  std::abort();
}

void ViewerPlayer::fatal(int exitCode, const std::string &why) {
  // onFatal gets the first chance; if it returns, stderr is flushed by hand because _Exit need not
  // flush streams, and no destructors or atexit handlers run.
  if (onFatal) onFatal(exitCode, why);
  std::fprintf(stderr, "player: %s\n", why.c_str());
  std::fflush(stderr);
  std::_Exit(exitCode);
}

std::string ViewerPlayer::status() const {
  // Complete only when every step has been passed and no wait is under way; with a wait on the
  // last of four steps still pending, it reports "unfinished at step 4".
  if (!begun_ && next_ >= steps_.size()) return "complete";
  return "unfinished at step " + std::to_string(next_ + 1);
}

int ViewerPlayer::run(std::string commandLine) {
  if (options_.placeOriginal) {
    // The original picture is put in place before anything else, so the viewer's first load finds
    // it.
    const std::string why = picture_.become(Step::Original, 0);
    if (!why.empty()) problem(why);
  }
  // Only the last presented frame is read, by dumpFrame and by the watched checks.
  headless::keepFrames(1);
  headless::setPresentHook([this](size_t) { onPresent(); });
  headless::setIdleHook([this] { onIdle(); });
  headless::setPollHook([this] { onPoll(); });
  if (!options_.watch) {
    // beforeStart_ matters only if a Watch step among these switches to watched play: advance then
    // stops and leaves the rest for the viewer's first turn.
    beforeStart_ = true;
    advance(false);
    beforeStart_ = false;
  }
  // commandLine is held as a copy because WinMain takes a writable char pointer.
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
  // The hooks capture this, so they are cleared before the player can go away.
  headless::setPresentHook(nullptr);
  headless::setIdleHook(nullptr);
  headless::setPollHook(nullptr);
  if (tracing())
    std::fprintf(stderr, "player: WinMain returned %d after %zu frames, %zu of %zu steps\n", result, frames_, next_,
                 steps_.size());
  return result;
}

void ViewerPlayer::onPresent() {
  ++frames_;
  // Any present ends a stall, so the poll count starts over.
  pollsSincePresent_ = 0;
  if (options_.watch) {
    const std::vector<headless::Frame> &frames = headless::frames();
    if (options_.checkFrames && !frames.empty())
      checks_.check(frames.back().image, frames_, [this](const std::string &text) { problem(text); });
    // Both the picture's surface and the back buffer must be unlocked and have no DC out whenever
    // a frame is presented.
    for (IDirectDrawSurface *surface : {viewerGraphic.surface, viewerScreen.surfaces.backBuffer})
      if (surface && layer::isSurfaceBusy(surface))
        problem(layer::surfaceLabel(surface) + " is still locked or has a DC out between frames");
  }
  if (afterFrame) afterFrame(frames_);
  if (options_.watch) {
    // Once Esc has been sent, frames only count towards a hang and no more steps are carried out.
    if (escapes_ > 0) {
      afterEscape(true);
      return;
    }
    if (options_.maxFrames && frames_ >= options_.maxFrames) {
      sendEscape();
      return;
    }
  } else if (!begun_ && next_ >= steps_.size()) {
    fatal(125, "the script has ended and the viewer is still running");
  }
  advance(false);
}

void ViewerPlayer::onIdle() {
  ++idleCount_;
  pollsSincePresent_ = 0;
  if (options_.watch && escapes_ > 0) {
    afterEscape(false);
    return;
  }
  // begun_ is set only by begin on a step inside steps_, so steps_[next_] is valid here; a Frame
  // wait can no longer be met once the viewer blocks, because nothing is drawn until input comes.
  if (begun_ && steps_[next_].kind == Step::Frame)
    fatal(125, "waiting for a frame in \"" + describe(steps_[next_]) + "\" while the viewer waits for input");
  if (!options_.watch && !begun_ && next_ >= steps_.size())
    fatal(125, "the script has ended and the viewer waits for input");
  advance(true);
}

// A watched viewer that runs on without presenting frames (every flip
// failing) gets Esc from here, as a user would press it.
void ViewerPlayer::onPoll() {
  // With the default of 2000, the 2000th poll in a row without a present triggers; the count then
  // starts over, so each further stall is seen after another 2000 polls.
  if (!options_.watch || ++pollsSincePresent_ < options_.stallPolls) return;
  pollsSincePresent_ = 0;
  // The first stall sends Esc; each later one adds to idleAfterEscape_, which afterEscape also
  // uses, so six stall or idle turns after Esc in total make a hang.
  if (escapes_ == 0) {
    if (options_.checkFrames) problem(layer::format("no frame presented for %zu turns", options_.stallPolls));
    notes_.push_back(layer::format("no frame presented for %zu turns: Esc sent", options_.stallPolls));
    sendEscape();
    return;
  }
  if (++idleAfterEscape_ > 5) {
    problem("hang: the viewer presents nothing and does not end after Esc");
    fatal(124, "hang");
  }
  escapeAgain();
}

// After Esc the viewer must end: a few more frames or waits for input are
// allowed, with Esc sent again now and then.
void ViewerPlayer::afterEscape(bool presented) {
  if (presented) {
    // With the default hangFrames of 200, the 201st frame after Esc is a hang; before that, every
    // 20th frame (20, 40, ...) sends Esc again.
    if (++framesAfterEscape_ > options_.hangFrames) {
      problem("hang: the viewer keeps drawing after Esc");
      fatal(124, "hang");
    }
    if (framesAfterEscape_ % 20 == 0) escapeAgain();
    return;
  }
  // Each idle turn after Esc sends Esc again, and the sixth is a hang.
  if (++idleAfterEscape_ > 5) {
    problem("hang: the viewer waits for input after Esc");
    fatal(124, "hang");
  }
  escapeAgain();
}

// Keys reach the viewer only while it has the focus.
void ViewerPlayer::sendEscape() {
  if (focusLost_) {
    // The focus comes back first, so the Esc press is not lost; escapes_ rising above 0 switches
    // the hooks over to hang counting.
    headless::focus(true);
    focusLost_ = false;
  }
  headless::pressKey(VK_ESCAPE);
  ++escapes_;
}

// Esc once more; when the keys reach no window (it never became the
// foreground), straight to the viewer's window.
void ViewerPlayer::escapeAgain() {
  // The post happens at most once per player; every later call presses Esc again.
  if (!escapePosted_ && viewerScreen.window) {
    escapePosted_ = true;
    notes_.push_back("Esc did not reach the viewer: posted to its window");
    PostMessageA(viewerScreen.window, WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  sendEscape();
}

void ViewerPlayer::begin(const Step &step) {
  begun_ = true;
  // waitFor_ is zeroed for every step, and the Frames wait in advance relies on this to set its
  // target at its first frame.
  waitFor_ = 0;
  if (onStep) onStep(step, next_);
  if (tracing()) std::fprintf(stderr, "player: frame %zu, step %zu: %s\n", frames_, next_ + 1, describe(step).c_str());
  // Example: begun at frame 10 with count 3, the wait ends when frames_ reaches 13.
  if (step.kind == Step::Frame) waitFor_ = frames_ + step.count;
  if (step.kind == Step::Idle) {
    // The next idle turn ends the wait; waitStart_ lets advance give up after kMaxFramesPerWait
    // frames without one.
    waitFor_ = idleCount_ + 1;
    waitStart_ = frames_;
  }
}

void ViewerPlayer::advance(bool idle) {
  bool sent = false;  // input sent to the viewer in this turn
  while (next_ < steps_.size()) {
    if (beforeStart_ && options_.watch) return;  // watched steps wait for the viewer's first turn
    const Step &step = steps_[next_];
    if (!begun_) {
      // Watched, files and surfaces change once the viewer has handled what came before.
      if (options_.watch && sent && !isInput(step.kind) && !isWait(step.kind)) return;
      begin(step);
    }
    if (step.kind == Step::Frame) {
      if (frames_ < waitFor_) return;
    } else if (step.kind == Step::Idle) {
      if (idleCount_ < waitFor_) {
        // With the limit at 5000, the 5001st frame after the wait began with still no idle turn
        // ends the run.
        if (frames_ - waitStart_ > kMaxFramesPerWait)
          fatal(125, "the viewer never waited for input during \"" + describe(step) + "\"");
        return;
      }
    } else if (step.kind == Step::Frames) {
      // No frame comes while the viewer waits for input, but what was sent
      // may make it draw again.
      if (idle) {
        // If no input was sent in this turn, the idle viewer ends the wait at once; if input was
        // sent, the wait goes on for the frame that input may cause.
        if (sent) return;
      } else {
        // The target is set at the first frame after begin zeroed it; a count of 0 waits for one
        // frame, so frames(0) acts like frames(1).
        if (waitFor_ == 0) waitFor_ = frames_ + (step.count > 0 ? step.count : 1);
        if (frames_ < waitFor_) return;
      }
    } else {
      ++next_;  // done before the step is carried out: a problem it finds is told as after it
      begun_ = false;
      if (perform(step)) sent = true;
      continue;
    }
    ++next_;
    begun_ = false;
  }
  // In watched play, the end of the steps sends Esc, but only in a turn that sent no input, so the
  // viewer handles that input first and gets the Esc on a later turn.
  if (options_.watch && !sent) sendEscape();
}

bool ViewerPlayer::perform(const Step &step) {
  if (isCommand(step.kind)) ++commands_;
  // Only Key and HeldKey count an Esc they send, so hang counting starts after a scripted Esc just
  // as after sendEscape.
  const bool countEscape = options_.watch && step.code == VK_ESCAPE;
  switch (step.kind) {
    case Step::Key:
      for (size_t i = 0; i < step.count; ++i) headless::pressKey(step.code, step.alt);
      if (countEscape) ++escapes_;
      return true;
    case Step::KeyDown:
      headless::keyDown(step.code, false, step.alt);
      return true;
    case Step::KeyUp:
      headless::keyUp(step.code, step.alt);
      return true;
    case Step::HeldKey:
      headless::keyDown(step.code, false);
      for (size_t i = 0; i < step.count; ++i) headless::keyDown(step.code, true);
      headless::keyUp(step.code);
      if (countEscape) ++escapes_;
      return true;
    case Step::Focus:
      // focusLost_ makes sendEscape give the focus back before pressing Esc; the frame checks are
      // told the frame, just as after a LoseSurfaces step.
      focusLost_ = step.count == 0;
      headless::focus(!focusLost_);
      checks_.surfacesLost(frames_);
      return true;
    case Step::Post: {
      // Watched, a post fails as the platform call may: the viewer gets nothing.
      const bool posted =
          viewerScreen.window && PostMessageA(viewerScreen.window, step.code, static_cast<WPARAM>(step.wParam),
                                              static_cast<LPARAM>(step.lParam));
      if (!posted && !options_.watch) fatal(125, "step \"" + describe(step) + "\": no window to post to");
      // In watched play a failed post is let pass; as long as a window exists it still counts as
      // input sent, so later changes wait a turn.
      return viewerScreen.window != nullptr;
    }
    case Step::Close:
      headless::closeWindow();
      return true;
    case Step::LoseSurfaces:
      layer::loseAllSurfaces();
      checks_.surfacesLost(frames_);
      // Changes that are not input return false, so they do not hold back the change steps that
      // follow them in the same turn.
      return false;
    case Step::Copy: {
      std::error_code error;
      // An existing target is overwritten; the error-code form turns a failure into a message
      // instead of an exception, and any failure ends the run.
      std::filesystem::copy_file(step.name, step.target, std::filesystem::copy_options::overwrite_existing, error);
      if (error) fatal(125, "copy " + step.name + " " + step.target + ": " + error.message());
      return false;
    }
    case Step::Delete: {
      const std::string why = picture_.remove(step.name);
      if (!why.empty()) fatal(125, why);
      return false;
    }
    case Step::Picture: {
      const std::string why = picture_.become(step.picture, step.count);
      if (!why.empty()) problem(why);
      return false;
    }
    case Step::Dump:
      dumpFrame(step.name);
      return false;
    case Step::CheckPicture: {
      const std::string why = picture_.compareWith(viewerGraphic.surface);
      if (!why.empty()) problem(why);
      return false;
    }
    case Step::Watch:
      options_.watch = true;
      options_.checkFrames = step.checks;
      options_.maxFrames = step.count;
      return false;
    case Step::Invalid:
      // fatal does not return, so control never falls through into the wait cases.
      fatal(125, step.name);
    // Waits are handled in advance and never reach perform.
    case Step::Frame:
    case Step::Frames:
    case Step::Idle:
      break;
  }
  return false;
}

void ViewerPlayer::dumpFrame(const std::string &name) {
  const std::vector<headless::Frame> &frames = headless::frames();
  // A dump before the first presented frame ends the run.
  if (frames.empty()) fatal(125, "dump " + name + ": no frame has been presented");
  const layer::SurfaceImage &image = frames.back().image;
  std::string path = options_.dumpDirectory + "/" + name + ".ppm";
  std::ofstream out(path, std::ios::binary);
  // Binary PPM: the "P6" header with width, height and 255 as the largest value, then three bytes
  // per pixel, row by row.
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  std::vector<char> row(static_cast<size_t>(image.width) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint32_t c = image.color(x, y);  // 0x00BBGGRR
      // Red is the low byte: 0x00336699 is written as 0x99, 0x66, 0x33.
      row[3 * x] = static_cast<char>(c & 0xFF);
      row[3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
      row[3 * x + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  // The stream is checked once, after every row has been written, which also catches a file that
  // could not be opened.
  if (!out) fatal(125, "could not write " + path);
}

}  // namespace scenario
