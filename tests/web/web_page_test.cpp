// The web page in headless Chromium against the Linux program on the
// headless host, run in the same test with the same picture and keys: the
// canvas must hold the Linux program's frames byte for byte, texts
// included. Also the page's own parts: focus, the end and a restart, a
// failed start, a picture of one's own, ?picture=, the touch keys, held
// keys, the display's size, unchanged frames and the memory of large
// pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/page_run.h"
#include "support/scenario_run.h"

using namespace scenario;

namespace {

// Wrapping the check as an if with an empty branch and an else lets a test write "REQUIRE_PAGE();"
// so its semicolon ends the streamed skip message. `why` stays in scope for that message.
// GTEST_SKIP returns from the function it is expanded in, so the macro must sit directly in a test
// body, not in a helper.
#define REQUIRE_PAGE()                                                  \
  if (const std::string why = PageRun::whyUnavailable(); why.empty()) { \
  } else                                                                \
    GTEST_SKIP() << "the page cannot be run here: " << why

// Where two frames first differ, or "" when they are equal.
std::string firstDifference(const RgbImage &page, const RgbImage &linux) {
  // When both frames are empty this reports the page's frame as missing. Either way a missing
  // frame never yields "", so two absent dumps cannot pass as equal.
  if (page.empty() || linux.empty()) return page.empty() ? "the page's frame is missing" : "no Linux frame";
  // Sizes are compared before any pixel, so at() is never indexed past the smaller image.
  if (page.width != linux.width || page.height != linux.height)
    return "sizes " + std::to_string(page.width) + "x" + std::to_string(page.height) + " and " +
           std::to_string(linux.width) + "x" + std::to_string(linux.height);
  // Scans in reading order and stops at the first mismatch. If pixels 3,0 and 0,1 both differ, the
  // text names "at 3,0".
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (!(page.at(x, y) == linux.at(x, y)))
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": page " + toString(page.at(x, y)) + ", Linux " +
               toString(linux.at(x, y));
  // Callers compare the result with "", so a failure prints where and how the frames differ.
  return "";
}

// A failed ASSERT here leaves only this helper, so the calling test goes on to its later checks.
void expectSameFrames(const PageRun &page, const ScenarioRun &linux, const std::vector<std::string> &names) {
  // Frames are compared only when the page run ended with 0 and the Linux run reports "complete";
  // describe() gives the run's account as the failure message.
  ASSERT_EQ(page.exitCode, 0) << page.describe();
  ASSERT_EQ(linux.status, "complete") << linux.describe();
  // EXPECT rather than ASSERT, so every differing frame name is reported, not just the first.
  for (const std::string &name : names) EXPECT_EQ(firstDifference(page.frame(name), linux.frame(name)), "") << name;
}

// A picture that is not the sample: every pixel differs from its neighbours.
RgbImage patternPicture(int width, int height, int seed) {
  // Red climbs across the width, green steps by 7 a row, and blue is x xor y; each is masked to a
  // byte. The seed shifts red and green, so two pictures of one size differ. For width 160, seed
  // 0, pixel 80,10 is {127, 70, 90}.
  RgbImage picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at(x, y) = {(x * 255 / width + seed) & 255, (y * 7 + seed) & 255, (x ^ y) & 255};
  return picture;
}

// Reads at most `most` bytes. The buffer is then cut to what was read, so a shorter file gives its
// whole length and a file that cannot be opened gives an empty vector.
std::vector<char> fileBytes(const std::string &path, size_t most) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(most);
  in.read(bytes.data(), static_cast<std::streamsize>(most));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

TEST(WebPage, FramesEqualTheLinuxProgramsAfterEachColourKeyTheMenuAndW) {
  REQUIRE_PAGE();
  std::string steps = "frame; dump first";
  std::vector<std::string> names = {"first"};
  // Each colour key adds "key X; frame; dump X", so every frame is named after its key, e.g. "key
  // Q; frame; dump Q".
  for (char key : std::string("QCBDERTYUI")) {
    steps += std::string("; key ") + key + "; frame; dump " + key;
    names.push_back(std::string(1, key));
  }
  // SPACE twice opens the menu and closes it again; both states are dumped before W.
  steps += "; key SPACE; frame; dump menu; key SPACE; frame; dump nomenu; key W; frame; dump W";
  names.insert(names.end(), {"menu", "nomenu", "W"});
  PageRun page(steps);
  // The Linux run gets a closing ESCAPE so its program ends; the page's frames are taken without
  // ending it.
  ScenarioRun linux(steps + "; key ESCAPE");
  expectSameFrames(page, linux, names);
  // After ten colour keys and the menu, W must give exactly the first frame back.
  EXPECT_EQ(firstDifference(page.frame("W"), page.frame("first")), "") << "W brings the file's picture back";
}

TEST(WebPage, FramesEqualTheLinuxProgramsZoomedOutTo10AndInTo1600) {
  REQUIRE_PAGE();
  // One SUBTRACT reaches 89, eight more 10, and one more stays at 10. Then 159 ADDs reach 1600 and
  // one more stays there; the dump names carry the expected zoom.
  const std::string steps =
      "frame; key SUBTRACT; frame; dump z89; key SUBTRACT 8; frame; dump z10; key SUBTRACT; frame; dump still10; "
      "key ADD 159; frame; dump z1600; key ADD; frame; dump still1600";
  PageRun page(steps);
  ScenarioRun linux(steps + "; key ESCAPE");
  expectSameFrames(page, linux, {"z89", "z10", "still10", "z1600", "still1600"});
}

TEST(WebPage, HeldKeysRepeatAndOnlyTheProgramsKeysAreKeptFromThePage) {
  REQUIRE_PAGE();
  const std::string steps =
      "frame; repeat SUBTRACT 3; frame; dump held; key TAB; key SPACE; key F1; key Q; frame; dump after";
  // The listener is installed before the shared steps and records, for each keydown, its code and
  // whether default handling was prevented. The comma expression makes the fact's own value 0.
  // Newlines separate the page's steps from the facts.
  PageRun page(
      "frame; fact listening (window.prevented = [], "
      "addEventListener('keydown', (e) => prevented.push(e.code + ':' + e.defaultPrevented)), 0)\n" +
      steps + "\nfact prevented window.prevented");
  ScenarioRun linux(steps + "; key ESCAPE");
  expectSameFrames(page, linux, {"held", "after"});
  // "repeat SUBTRACT 3" is expected to give four keydowns. Tab and F1 keep the browser's handling;
  // Space, Q and the keypad minus are taken by the program.
  EXPECT_EQ(page.fact("prevented"),
            "[\"NumpadSubtract:true\",\"NumpadSubtract:true\",\"NumpadSubtract:true\",\"NumpadSubtract:true\","
            "\"Tab:false\",\"Space:true\",\"F1:false\",\"KeyQ:true\"]");
}

TEST(WebPage, AnotherTabInFrontLosesTheSurfacesAndComingBackReloadsThePicture) {
  REQUIRE_PAGE();
  // activate 0 puts another tab in front and activate 1 returns to the page; idle lets the page
  // react in between.
  const std::string steps =
      "frame; dump first; key B; frame; dump bright; activate 0; idle; activate 1; frame; dump back";
  PageRun page(steps);
  ScenarioRun linux(steps + "; key ESCAPE");
  expectSameFrames(page, linux, {"bright", "back"});
  // Coming back reloads the picture, so the frame matches the first one without B's brightening.
  EXPECT_EQ(firstDifference(page.frame("back"), page.frame("first")), "") << "the brightening is undone";
}

TEST(WebPage, EscEndsWithExitCode27AndRestartStartsAFreshProgram) {
  REQUIRE_PAGE();
  // The page ends through Escape after zooming out. The restarted frame must then match Linux's
  // first frame, which shows that Restart begins a fresh program rather than resuming the zoomed
  // one.
  PageRun page(
      "frame; dump first; key SUBTRACT; frame; key ESCAPE; ended\n"
      "fact status document.getElementById('status').textContent\n"
      "fact restartShown !document.getElementById('restart').hidden\n"
      "click #restart; frame; dump restarted\n"
      "fact runningAgain !window.corvane.ended\n"
      "fact restartHidden document.getElementById('restart').hidden");
  ScenarioRun linux("frame; dump first; key ESCAPE");
  expectSameFrames(page, linux, {"first"});
  EXPECT_EQ(firstDifference(page.frame("restarted"), linux.frame("first")), "") << "back at 100 % with the sample";
  // The exit code is checked on the Linux run; on the page it is checked through the status text.
  EXPECT_EQ(linux.exitCode, 27);
  EXPECT_EQ(page.fact("status"), "\"Corvane ended (exit code 27)\"");
  EXPECT_EQ(page.fact("restartShown"), "true");
  EXPECT_EQ(page.fact("runningAgain"), "true");
  EXPECT_EQ(page.fact("restartHidden"), "true");
}

// The program's code that cannot be had ends the run with the reason and
// offers Restart, which downloads it again; code served under another type
// than application/wasm is compiled from its bytes.
TEST(WebPage, AFailedStartSaysWhyAndRestartTriesAgain) {
  REQUIRE_PAGE();
  PageOptions missing;
  // The page's URL for the code is mapped to a file that does not exist, so the server answers
  // 404.
  missing.served = {{"corvane.wasm", "absent.wasm"}};  // not in the working directory: 404
  // The status line, Restart shown, and the downloads of the code so far.
  const std::string ending =
      "[document.getElementById('status').textContent, !document.getElementById('restart').hidden, "
      "performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/corvane.wasm')).length]";
  // The resource entries count downloads of corvane.wasm: 1 after the failed start and 2 after
  // Restart shows that Restart fetched the code again.
  PageRun page("ended; fact first " + ending + "; click #restart; ended; fact again " + ending, missing);
  ASSERT_EQ(page.exitCode, 0) << page.describe();
  EXPECT_EQ(page.fact("first"), "[\"Corvane could not start: corvane.wasm: 404 Not Found\",true,1]");
  EXPECT_EQ(page.fact("again"), "[\"Corvane could not start: corvane.wasm: 404 Not Found\",true,2]");

  PageOptions untyped;
  // The real code is copied under a name without the .wasm extension, reading at most 1 << 26
  // (67,108,864) bytes.
  untyped.files = {{"code.bin", fileBytes(PageRun::folder() + "/corvane.wasm", 1 << 26)}};
  untyped.served = {{"corvane.wasm", "code.bin"}};
  PageRun started("frame; fact status document.getElementById('status').textContent", untyped);
  ASSERT_EQ(started.exitCode, 0) << started.describe();
  // An empty status line means the program started from the untyped bytes.
  EXPECT_EQ(started.fact("status"), "\"\"");
}

// A start-up failure's box: the page's test build arms the fault from its
// query, as a process's environment would.
TEST(WebPage, ADirectDrawFailureShowsTheBoxAndTheProgramWaitsForOkThenEndsWithExitCode0) {
  REQUIRE_PAGE();
  // The test build is made by a separate test, so its absence skips this one instead of failing
  // it.
  if (!std::filesystem::exists(PageRun::folder(true) + "/corvane.wasm"))
    GTEST_SKIP() << "the page's test build is not in " << PageRun::folder(true) << " (the test web_build makes it)";
  PageOptions options;
  options.testingBuild = true;
  // The query is URL-encoded: %3A%3A is "::" and %3D is "=".
  options.query = "?CORVANE_FAULTS=IDirectDraw%3A%3ASetDisplayMode%3D0x80004005";
  // pause 500 gives the program time to end if it were going to; the "held" fact then shows it
  // still waiting on the open box.
  PageRun page(
      "wait document.getElementById('message-box').open\n"
      "fact caption document.getElementById('message-caption').textContent\n"
      "fact text document.getElementById('message-text').textContent\n"
      "pause 500\n"
      "fact held [window.corvane.ended, document.getElementById('message-box').open, "
      "document.getElementById('status').textContent]\n"
      "click #message-box button\n"
      "ended\n"
      "fact after [document.getElementById('message-box').open, window.corvane.exitCode, "
      "document.getElementById('status').textContent, !document.getElementById('restart').hidden, "
      "window.corvane.shown]",
      options);
  ASSERT_EQ(page.exitCode, 0) << page.describe();
  EXPECT_EQ(page.fact("caption"), "\"Error\"");
  EXPECT_EQ(page.fact("text"), "\"Error Setting Display Mode\"");
  // window.corvane.ended is false while the box is open; the status line stays empty.
  EXPECT_EQ(page.fact("held"), "[false,true,\"\"]") << "running, the box open, nothing ended, until OK";
  // After OK: the box closed, exit code 0 in the status line, Restart offered,
  // and no frame shown, since no display was ever set up.
  EXPECT_EQ(page.fact("after"), "[false,0,\"Corvane ended (exit code 0)\",true,0]");
}

// The page people get has no fault injection: the same query changes
// nothing, and its code does not know the variable (the test build's does).
TEST(WebPage, TheShippedPageTakesNoFaultsFromItsQuery) {
  REQUIRE_PAGE();
  PageOptions options;
  // The same query as the test build's fault, given to the shipped page.
  options.query = "?CORVANE_FAULTS=IDirectDraw%3A%3ASetDisplayMode%3D0x80004005";
  PageRun page("frame; dump first; fact box document.getElementById('message-box').open", options);
  ScenarioRun linux("frame; dump first; key ESCAPE");
  expectSameFrames(page, linux, {"first"});
  EXPECT_EQ(page.fact("box"), "false");
  // Looks for the variable's name in the first 1 << 24 (16 MiB) bytes of a file.
  auto knowsFaults = [](const std::string &file) {
    const std::vector<char> bytes = fileBytes(file, 1 << 24);
    return std::string(bytes.begin(), bytes.end()).find("CORVANE_FAULTS") != std::string::npos;
  };
  for (const char *file : {"/corvane.js", "/corvane.wasm", "/page.js", "/index.html"})
    EXPECT_FALSE(knowsFaults(PageRun::folder() + file)) << file;
  // The positive check only runs when the test build exists; it shows the search can find the
  // name.
  if (std::filesystem::exists(PageRun::folder(true) + "/corvane.wasm")) {
    EXPECT_TRUE(knowsFaults(PageRun::folder(true) + "/corvane.wasm"));
  }
}

TEST(WebPage, APictureFromTheFileInputOrADropIsShownAndReloadedByW) {
  REQUIRE_PAGE();
  const RgbImage opened = patternPicture(160, 120, 0), dropped = patternPicture(300, 200, 77);
  PageOptions options;
  options.pictures = {{"cat.bmp", opened}, {"dog.bmp", dropped}};
  PageRun page(
      "frame; open cat.bmp; frame; dump opened; key C; frame; dump inverted; key W; frame; dump reloaded\n"
      "fact status document.getElementById('status').textContent\n"
      "drop dog.bmp; frame; dump dropped\n"
      "fact inputs document.querySelectorAll('input[type=file]').length",
      options);
  Options linuxOptions;
  linuxOptions.withPicture = false;
  // Linux has no file picker, so each picture is given to it as intro.bmp in place of the sample.
  linuxOptions.pictures = {{"intro.bmp", opened}};
  ScenarioRun linux("frame; dump opened; key C; frame; dump inverted; key W; frame; dump reloaded; key ESCAPE",
                    linuxOptions);
  expectSameFrames(page, linux, {"opened", "inverted", "reloaded"});
  linuxOptions.pictures = {{"intro.bmp", dropped}};
  ScenarioRun linuxDropped("frame; dump dropped; key ESCAPE", linuxOptions);
  expectSameFrames(page, linuxDropped, {"dropped"});
  EXPECT_EQ(page.fact("status"), "\"Showing cat.bmp\"");
  // Exactly one file input is expected on the page.
  EXPECT_EQ(page.fact("inputs"), "1");
}

TEST(WebPage, ABrokenPictureFileBehavesAsOnLinux) {
  REQUIRE_PAGE();
  // The sample's headers and the first rows of its pixels, cut short.
  const std::vector<char> cut = fileBytes(introPath(), 20000);
  // The sample must have at least 20000 bytes, or the cut file would not be cut short.
  ASSERT_EQ(cut.size(), 20000u);
  const std::string broken = std::string(CORVANE_BINARY_DIR) + "/web-runs/broken-intro.bmp";
  std::filesystem::create_directories(std::string(CORVANE_BINARY_DIR) + "/web-runs");
  // The same cut bytes are written to disk so the Linux run can copy them in as intro.bmp.
  std::ofstream(broken, std::ios::binary).write(cut.data(), static_cast<std::streamsize>(cut.size()));
  PageOptions options;
  options.files = {{"broken.bmp", cut}, {"empty.bmp", {}}};
  PageRun page(
      "frame; open broken.bmp; frame; dump broken; key W; frame; dump reloaded; open empty.bmp; frame; dump empty",
      options);
  Options linuxOptions;
  linuxOptions.withPicture = false;
  ScenarioRun linux("copy " + broken + " intro.bmp; frame; dump broken; key W; frame; dump reloaded; key ESCAPE",
                    linuxOptions);
  expectSameFrames(page, linux, {"broken", "reloaded"});
  // An empty file on the page must look like Linux started with no picture at all.
  ScenarioRun linuxEmpty("frame; dump empty; key ESCAPE", linuxOptions);
  expectSameFrames(page, linuxEmpty, {"empty"});
}

TEST(WebPage, PictureParameterFetchesAFileBesideThePageOrSaysWhyNot) {
  REQUIRE_PAGE();
  const RgbImage picture = patternPicture(200, 150, 31);
  PageOptions options;
  options.pictures = {{"cat.bmp", picture}};
  // The page's URL photos/cat.bmp is served from the file cat.bmp.
  options.served = {{"photos/cat.bmp", "cat.bmp"}};
  options.query = "?picture=photos/cat.bmp";
  PageRun fetched("frame; dump fetched", options);
  Options linuxOptions;
  linuxOptions.withPicture = false;
  linuxOptions.pictures = {{"intro.bmp", picture}};
  ScenarioRun linux("frame; dump fetched; key ESCAPE", linuxOptions);
  expectSameFrames(fetched, linux, {"fetched"});

  PageOptions missingOptions;
  missingOptions.query = "?picture=missing.bmp";
  PageRun missing("frame; dump missing; fact status document.getElementById('status').textContent", missingOptions);
  Options noPicture;
  noPicture.withPicture = false;
  // A picture that cannot be fetched must leave the page as Linux is without a picture.
  ScenarioRun linuxWithout("frame; dump missing; key ESCAPE", noPicture);
  expectSameFrames(missing, linuxWithout, {"missing"});
  EXPECT_EQ(missing.fact("status"), "\"Could not fetch missing.bmp (404 Not Found): started without a picture\"");
}

TEST(WebPage, TouchKeysSendTheFifteenCommands) {
  REQUIRE_PAGE();
  // Fourteen command keys are here, and Escape is clicked last, making fifteen. Each pair is the
  // page's data-code and the Linux key name.
  const std::vector<std::pair<std::string, std::string>> keys = {{"NumpadAdd", "ADD"}, {"NumpadSubtract", "SUBTRACT"},
                                                                 {"KeyQ", "Q"},        {"KeyC", "C"},
                                                                 {"KeyB", "B"},        {"KeyD", "D"},
                                                                 {"KeyE", "E"},        {"KeyR", "R"},
                                                                 {"KeyT", "T"},        {"KeyY", "Y"},
                                                                 {"KeyU", "U"},        {"KeyI", "I"},
                                                                 {"KeyW", "W"},        {"Space", "SPACE"}};
  std::string pageSteps = "frame; fact shown !document.getElementById('touch-keys').hidden";
  std::string linuxSteps = "frame";
  std::vector<std::string> names;
  for (const auto &[code, key] : keys) {
    // Each touch key is found by its data-code; the page frame and the Linux frame are dumped
    // under that code.
    pageSteps += "; click [data-code=" + code + "]; frame; dump " + code;
    linuxSteps += "; key " + key + "; frame; dump " + code;
    names.push_back(code);
  }
  pageSteps += "; click [data-code=Escape]; ended; fact exit window.corvane.exitCode";
  // A 390x844 touch screen at three device pixels per CSS pixel.
  PageOptions phone;
  phone.width = 390;
  phone.height = 844;
  phone.scale = 3;
  phone.touch = true;
  PageRun page(pageSteps, phone);
  ScenarioRun linux(linuxSteps + "; key ESCAPE");
  expectSameFrames(page, linux, names);
  EXPECT_EQ(page.fact("shown"), "true") << "a coarse pointer shows them at once";
  EXPECT_EQ(page.fact("exit"), "27");

  // Without touch the keys start hidden until the Keys button is clicked.
  PageRun desktop(
      "frame; fact before !document.getElementById('touch-keys').hidden; click #keys-toggle; "
      "fact after !document.getElementById('touch-keys').hidden");
  ASSERT_EQ(desktop.exitCode, 0) << desktop.describe();
  EXPECT_EQ(desktop.fact("before"), "false") << "behind the Keys button where the pointer is fine";
  EXPECT_EQ(desktop.fact("after"), "true");
}

// The canvas's place in CSS pixels, "[x,y,width,height]", and its backing store.
std::string placeOf(const PageOptions &options) {
  PageRun page(
      "frame; fact store (c => [c.width, c.height])(document.getElementById('display')); "
      "fact place (r => [r.x, r.y, r.width, r.height])(document.getElementById('display').getBoundingClientRect())",
      options);
  // EXPECT, not ASSERT, because gtest's ASSERT needs a function returning void. The backing store
  // must stay 640x480 whatever the CSS size.
  EXPECT_EQ(page.exitCode, 0) << page.describe();
  EXPECT_EQ(page.fact("store"), "[640,480]");
  return page.fact("place");
}

TEST(WebPage, TheDisplayTakesAWholeNumberOfDevicePixelsOrShrinksToFit) {
  REQUIRE_PAGE();
  PageOptions wide;
  wide.width = 1920;
  wide.height = 1080;
  const std::string large = placeOf(wide);
  // The display doubled is 1280x960, centred in 1920 columns: (1920 - 1280) / 2 = 320.
  EXPECT_EQ(large.substr(0, 5), "[320,") << large;  // centred
  EXPECT_NE(large.find(",1280,960]"), std::string::npos) << large;

  PageOptions laptop;  // the bar below leaves less than 960 rows
  EXPECT_NE(placeOf(laptop).find(",640,480]"), std::string::npos);
  // 960 CSS pixels at scale 2 are 1920 device pixels, three for each of the 640 display pixels.
  laptop.scale = 2;  // three device pixels a display pixel: 960x720 CSS pixels
  EXPECT_NE(placeOf(laptop).find(",960,720]"), std::string::npos);

  PageOptions phone;  // held upright: narrower than the display, shrunk to its width
  phone.width = 390;
  phone.height = 844;
  phone.scale = 3;
  phone.touch = true;
  EXPECT_EQ(placeOf(phone).substr(0, 3), "[0,");
  // Shrunk to the 390-pixel width, the height is 390 * 480 / 640 = 292.5.
  EXPECT_NE(placeOf(phone).find(",390,292.5]"), std::string::npos);
}

TEST(WebPage, AnUnchangedFrameIsNotPutOnTheCanvasAgain) {
  REQUIRE_PAGE();
  PageRun page(
      "frame 30; fact presented window.corvane.presented >= 30; fact shown window.corvane.shown; "
      "key B; frame; fact shownAfterKey window.corvane.shown");
  ASSERT_EQ(page.exitCode, 0) << page.describe();
  EXPECT_EQ(page.fact("presented"), "true");
  EXPECT_EQ(page.fact("shown"), "1");
  EXPECT_EQ(page.fact("shownAfterKey"), "2");
}

TEST(WebPage, ReloadingALargePictureKeepsTheMemoryFlat) {
  REQUIRE_PAGE();
  // 4.6 MB of pixels: above the size GDI maps on its own on Linux.
  PageOptions options;
  // 1400 * 1100 pixels at three bytes each are 4,620,000 bytes.
  options.pictures = {{"large.bmp", patternPicture(1400, 1100, 5)}};
  PageRun page(
      "frame; open large.bmp; frame; key W; frame; fact before window.corvane.memoryBytes; key W 20; frame; "
      "fact after window.corvane.memoryBytes",
      options);
  ASSERT_EQ(page.exitCode, 0) << page.describe();
  const double before = std::stod(page.fact("before")), after = std::stod(page.fact("after"));
  // Twenty reloads may grow the memory by less than 16 MiB.
  EXPECT_LT(after - before, 16.0 * 1024 * 1024) << "twenty reloads grew the memory from " << before << " to " << after;
}

}  // namespace
