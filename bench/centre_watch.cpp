// Launches a picture viewer and watches the middle of the X screen until the
// picture shows there: the time from launch to the picture visible, as a
// person sees it, whatever the program reports of itself. Reads a small
// square at the screen's centre every millisecond; once every pixel of it
// has the colour asked for (each channel within 4: a smoothing scaler may
// round a flat colour a little), prints the milliseconds since the launch, saves
// the centre of the screen as a PPM picture and ends the program (SIGTERM).
//
//   centre_watch RRGGBB SHOT.ppm PROGRAM [ARGUMENTS...]
//
// Exit code 0 when the colour showed within 20 s, 1 when it did not, 2 on
// wrong use or without an X display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern char **environ;

namespace {

constexpr int kWatched = 8;      // the square that must show the colour, in pixels
constexpr int kShotWidth = 160;  // the centre saved as a picture
constexpr int kShotHeight = 120;
constexpr double kGiveUpSeconds = 20;
constexpr int kTolerance = 4;

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

unsigned long rgbOf(XImage *image, int x, int y) {
  const unsigned long pixel = XGetPixel(image, x, y);
  auto channel = [&](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return (pixel >> shift) & 0xFF;
  };
  return (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) | channel(image->blue_mask);
}

bool centreShows(Display *display, Window root, int cx, int cy, unsigned long colour) {
  XImage *image =
      XGetImage(display, root, cx - kWatched / 2, cy - kWatched / 2, kWatched, kWatched, AllPlanes, ZPixmap);
  if (!image) return false;
  auto near = [&](unsigned long rgb, int shift) {
    const int difference = static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF);
    return difference <= kTolerance && difference >= -kTolerance;
  };
  bool all = true;
  for (int y = 0; y < kWatched && all; ++y)
    for (int x = 0; x < kWatched && all; ++x) {
      const unsigned long rgb = rgbOf(image, x, y);
      all = near(rgb, 16) && near(rgb, 8) && near(rgb, 0);
    }
  XDestroyImage(image);
  return all;
}

bool saveCentre(Display *display, Window root, int cx, int cy, const char *path) {
  XImage *image =
      XGetImage(display, root, cx - kShotWidth / 2, cy - kShotHeight / 2, kShotWidth, kShotHeight, AllPlanes, ZPixmap);
  if (!image) return false;
  FILE *file = std::fopen(path, "wb");
  if (file) {
    std::fprintf(file, "P6\n%d %d\n255\n", kShotWidth, kShotHeight);
    std::vector<unsigned char> row(kShotWidth * 3);
    for (int y = 0; y < kShotHeight; ++y) {
      for (int x = 0; x < kShotWidth; ++x) {
        const unsigned long rgb = rgbOf(image, x, y);
        row[x * 3] = static_cast<unsigned char>(rgb >> 16);
        row[x * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
        row[x * 3 + 2] = static_cast<unsigned char>(rgb);
      }
      std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
  }
  XDestroyImage(image);
  return file != nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: centre_watch RRGGBB SHOT.ppm PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const unsigned long colour = std::strtoul(argv[1], nullptr, 16);
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "centre_watch: no X display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const int cx = DisplayWidth(display, DefaultScreen(display)) / 2;
  const int cy = DisplayHeight(display, DefaultScreen(display)) / 2;
  // The program before may still be leaving the screen.
  for (int i = 0; centreShows(display, root, cx, cy, colour); ++i) {
    if (i == 5000) {
      std::fprintf(stderr, "centre_watch: the screen shows the colour before the launch\n");
      return 2;
    }
    usleep(1000);
  }

  pid_t pid = 0;
  const double launched = now();
  if (posix_spawnp(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::fprintf(stderr, "centre_watch: cannot start %s\n", argv[3]);
    return 2;
  }
  double shown = -1;
  while (now() - launched < kGiveUpSeconds) {
    if (centreShows(display, root, cx, cy, colour)) {
      shown = now() - launched;
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      break;
    }
    usleep(1000);
  }
  if (shown >= 0) {
    std::printf("%.1f\n", shown * 1000);
    saveCentre(display, root, cx, cy, argv[2]);
  } else {
    std::fprintf(stderr, "centre_watch: %s never showed %06lX at the centre\n", argv[3], colour);
  }
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(display);
  return shown >= 0 ? 0 : 1;
}
