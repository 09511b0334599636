// Reading a BMP file for the decoder. Big files are mapped rather than read:
// their pixels are then copied once, from the page cache into the bitmap,
// instead of into a cleared buffer first.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "bmp_decoder.h"

namespace layer::gdi {
namespace {

constexpr size_t kMappedFileBytes = size_t(1) << 20;

// The whole file read into memory, then decoded.
BmpResult readAndDecode(int fd, size_t size) {
  BmpResult result;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc &) {
    result.error = BmpError::OutOfMemory;
    return result;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, bytes.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      result.error = BmpError::Unreadable;
      return result;
    }
    done += static_cast<size_t>(got);
  }
  return decodeBmp(bytes.data(), bytes.size());
}

}  // namespace

BmpResult decodeBmpFile(const char *path) {
  BmpResult result;
  struct stat info;
  if (!path || stat(path, &info) != 0) {
    result.error = errno == EACCES ? BmpError::Unreadable : BmpError::FileNotFound;
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = BmpError::NotAFile;
    return result;
  }
  if (static_cast<uint64_t>(info.st_size) > kBmpMaxFileBytes) {
    result.error = BmpError::FileTooLarge;
    return result;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = BmpError::Unreadable;
    return result;
  }
  const auto size = static_cast<size_t>(info.st_size);
  void *map = size >= kMappedFileBytes ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : MAP_FAILED;
  if (map == MAP_FAILED) {
    result = readAndDecode(fd, size);
  } else {
    result = decodeBmp(static_cast<const uint8_t *>(map), size);
    munmap(map, size);
  }
  close(fd);
  return result;
}

}  // namespace layer::gdi
