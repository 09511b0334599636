/*
 * Runs the scenario driver in a forked child inside a fresh run folder and turns the text files it
 * leaves in out/ into ScenarioRun fields. The constructor first fills the folder: intro picture,
 * extra pictures, the prepare callback, then the script. It can hand the folders to another user,
 * runs the child under a deadline, and calls readResults once. frame, callsAfter, callsNamed and
 * describe only read those fields or out/ afterwards, and introPicture caches the sample picture
 * for comparisons.
 */
#include "support/scenario_run.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/run_folder.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> readLines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> split(const std::string &line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// The driver that tests/scenario.cmake builds beside the tests.
std::string driverPath() {
  if (const char *path = std::getenv("CORVANE_SCENARIO_PROGRAM")) return path;
  return std::string(CORVANE_BINARY_DIR) + "/tests/corvane_scenario";
}

// Starts the driver in `workDir` and waits for it to end, killing it when
// it runs past its time.
void runDriver(const std::string &workDir, const std::string &outDir, const std::string &scriptPath,
               const Options &options, ScenarioRun &run) {
  // In the child, setup failures exit with 126 and a failed exec with 127, so those codes surface
  // as exitCode.
  pid_t child = fork();
  // If fork fails, nothing runs: exitCode stays -1 with no signal and no timeout.
  if (child < 0) return;
  if (child == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    // CORVANE_FAULTS is cleared before options.environment is applied, so a test can still set it
    // explicitly for the driver.
    unsetenv("CORVANE_FAULTS");
    for (const auto &[name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    setenv("CORVANE_QUIET_DEBUG", "1", 1);
    // The output files are opened before the identity change, so they are created as this
    // process's user.
    if (!freopen((outDir + "/stdout.txt").c_str(), "w", stdout)) _exit(126);
    if (!freopen((outDir + "/stderr.txt").c_str(), "w", stderr)) _exit(126);
    // setgroups, then setgid, then setuid: once the user id is dropped, the process could no
    // longer change its groups or group id.
    if (options.runAs != 0 && (setgroups(0, nullptr) != 0 || setgid(options.runAs) != 0 || setuid(options.runAs) != 0))
      _exit(126);
    std::string program = driverPath();
    std::vector<std::string> words = {program, outDir, scriptPath};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  int status = 0;
  // Polls every 2 ms instead of blocking so the deadline can be checked; the default 240 seconds
  // allows about 120000 polls.
  while (waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > deadline) {
      // After SIGKILL, the blocking waitpid reaps the child. exitCode and signal stay unset, and
      // only timedOut records the kill.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      run.timedOut = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Without WUNTRACED a reaped child either exited or was signalled, so exactly one of these
  // fields is set.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
}

}  // namespace

std::string introPath() { return std::string(CORVANE_SOURCE_DIR) + "/assets/intro.bmp"; }

const RgbImage &introPicture() {
  static const RgbImage picture = readBmp24(introPath());
  return picture;
}

ScenarioRun::ScenarioRun(const std::string &script, const Options &options) {
  workDir_ = runfolder::make("e2e-runs", "scenario");
  if (workDir_.empty()) return;
  outDir_ = workDir_ + "/out";
  if (options.withPicture) fs::copy_file(introPath(), workDir_ + "/intro.bmp");
  for (const auto &[name, picture] : options.pictures) writeBmp24(workDir_ + "/" + name, picture);
  // prepare runs after the pictures are written, so it can replace or remove them.
  if (options.prepare) options.prepare(workDir_);
  std::string scriptPath = outDir_ + "/script.txt";
  std::ofstream(scriptPath) << script << '\n';
  if (options.runAs != 0) {
    // Only the two folders change owner; the script and pictures already inside keep this
    // process's owner.
    for (const std::string &directory : {workDir_, outDir_})
      if (chown(directory.c_str(), options.runAs, options.runAs) != 0) {
        ADD_FAILURE() << "cannot hand " << directory << " over";
        // Returning here skips the run: reported stays false and exitCode stays -1.
        return;
      }
  }

  runDriver(workDir_, outDir_, scriptPath, options, *this);
  readResults();
}

void ScenarioRun::readResults() {
  // Each line is a key, a space and a value; a bare key gets "". Any line sets reported, even an
  // unknown key. Single-value keys keep their last value, while busy, problem and note accumulate.
  for (const std::string &line : readLines(outDir_ + "/result.txt")) {
    reported = true;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "cursor")
      cursorCounter = std::atoi(value.c_str());
    else if (key == "presented")
      presented = std::strtoul(value.c_str(), nullptr, 10);
    else if (key == "status")
      status = value;
    else if (key == "picture")
      picture = value;
    else if (key == "area")
      areaBlack = value == "black";
    else if (key == "busy")
      busy.push_back(value);
    else if (key == "problem")
      problems.push_back(value);
    else if (key == "note")
      notes.push_back(value);
  }
  for (const std::string &line : readLines(outDir_ + "/counts.txt")) {
    std::vector<std::string> f = split(line, ' ');
    // The lone word "end" sets finished. Count lines need exactly three fields: group, call name,
    // count. Any group other than first or second goes into total.
    if (f.size() == 1 && f[0] == "end") finished = true;
    if (f.size() != 3) continue;
    auto &counts = f[0] == "first" ? first : f[0] == "second" ? second : total;
    counts[f[1]] = std::strtoul(f[2].c_str(), nullptr, 10);
  }
  calls = readLines(outDir_ + "/calls.txt");
  for (const std::string &line : readLines(outDir_ + "/steps.txt")) {
    std::vector<std::string> f = split(line, '\t');
    // Lines with fewer than five tab-separated fields are skipped; the fourth field "1" means the
    // cursor was visible.
    if (f.size() < 5) continue;
    steps.push_back({std::strtoul(f[0].c_str(), nullptr, 10), std::strtoul(f[1].c_str(), nullptr, 10),
                     std::atoi(f[2].c_str()), f[3] == "1", f[4]});
  }
  for (const std::string &line : readLines(outDir_ + "/boxes.txt")) {
    std::vector<std::string> f = split(line, '\t');
    if (f.size() < 4) continue;
    // Box lines hold caption, text and type, and are owned when the fourth field is "owner".
    boxes.push_back({f[0], f[1], static_cast<unsigned>(std::strtoul(f[2].c_str(), nullptr, 10)), f[3] == "owner"});
  }
  debug = readLines(outDir_ + "/debug.txt");
  std::ifstream err(outDir_ + "/stderr.txt");
  std::ostringstream text;
  text << err.rdbuf();
  errors = text.str();
}

ScenarioRun::~ScenarioRun() { runfolder::finish(workDir_, "scenario"); }

RgbImage ScenarioRun::frame(const std::string &name) const { return readPpm(outDir_ + "/" + name + ".ppm"); }

std::vector<std::string> ScenarioRun::callsAfter(const std::string &marker) const {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string &line : calls) {
    // Marker lines start with "== ". Collecting begins after the first marker whose name matches
    // and stops at the next marker of any name, so markers A, B, A return only the section after
    // the first A.
    if (line.rfind("== ", 0) == 0) {
      if (inside) break;
      inside = line.substr(3) == marker;
      continue;
    }
    if (inside) out.push_back(line);
  }
  return out;
}

std::vector<std::string> ScenarioRun::callsNamed(const std::string &prefix) const {
  std::vector<std::string> out;
  for (const std::string &line : calls)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

std::string ScenarioRun::describe() const {
  std::ostringstream out;
  if (timedOut)
    out << "timed out";
  else if (signal)
    out << "killed by signal " << signal;
  else
    out << "exit " << exitCode;
  out << ", status \"" << status << "\", " << presented << " frames, picture " << (picture.empty() ? "?" : picture);
  for (const BoxRecord &b : boxes) out << ", box \"" << b.caption << "\": \"" << b.text << "\"";
  for (const std::string &p : problems) out << ", problem: " << p;
  for (const std::string &b : busy) out << ", busy: " << b;
  for (const std::string &n : notes) out << ", note: " << n;
  if (!finished) out << ", no end of process reported";
  // Standard error is cut to 2000 characters to keep failure messages readable.
  out << ", stderr: " << errors.substr(0, 2000) << " (files in " << workDir_ << ")";
  return out.str();
}

}  // namespace scenario
