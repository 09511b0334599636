// corvane_scenario: the real viewer on the headless host, driven by a script.
//
//   corvane_scenario OUTDIR SCRIPT [ARGUMENTS...]
//
// Runs WinMain (with ARGUMENTS as its command line) in the working directory
// and plays the script's steps (scenario_script.h has the language) with the
// viewer player. The intro.bmp found there at the start is the original
// that "picture original" puts back.
//
// It writes into OUTDIR:
//   calls.txt    the call record, one call a line, with a line "== ..." before
//                the calls of each step and at WinMain's return and process end
//   steps.txt    each step as begun: presented count, idle count, cursor
//                counter, host cursor visibility, then the step
//   boxes.txt    each message box: caption, text, type, owner (tab-separated)
//   debug.txt    each debugger output text, escaped, one a line
//   result.txt   "exit N", "cursor N", "presented N", "status TEXT", then
//                "picture WxH" or "picture none", "area black" or "area
//                drawn" (the picture's area in the last frame), "busy LABEL"
//                for each display or picture surface still locked or with a
//                DC out, "problem TEXT" for each failed check and "note TEXT"
//                for what a watched run needed beyond its script
//   counts.txt   the count of every platform call by name at the first and
//                the second presented frame ("first NAME N", "second NAME
//                N"), and at process end, after the static objects are gone,
//                "total NAME N" and "end"
//
// The exit code is WinMain's result. A script that cannot go on (waiting for
// a frame while the viewer waits for input, steps left with nothing to wait
// for, or a wait that lasts too long) ends the process with code 125, a
// watched viewer that does not end after Esc with 124.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "layer_test.h"
#include "scenario/scenario_script.h"
#include "scenario/viewer_player.h"
#include "viewer/viewer_state.h"

namespace {

namespace headless = layer::headless;
using scenario::Step;

// Calls counted without being recorded one by one.
const char *const kHotCalls[] = {"SetPixel", "GetPixel"};

struct Driver {
  std::string outDir;
  std::ofstream stepLog;
  std::ofstream callLog;
  std::map<std::string, size_t> earlierCounts;  // calls counted before the record was last cleared
  std::vector<std::string> problems;
  const scenario::ViewerPlayer *player = nullptr;
  bool finished = false;  // the results have been written
};

Driver &driver() {
  static Driver *d = new Driver;  // used from the late writer during static destruction
  return *d;
}

std::string escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// Every platform call by name, counted since the process began.
std::map<std::string, size_t> callCounts() {
  std::map<std::string, size_t> counts = driver().earlierCounts;
  std::map<std::string, size_t> now;
  for (const layer::Call &call : layer::calls()) now[call.name] = 0;
  for (const char *name : kHotCalls) now[name] = 0;
  for (const auto &[name, unused] : counts) now[name] = 0;
  for (auto &[name, count] : now) count = layer::countCalls(name);
  for (const auto &[name, count] : now)
    if (count > 0) counts[name] += count;
  return counts;
}

// Moves the calls recorded so far into calls.txt, after a marker line.
void flushCalls(const std::string &marker) {
  Driver &d = driver();
  if (!d.callLog.is_open()) return;
  d.earlierCounts = callCounts();
  for (const layer::Call &call : layer::calls()) d.callLog << escape(call.text()) << '\n';
  layer::clearCalls();
  if (!marker.empty()) d.callLog << "== " << marker << '\n';
  d.callLog.flush();
}

void appendCounts(const std::string &prefix, bool end) {
  std::ofstream out(driver().outDir + "/counts.txt", std::ios::app);
  for (const auto &[name, count] : callCounts()) out << prefix << ' ' << name << ' ' << count << '\n';
  if (end) out << "end\n";
}

void writeLines(const std::string &name, const std::vector<std::string> &lines) {
  std::ofstream out(driver().outDir + "/" + name);
  for (const std::string &line : lines) out << line << '\n';
}

void writeBoxesAndDebug() {
  std::vector<std::string> boxes;
  for (const layer::MessageBoxRecord &box : layer::messageBoxes()) {
    boxes.push_back(escape(box.caption) + '\t' + escape(box.text) + '\t' + std::to_string(box.type) + '\t' +
                    (box.owner ? "owner" : "none"));
  }
  writeLines("boxes.txt", boxes);
  std::vector<std::string> debug;
  for (const std::string &text : layer::debugOutput()) debug.push_back(escape(text));
  writeLines("debug.txt", debug);
}

// Whether the picture's area of the last frame is all black.
bool areaBlack() {
  const std::vector<headless::Frame> &frames = headless::frames();
  if (frames.empty()) return true;
  const layer::SurfaceImage &image = frames.back().image;
  for (int y = 17; y < 435 && y < image.height; ++y)
    for (int x = 22; x < 618 && x < image.width; ++x)
      if (image.color(x, y) != 0) return false;
  return true;
}

void writeResult(int exitCode, const std::string &status) {
  Driver &d = driver();
  std::ofstream out(d.outDir + "/result.txt");
  out << "exit " << exitCode << '\n';
  out << "cursor " << layer::cursorCounter() << '\n';
  out << "presented " << headless::presentedCount() << '\n';
  out << "status " << status << '\n';
  if (viewerGraphic.surface) {
    layer::SurfaceImage image = layer::readSurface(viewerGraphic.surface);
    out << "picture " << image.width << 'x' << image.height << '\n';
  } else {
    out << "picture none\n";
  }
  out << "area " << (areaBlack() ? "black" : "drawn") << '\n';
  for (IDirectDrawSurface *surface :
       {viewerGraphic.surface, viewerScreen.surfaces.backBuffer, viewerScreen.surfaces.primary})
    if (surface && layer::isSurfaceBusy(surface)) out << "busy " << layer::surfaceLabel(surface) << '\n';
  for (const std::string &problem : d.problems) out << "problem " << escape(problem) << '\n';
  if (d.player)
    for (const std::string &note : d.player->notes()) out << "note " << escape(note) << '\n';
}

[[noreturn]] void fail(int exitCode, const std::string &why) {
  Driver &d = driver();
  flushCalls("aborted: " + why);
  writeBoxesAndDebug();
  writeResult(exitCode, "aborted: " + why);
  std::fprintf(stderr, "corvane_scenario: %s\n", why.c_str());
  std::fflush(stderr);
  d.finished = true;
  std::_Exit(exitCode);
}

void logStep(const Step &step, size_t index) {
  Driver &d = driver();
  const std::string text = scenario::describe(step);
  flushCalls("step " + std::to_string(index + 1) + ": " + text);
  d.stepLog << headless::presentedCount() << '\t' << (d.player ? d.player->idleCount() : 0) << '\t'
            << layer::cursorCounter() << '\t' << (headless::cursorVisible() ? 1 : 0) << '\t' << text << '\n';
  d.stepLog.flush();
}

// Constructed before every other object of static storage duration, so
// destroyed after them all: it records what their destruction called.
struct LateWriter {
  ~LateWriter() {
    Driver &d = driver();
    if (d.finished) return;
    flushCalls("process end");
    writeBoxesAndDebug();
    appendCounts("total", true);
  }
};
__attribute__((init_priority(101))) LateWriter lateWriter;

std::string readFile(const std::string &path, bool *ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: corvane_scenario OUTDIR SCRIPT [ARGUMENTS...]\n");
    return 2;
  }
  Driver &d = driver();
  d.outDir = argv[1];
  bool ok = false;
  std::string script = readFile(argv[2], &ok);
  if (!ok) {
    std::fprintf(stderr, "corvane_scenario: cannot read %s\n", argv[2]);
    return 2;
  }
  d.callLog.open(d.outDir + "/calls.txt");
  d.stepLog.open(d.outDir + "/steps.txt");
  std::ofstream(d.outDir + "/counts.txt", std::ios::trunc);
  if (!d.callLog || !d.stepLog) {
    std::fprintf(stderr, "corvane_scenario: cannot write into %s\n", argv[1]);
    return 2;
  }

  std::string commandLine;
  for (int i = 3; i < argc; ++i) {
    if (i > 3) commandLine += ' ';
    commandLine += argv[i];
  }

  scenario::PlayOptions options;
  options.dumpDirectory = d.outDir;
  scenario::ViewerPlayer player(scenario::parseScript(script), options,
                                [](const std::string &problem) { driver().problems.push_back(problem); });
  d.player = &player;
  player.onStep = logStep;
  player.onFatal = fail;
  player.afterFrame = [](size_t frames) {
    if (frames <= 2) appendCounts(frames == 1 ? "first" : "second", false);
  };
  flushCalls("main");

  int result = player.run(commandLine);

  flushCalls("WinMain returned");
  writeResult(result, player.status());
  writeBoxesAndDebug();
  d.player = nullptr;
  return result;
}
