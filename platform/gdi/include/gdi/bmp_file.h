// What the layer's BMP reader tells tools outside the layer: why a file is
// refused, the limits it holds files to, and a decode that keeps only its
// verdict. The decoder itself, and the bitmaps it makes, are GDI's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace layer::gdi {

enum class BmpError {
  None,
  NotBitmap,               // no "BM" signature, or shorter than a file header
  BadHeader,               // info header of unknown size, or cut short
  BadDimensions,           // width or height zero, negative width, planes not 1
  TooLarge,                // a side over 32,768 or more than 256 MiB of pixels
  UnsupportedCompression,  // JPEG, PNG, OS/2 Huffman or RLE24, unknown codes
  UnsupportedBitCount,     // bit count not valid for the compression
  BadMasks,                // masks not contiguous, overlapping, past the pixel or past the file
  BadPalette,              // colour table past the file
  BadBitsOffset,           // pixel data said to start inside the headers or past the file
  ShortPixelData,          // fewer bytes than the rows need
  BadRle,                  // RLE stream writing outside the picture, or top-down RLE
  OutOfMemory,
  FileNotFound,
  NotAFile,     // a directory or other non-regular file
  Unreadable,   // cannot be opened or read in full
  FileTooLarge  // over 512 MiB
};

// A short English phrase for an error ("not a BMP file").
const char *describeBmpError(BmpError error);

constexpr int kBmpMaxSide = 32768;
constexpr uint64_t kBmpMaxPixelBytes = 256ull << 20;
constexpr uint64_t kBmpMaxFileBytes = 512ull << 20;

// Decodes a whole file held in memory as LoadImageA would and keeps only
// why it was refused (None when it was read). `data` may be null when
// `size` is 0.
BmpError checkBmp(const uint8_t *data, size_t size);

// Why the last LoadImageA call refused its bitmap (None after a success or a
// refusal that was not the decoder's), for tools that explain a failure.
BmpError lastImageLoadError();

}  // namespace layer::gdi
