// Runs the web page (tools/web-build.sh's output in the build tree's web/)
// in headless Chromium through tests/web/page_driver.mjs, with a script in
// the scenario driver's language, in a fresh working directory; reads back
// the canvas dumps and the page's facts.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/scenario_image.h"

namespace scenario {

struct PageOptions {
  std::string query;  // appended to index.html, e.g. "?picture=cat.bmp"
  int width = 1280, height = 800;
  double scale = 1;    // device pixels per CSS pixel
  bool touch = false;  // a touch screen: the pointer is coarse
  // The page on the layer's test build (tools/web-build.sh with
  // CORVANE_WEB_TESTS=1), which takes CORVANE_* variables from its query.
  bool testingBuild = false;
  // Files in the working directory before the start: pictures, and raw bytes.
  std::vector<std::pair<std::string, RgbImage>> pictures;
  std::vector<std::pair<std::string, std::vector<char>>> files;
  // Served beside the page: the name in the URL, a file of the working directory.
  std::vector<std::pair<std::string, std::string>> served;
};

class PageRun {
 public:
  explicit PageRun(const std::string &script, const PageOptions &options = {});
  ~PageRun();  // removes the working directory unless the test has failed
  PageRun(const PageRun &) = delete;
  PageRun &operator=(const PageRun &) = delete;

  int exitCode = -1;                         // the driver's: 0 when every step was carried out
  std::string errors;                        // its standard error
  std::map<std::string, std::string> facts;  // NAME -> the JSON the page gave

  RgbImage frame(const std::string &name) const;  // a dump; empty when missing
  std::string fact(const std::string &name) const;
  std::string describe() const;

  // Why the page cannot be run here, or "" when it can: the page not built
  // (no emscripten), or no node, Chromium or playwright-core.
  static std::string whyUnavailable();
  // The folder of the page, or of its test build.
  static std::string folder(bool testingBuild = false);

 private:
  std::string workDir_, outDir_;
};

}  // namespace scenario
