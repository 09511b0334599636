/*
 * Keeps fontconfig's answers in a map keyed by request. The first lookup or store reads the map
 * from the cache file, and the whole map is written back whenever a stored answer changes. An
 * answer counts only while its file still has the recorded size and modification time, so an
 * edited or replaced font sends the request back to fontconfig.
 */
#include "font_match_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/reset.h"

namespace layer::gdi {
namespace {

// Equality compares all four fields, so an answer goes stale as soon as its file's size or time
// moves.
struct Answer {
  std::string file;
  int index = 0;
  long long size = 0, modified = 0;  // the file's, in bytes and nanoseconds since the epoch
  bool operator==(const Answer &) const = default;
};

struct Cache {
  bool loaded = false;
  std::map<std::string, Answer> answers;
};

void forget();

Cache &cache() { return lazyState<Cache>(forget); }

// After layer::reset() the next lookup reads the file again, as a new run would.
void forget() { cache() = Cache{}; }

// Fails for a missing path or anything but a regular file, such as a folder; 3 s and 5 ns give a
// modified value of 3000000005.
bool describeFile(const std::string &file, Answer *answer) {
  struct stat info;
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  answer->size = static_cast<long long>(info.st_size);
  answer->modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return true;
}

void load(Cache &c) {
  // Set before anything can fail, so a missing or unreadable file is tried once until the next
  // reset, not on every lookup.
  c.loaded = true;
  const std::string path = fontMatchCachePath();
  if (path.empty()) return;
  FILE *in = std::fopen(path.c_str(), "r");
  if (!in) return;
  char line[4096];
  while (std::fgets(line, sizeof line, in)) {
    std::istringstream fields(line);
    std::string request, file, index, size, modified;
    // A line with fewer than five tab-separated fields is skipped, and a later line for the same
    // request replaces an earlier one; a line longer than 4095 characters arrives in pieces, each
    // parsed on its own.
    if (!std::getline(fields, request, '\t') || !std::getline(fields, file, '\t') ||
        !std::getline(fields, index, '\t') || !std::getline(fields, size, '\t') || !std::getline(fields, modified))
      continue;
    c.answers[request] = Answer{file, std::atoi(index.c_str()), std::atoll(size.c_str()), std::atoll(modified.c_str())};
  }
  std::fclose(in);
}

bool makeFolders(const std::string &path) {
  // Creates each parent folder in turn, starting past the leading slash; an existing folder is
  // fine, and the last component, the file itself, is never made.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Written whole to a file beside it and moved into place, so that a run
// never reads half of another run's answers.
void save(const Cache &c) {
  const std::string path = fontMatchCachePath();
  if (path.empty() || !makeFolders(path)) return;
  const std::string temporary = path + "." + std::to_string(getpid());
  FILE *out = std::fopen(temporary.c_str(), "w");
  if (!out) return;
  for (const auto &[request, a] : c.answers)
    std::fprintf(out, "%s\t%s\t%d\t%lld\t%lld\n", request.c_str(), a.file.c_str(), a.index, a.size, a.modified);
  const bool written = std::fclose(out) == 0;
  // On a failed write or move the temporary file is removed and the old cache file stays as it
  // was.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

// A tab or newline would break the one-line format, so such answers are not kept.
bool fitsALine(const std::string &text) { return text.find_first_of("\t\n") == std::string::npos; }

}  // namespace

std::string fontMatchCachePath() {
  const char *cacheHome = std::getenv("XDG_CACHE_HOME");
  if (cacheHome && cacheHome[0] == '/') return std::string(cacheHome) + "/corvane/font-matches";
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/corvane/font-matches";
  return {};
}

bool rememberedMatch(const std::string &request, std::string *file, int *index) {
  Cache &c = cache();
  if (!c.loaded) load(c);
  auto found = c.answers.find(request);
  if (found == c.answers.end()) return false;
  Answer now;
  now.file = found->second.file;
  now.index = found->second.index;
  // The file's current size and time are read into a copy and compared with the whole stored
  // answer.
  if (!describeFile(now.file, &now) || !(now == found->second)) return false;
  *file = now.file;
  *index = now.index;
  return true;
}

void rememberMatch(const std::string &request, const std::string &file, int index) {
  Cache &c = cache();
  if (!c.loaded) load(c);
  Answer answer;
  answer.file = file;
  answer.index = index;
  if (!fitsALine(request) || !fitsALine(file) || !describeFile(file, &answer)) return;
  auto found = c.answers.find(request);
  // An unchanged answer skips rewriting the file.
  if (found != c.answers.end() && found->second == answer) return;
  c.answers[request] = answer;
  save(c);
}

}  // namespace layer::gdi
