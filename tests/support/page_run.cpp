/*
 * Runs the built web page in headless Chromium. It writes a script and the requested input files
 * into a fresh run folder, then launches the Node page driver through the shell with its output
 * redirected into out/. Once the driver returns, the constructor collects the exit code, standard
 * error and the facts file. frame and describe read dumps and steps.txt from the same out/ folder
 * later, and runfolder::finish keeps that folder only when the test has failed.
 */
#include "support/page_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_folder.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

std::string driverPath() { return std::string(CORVANE_SOURCE_DIR) + "/tests/web/page_driver.mjs"; }
std::string chromiumPath() {
  const char *set = std::getenv("CORVANE_CHROMIUM");
  return set ? set : "/usr/bin/chromium";
}

// Wraps a word in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string &word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string readText(const std::string &path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string PageRun::folder(bool testingBuild) {
  return std::string(CORVANE_BINARY_DIR) + (testingBuild ? "/web/.build/web/testing-page" : "/web");
}

std::string PageRun::whyUnavailable() {
  if (!fs::exists(folder() + "/index.html") || !fs::exists(folder() + "/corvane.wasm"))
    return "the page was not built in " + folder() + " (the test web_build makes it; it needs emscripten)";
  if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not installed (package nodejs)";
  if (!fs::exists(chromiumPath())) return chromiumPath() + " is missing (package chromium)";
  if (!fs::exists(std::string(CORVANE_SOURCE_DIR) + "/tests/web/node_modules/playwright-core"))
    return "playwright-core is not installed (npm ci in tests/web; tools/install-deps.sh does it)";
  return "";
}

PageRun::PageRun(const std::string &script, const PageOptions &options) {
  workDir_ = runfolder::make("web-runs", "page");
  // With no folder the run is skipped: exitCode stays -1 and facts stays empty.
  if (workDir_.empty()) return;
  outDir_ = workDir_ + "/out";
  for (const auto &[name, picture] : options.pictures) writeBmp24(workDir_ + "/" + name, picture);
  for (const auto &[name, bytes] : options.files)
    std::ofstream(workDir_ + "/" + name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(outDir_ + "/script.txt") << script << '\n';

  std::ostringstream command;
  // timeout stops the driver after 300 seconds and kills it 5 seconds later if it lingers. The
  // out/ paths are relative because the shell first changes into the work folder.
  command << "cd " << quoted(workDir_) << " && timeout -k 5 300 node " << quoted(driverPath()) << ' '
          << quoted(folder(options.testingBuild)) << " out out/script.txt --viewport=" << options.width << 'x'
          << options.height << " --scale=" << options.scale;
  if (!options.query.empty()) command << ' ' << quoted("--query=" + options.query);
  if (options.touch) command << " --touch";
  for (const auto &[name, file] : options.served) command << ' ' << quoted("--serve=" + name + "=" + file);
  command << " >out/stdout.txt 2>out/stderr.txt";
  const int status = std::system(command.str().c_str());
  // A shell ended by a signal gives -1; a driver stopped by timeout shows timeout's own exit
  // status instead of the driver's.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  errors = readText(outDir_ + "/stderr.txt");

  std::istringstream lines(readText(outDir_ + "/facts.txt"));
  // Each line is a name, one space, then the rest as the value; lines without a space are dropped,
  // and a repeated name keeps its last value.
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) facts[line.substr(0, space)] = line.substr(space + 1);
  }
}

PageRun::~PageRun() { runfolder::finish(workDir_, "page"); }

RgbImage PageRun::frame(const std::string &name) const { return readPpm(outDir_ + "/" + name + ".ppm"); }

std::string PageRun::fact(const std::string &name) const {
  auto it = facts.find(name);
  // A missing fact comes back as readable text rather than "", so a failed comparison names the
  // fact that was absent.
  return it == facts.end() ? std::string("(no fact ") + name + ")" : it->second;
}

std::string PageRun::describe() const {
  return "page driver exit " + std::to_string(exitCode) + "; stderr: " + errors +
         "; steps: " + readText(outDir_ + "/steps.txt");
}

}  // namespace scenario
