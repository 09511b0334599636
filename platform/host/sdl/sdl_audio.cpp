// The SDL2 host's sound: an audio device playing silence while the
// primary buffer plays, opened only where an output is likely to exist.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sdl_host.h"

namespace layer::sdl {
namespace {

void SDLCALL fillSilence(void *, Uint8 *stream, int length) { std::memset(stream, 0, static_cast<size_t>(length)); }

// Whether SDL's default audio drivers can find anything: without a sound
// card or a sound server they fail anyway, and ALSA fills stderr doing so.
// A driver chosen through SDL_AUDIODRIVER is always tried.
bool soundOutputLikely() {
  const char *driver = std::getenv("SDL_AUDIODRIVER");
  if (driver && *driver) return true;
  if (access("/dev/snd", F_OK) == 0 || std::getenv("PULSE_SERVER")) return true;
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  const std::string base(runtime);
  return access((base + "/pulse/native").c_str(), F_OK) == 0 || access((base + "/pipewire-0").c_str(), F_OK) == 0;
}

}  // namespace

bool SdlHost::openAudio() {
  if (audio_) return true;
  if (finished_ || !soundOutputLikely() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = 22050;
  wanted.format = AUDIO_S16SYS;  // silence is all zero bytes
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = fillSilence;
  SDL_AudioSpec obtained{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (!audio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void SdlHost::closeAudio() {
  if (!audio_) return;
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace layer::sdl
