// Plays steps to the real viewer (its WinMain and static objects) on the
// headless host, in this process: from the host's present, idle and poll
// hooks, between frames, in order. The scenario driver plays a script with
// it in a process of its own; the soak and the viewer fuzz harness play
// steps made in code, many runs in one process (resetViewer()). With
// CORVANE_PLAYER_TRACE set, each step is written to standard error as it
// begins.
//
// Two ways to play:
// - As a script (the default): the steps must match what the viewer does.
//   Waiting for a frame while it waits for input, steps left with nothing to
//   wait for, an idle wait that lasts too long or a step that cannot be
//   carried out ends the run (fatal, code 125).
// - Watched (PlayOptions::watch, or a Watch step), as the robustness checks
//   want it, where the viewer may do anything: each change waits until the
//   viewer has handled the input sent before it; the end of the steps, the
//   frame limit or a display frozen for a while sends Esc (the focus given
//   back first, and posted to the window when keys reach none); a viewer
//   that goes on after Esc is a hang (fatal, code 124). No surface may stay
//   locked or keep a DC between frames, and with checkFrames every
//   presented frame is checked (frame_checks.h) and a frozen display is a
//   problem too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "scenario/frame_checks.h"
#include "scenario/picture_file.h"
#include "scenario/viewer_step.h"

namespace scenario {

struct PlayOptions {
  bool watch = false;
  bool checkFrames = false;                // watched: check every presented frame
  size_t maxFrames = 0;                    // watched: 0 no limit; else Esc once this many frames are presented
  size_t hangFrames = 200;                 // watched: frames after Esc that make a hang
  size_t stallPolls = 2000;                // watched: polls without a presented frame that count as a frozen display
  std::string originalFile = "intro.bmp";  // the original picture, read before the run
  bool placeOriginal = false;              // put it in the working directory as intro.bmp first
  std::string dumpDirectory = ".";         // where Dump steps write
};

// Returns the viewer's static objects and the whole layer to how a fresh
// process finds them, so that WinMain can run again: the Graphic and the
// Screen are destroyed (releasing their surfaces) and made anew in place.
void resetViewer();

class ViewerPlayer {
 public:
  // `onProblem` gets every failed check and a hang; by default it prints the
  // problem and aborts.
  ViewerPlayer(std::vector<Step> steps, PlayOptions options,
               std::function<void(const std::string &problem)> onProblem = {});

  // Installs the hooks, carries out the steps up to the first wait (unless
  // watched: those wait for the viewer's first turn), runs WinMain with
  // `commandLine` and returns its result. The hooks are removed after.
  int run(std::string commandLine = "");

  // Ends the run with `exitCode` (125: the script cannot go on; 124: a
  // hang); must not return. By default it prints `why` and exits at once.
  std::function<void(int exitCode, const std::string &why)> onFatal;
  // Called as each step begins, with its index.
  std::function<void(const Step &step, size_t index)> onStep;
  // Called after every presented frame and its checks.
  std::function<void(size_t frames)> afterFrame;

  // What the run needed beyond its steps: Esc posted to the window because
  // keys reached none, or sent because the viewer stopped presenting frames.
  const std::vector<std::string> &notes() const { return notes_; }
  // "complete", or "unfinished at step N" (counted from 1).
  std::string status() const;

  size_t stepsDone() const { return next_; }
  size_t framesSeen() const { return frames_; }
  size_t idleCount() const { return idleCount_; }
  size_t commandsSent() const { return commands_; }

 private:
  void onPresent();
  void onIdle();
  void onPoll();
  // Carries out steps until one has to wait; `idle`: the viewer waits for input.
  void advance(bool idle);
  void begin(const Step &step);
  // Carries out a step that does not wait; true when it sent the viewer input.
  bool perform(const Step &step);
  void afterEscape(bool presented);
  void sendEscape();
  void escapeAgain();
  void dumpFrame(const std::string &name);
  void problem(const std::string &text);
  [[noreturn]] void fatal(int exitCode, const std::string &why);

  std::vector<Step> steps_;
  PlayOptions options_;
  std::function<void(const std::string &)> onProblem_;
  PictureFile picture_;
  FrameChecks checks_;
  size_t next_ = 0;
  bool beforeStart_ = false;  // carrying out the steps before WinMain
  bool begun_ = false;        // steps_[next_] has begun: a wait under way
  size_t waitFor_ = 0;        // the frame or idle count that ends the wait
  size_t waitStart_ = 0;      // frames when an idle wait began
  size_t frames_ = 0;
  size_t idleCount_ = 0;
  size_t commands_ = 0;
  size_t framesAfterEscape_ = 0;
  size_t idleAfterEscape_ = 0;
  int escapes_ = 0;
  size_t pollsSincePresent_ = 0;
  bool escapePosted_ = false;
  bool focusLost_ = false;  // keys go elsewhere until the focus comes back
  std::vector<std::string> notes_;
};

}  // namespace scenario
