// DirectSound: the default device holds the host's audio open while it
// lives, cooperative levels need a real window, and only the primary buffer
// is offered, playing in a loop.
#include <dsound.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "host/headless/headless_host.h"
#include "layer_test.h"
#include "support/test_window.h"

namespace {

class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { layer::reset(); }
  void TearDown() override { layer::reset(); }

  HWND makeWindow() { return testsupport::makePopupWindow("sound", 64, 64); }

  static DSBUFFERDESC primaryDescription() {
    DSBUFFERDESC description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = sizeof(DSBUFFERDESC);
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    return description;
  }

  // The device's primary buffer, as the screen asks for it.
  static IDirectSoundBuffer *primaryBuffer(IDirectSound *sound) {
    DSBUFFERDESC description = primaryDescription();
    IDirectSoundBuffer *buffer = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
    return buffer;
  }

  // A device with its cooperative level set for the desktop.
  IDirectSound *prioritySound() {
    IDirectSound *sound = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    if (sound) {
      EXPECT_EQ(sound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);
    }
    return sound;
  }
};

// Opening two devices and releasing them one by one shows that the host's output stays open while
// either device is alive and closes only when the last reference to the last device goes.
TEST_F(DirectSoundTest, TheDeviceHoldsTheAudioOutputWhileItLives) {
  IDirectSound *first = nullptr, *second = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &first, nullptr), DS_OK);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(layer::headless::isAudioOpen());
  ASSERT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DS_OK);

  first->AddRef();
  // AddRef then Release returns 1, so the count went from 1 to 2 and back; the next Release is the
  // final one.
  EXPECT_EQ(first->Release(), 1u);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_TRUE(layer::headless::isAudioOpen());  // the second device still plays
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_FALSE(layer::headless::isAudioOpen());
}

TEST_F(DirectSoundTest, CreationFailures) {
  // The pointer starts as a non-null value so that each failing call is seen to write null into it
  // rather than leave it as it was.
  IDirectSound *sound = reinterpret_cast<IDirectSound *>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);

  // Any device GUID other than the default (null) is refused with DSERR_NODRIVER.
  GUID someDevice = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(DirectSoundCreate(&someDevice, &sound, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(sound, nullptr);

  // A real device stands in as the outer object: any non-null outer is refused with
  // DSERR_NOAGGREGATION.
  IDirectSound *outer = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &outer, nullptr), DS_OK);
  EXPECT_EQ(DirectSoundCreate(nullptr, &sound, outer), DSERR_NOAGGREGATION);
  EXPECT_EQ(sound, nullptr);
  outer->Release();

  // With the headless host reporting no audio, creation fails with DSERR_NODRIVER and leaves
  // nothing open.
  layer::headless::setAudioAvailable(false);
  EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(sound, nullptr);
  EXPECT_FALSE(layer::headless::isAudioOpen());
}

TEST_F(DirectSoundTest, AnInjectedFaultOpensNothing) {
  // The injected code comes back from DirectSoundCreate, no device is made and no audio is opened,
  // but the call is still counted once.
  layer::injectFault("DirectSoundCreate", DSERR_ALLOCATED);
  IDirectSound *sound = nullptr;
  EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_ALLOCATED);
  EXPECT_EQ(sound, nullptr);
  EXPECT_FALSE(layer::headless::isAudioOpen());
  EXPECT_EQ(layer::countCalls("DirectSoundCreate"), 1u);
}

TEST_F(DirectSoundTest, CooperativeLevelNeedsAWindowAndALevel) {
  IDirectSound *sound = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
  HWND window = makeWindow();
  ASSERT_NE(window, nullptr);

  // A null handle, a handle that names no window, level 0 and any level past DSSCL_WRITEPRIMARY
  // are all refused with DSERR_INVALIDPARAM.
  EXPECT_EQ(sound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  EXPECT_EQ(sound->SetCooperativeLevel(reinterpret_cast<HWND>(0x12345), DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  EXPECT_EQ(sound->SetCooperativeLevel(window, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(sound->SetCooperativeLevel(window, DSSCL_WRITEPRIMARY + 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(sound->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
  // The desktop window is accepted even though the test did not create it.
  EXPECT_EQ(sound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);

  DestroyWindow(window);
  // After DestroyWindow the same handle no longer names a live window and is refused.
  EXPECT_EQ(sound->SetCooperativeLevel(window, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  auto calls = layer::callTexts({"IDirectSound::SetCooperativeLevel"});
  ASSERT_FALSE(calls.empty());
  // The refused calls are recorded as well, so index 5 is the sixth call, the desktop one; the
  // record names the device by its number and gives the level as its value, 2 for DSSCL_PRIORITY.
  EXPECT_EQ(calls[5], "IDirectSound::SetCooperativeLevel(directsound#1, desktop, 2)");
  sound->Release();
}

TEST_F(DirectSoundTest, ThePrimaryBufferNeedsALevelAndAPlainDescription) {
  IDirectSound *sound = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
  IDirectSoundBuffer *buffer = nullptr;
  DSBUFFERDESC description = primaryDescription();
  // Before any cooperative level is set, the primary buffer is refused with DSERR_PRIOLEVELNEEDED
  // and the out pointer stays null.
  EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(buffer, nullptr);
  ASSERT_EQ(sound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);

  EXPECT_EQ(sound->CreateSoundBuffer(nullptr, &buffer, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(sound->CreateSoundBuffer(&description, nullptr, nullptr), DSERR_INVALIDPARAM);

  // A dwSize larger than the structure, or zero, is refused with DSERR_INVALIDPARAM.
  DSBUFFERDESC wrongSize = primaryDescription();
  wrongSize.dwSize = sizeof(DSBUFFERDESC) + 4;
  EXPECT_EQ(sound->CreateSoundBuffer(&wrongSize, &buffer, nullptr), DSERR_INVALIDPARAM);
  wrongSize.dwSize = 0;
  EXPECT_EQ(sound->CreateSoundBuffer(&wrongSize, &buffer, nullptr), DSERR_INVALIDPARAM);

  DSBUFFERDESC sized = primaryDescription();
  // The primary buffer must not state a size or a format: setting dwBufferBytes or lpwfxFormat is
  // refused with DSERR_INVALIDPARAM.
  sized.dwBufferBytes = 4096;
  EXPECT_EQ(sound->CreateSoundBuffer(&sized, &buffer, nullptr), DSERR_INVALIDPARAM);
  WAVEFORMATEX wave;
  std::memset(&wave, 0, sizeof(wave));
  DSBUFFERDESC formatted = primaryDescription();
  formatted.lpwfxFormat = &wave;
  EXPECT_EQ(sound->CreateSoundBuffer(&formatted, &buffer, nullptr), DSERR_INVALIDPARAM);

  DSBUFFERDESC secondary = primaryDescription();
  // Without DSBCAPS_PRIMARYBUFFER this is a secondary buffer, refused with DSERR_UNSUPPORTED even
  // though its size and format are filled in.
  secondary.dwFlags = DSBCAPS_STATIC;
  secondary.dwBufferBytes = 4096;
  secondary.lpwfxFormat = &wave;
  EXPECT_EQ(sound->CreateSoundBuffer(&secondary, &buffer, nullptr), DSERR_UNSUPPORTED);
  EXPECT_EQ(buffer, nullptr);

  // The plain description refused at the start now succeeds, because the level has been set in
  // between.
  EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
  ASSERT_NE(buffer, nullptr);
  sound->Release();
}

TEST_F(DirectSoundTest, TheOlderDescriptionSizeIsAccepted) {
  IDirectSound *sound = prioritySound();
  ASSERT_NE(sound, nullptr);
  DSBUFFERDESC description = primaryDescription();
  // offsetof gives the size of the description up to, but not including, guid3DAlgorithm, and that
  // shorter size is accepted as well.
  description.dwSize = offsetof(DSBUFFERDESC, guid3DAlgorithm);
  IDirectSoundBuffer *buffer = nullptr;
  EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
  EXPECT_NE(buffer, nullptr);
  sound->Release();
}

TEST_F(DirectSoundTest, ThePrimaryBufferPlaysOnlyLooping) {
  IDirectSound *sound = prioritySound();
  ASSERT_NE(sound, nullptr);
  IDirectSoundBuffer *buffer = primaryBuffer(sound);
  ASSERT_NE(buffer, nullptr);

  // The status starts as a non-zero value, so a GetStatus that wrote nothing would show up as a
  // failure.
  DWORD status = 0xFFFF;
  EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(buffer->GetStatus(nullptr), DSERR_INVALIDPARAM);

  // Play needs its first argument and its priority to be 0 and the DSBPLAY_LOOPING flag set; each
  // refused call leaves the buffer stopped.
  EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Play(1, 0, DSBPLAY_LOOPING), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Play(0, 3, DSBPLAY_LOOPING), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);

  EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));

  EXPECT_EQ(buffer->Stop(), DS_OK);
  EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  // Stopping the buffer does not close the host's output; only releasing the device does.
  EXPECT_TRUE(layer::headless::isAudioOpen());
  sound->Release();
  EXPECT_FALSE(layer::headless::isAudioOpen());
}

TEST_F(DirectSoundTest, ThereIsOnePrimaryBufferPerDevice) {
  IDirectSound *sound = prioritySound();
  ASSERT_NE(sound, nullptr);
  // The second request returns the same object with one more reference, which is why releasing it
  // returns 1 and playback goes on.
  IDirectSoundBuffer *first = primaryBuffer(sound), *second = primaryBuffer(sound);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  ASSERT_EQ(first->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(second->Release(), 1u);
  DWORD status = 0;
  EXPECT_EQ(first->GetStatus(&status), DS_OK);
  EXPECT_EQ(status & DSBSTATUS_PLAYING, static_cast<DWORD>(DSBSTATUS_PLAYING));

  // Once released to nothing, a new request makes a new, silent buffer.
  EXPECT_EQ(first->Release(), 0u);
  // After the last reference is gone the device hands out a fresh buffer whose status is 0, not
  // the old playing one.
  IDirectSoundBuffer *third = primaryBuffer(sound);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  sound->Release();
}

TEST_F(DirectSoundTest, ResetClosesTheAudioOfForgottenDevices) {
  IDirectSound *sound = prioritySound();
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(layer::headless::isAudioOpen());
  // The device is never released here: layer::reset() alone closes its audio.
  layer::reset();
  EXPECT_FALSE(layer::headless::isAudioOpen());
  // Numbering starts again, as in a fresh process.
  ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
  // Level 1 in the record is DSSCL_NORMAL, and the device is numbered #1 again after the reset.
  sound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_NORMAL);
  EXPECT_EQ(layer::callTexts({"IDirectSound::SetCooperativeLevel"}).back(),
            "IDirectSound::SetCooperativeLevel(directsound#1, desktop, 1)");
  sound->Release();
}

}  // namespace
