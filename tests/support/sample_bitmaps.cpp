/*
 * Builds a catalogue of small BMP files once, on first use, by filling BmpContents descriptions
 * and passing each to the test BMP writer. Name lookup and a few raw-file helpers sit beside it.
 * All pictures share one colour ramp and one pixel pattern, so every palette entry and packed
 * pixel is deterministic. The catalogue is a function-local static, so later calls to
 * sampleBitmaps or sampleBitmap reuse the same vector and references into it stay valid.
 */
#include "support/sample_bitmaps.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/bmp_writer.h"

namespace bmptest {
namespace {

// BMP header compression codes: BI_RLE8, BI_RLE4, BI_BITFIELDS and BI_ALPHABITFIELDS.
constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// Colour c of a small gradient, 0x00RRGGBB.
uint32_t rampColor(int i) { return bmpColor((i * 53) & 0xFF, (i * 97 + 40) & 0xFF, (255 - i * 31) & 0xFF); }

std::vector<uint32_t> ramp(int count) {
  std::vector<uint32_t> palette;
  for (int i = 0; i < count; ++i) palette.push_back(rampColor(i));
  return palette;
}

// Pixel values for w by h pixels at `bits` bits: indices below `colors`, or packed values.
std::vector<uint32_t> pattern(int w, int h, int bits, int colors) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // i = 7x + 3y makes neighbouring pixels differ; for example, x=2, y=1 gives 17, which at 4
      // bits with 16 colours becomes index 1.
      int i = x * 7 + y * 3;
      // The colors argument is only read at 8 bits or fewer, so packed callers may pass 0. At 16
      // bits a hashed value is cut to 15 bits with 0x7FFF. At 32 bits the top bit is set, so the
      // fourth byte is never zero.
      if (bits <= 8)
        pixels.push_back(static_cast<uint32_t>(i % colors));
      else if (bits == 16)
        pixels.push_back(static_cast<uint32_t>((i * 2654435761u) >> 16) & 0x7FFF);
      else
        pixels.push_back(rampColor(i) | (bits == 32 ? 0x80000000u : 0));
    }
  return pixels;
}

BmpContents indexed(int w, int h, int bits, int headerSize) {
  BmpContents s;
  s.width = w;
  s.height = h;
  s.bitsPerPixel = bits;
  s.headerSize = headerSize;
  // A full table of 1 << bits entries (2, 4, 16 or 256), so every index the pattern makes has a
  // colour.
  s.palette = ramp(1 << bits);
  s.pixels = pattern(w, h, bits, 1 << bits);
  return s;
}

// Packed pixels hold their colour directly, so no palette is filled.
BmpContents packed(int w, int h, int bits, int headerSize, bool topDown = false) {
  BmpContents s;
  s.width = w;
  s.height = h;
  s.bitsPerPixel = bits;
  s.headerSize = headerSize;
  s.topDown = topDown;
  s.pixels = pattern(w, h, bits, 0);
  return s;
}

BmpContents bitFields(int w, int h, int bits, int headerSize, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0,
                      uint32_t compression = kBitFields) {
  // Reuses packed for size and pixels; a defaults to 0, which leaves no alpha mask.
  BmpContents s = packed(w, h, bits, headerSize);
  s.compression = compression;
  s.redMask = r, s.greenMask = g, s.blueMask = b, s.alphaMask = a;
  return s;
}

BmpContents rle(int w, int h, bool four, const RleStream &stream, int colors) {
  BmpContents s;
  s.width = w;
  s.height = h;
  s.bitsPerPixel = four ? 4 : 8;
  s.compression = four ? kRle4 : kRle8;
  s.palette = ramp(colors);
  // The encoded stream is stored as rawBits, and pixels stays empty.
  s.rawBits = stream.bytes;
  return s;
}

std::vector<SampleBitmap> build() {
  std::vector<SampleBitmap> all;
  // Each entry keeps the writer's bytes with the picture's size; isRle marks streams that may end
  // early.
  auto add = [&](const std::string &name, const BmpContents &bmp, bool isRle = false) {
    all.push_back(SampleBitmap{name, bmptest::writeBmp(bmp), bmp.width, bmp.height, isRle});
  };
  add("pal1_13x7.bmp", indexed(13, 7, 1, 40));
  add("pal2_9x5.bmp", indexed(9, 5, 2, 40));
  add("pal4_11x6.bmp", indexed(11, 6, 4, 40));
  add("pal8_7x9.bmp", indexed(7, 9, 8, 40));
  add("pal8_core_5x3.bmp", indexed(5, 3, 8, 12));
  add("pal4_core_7x4.bmp", indexed(7, 4, 4, 12));
  add("pal1_core_17x2.bmp", indexed(17, 2, 1, 12));
  add("pal8_os2v2_6x5.bmp", indexed(6, 5, 8, 64));
  add("pal4_os2v2short_5x5.bmp", indexed(5, 5, 4, 16));
  add("pal8_v4_3x3.bmp", indexed(3, 3, 8, 108));
  add("pal8_v5_4x2.bmp", indexed(4, 2, 8, 124));
  {
    BmpContents s = indexed(9, 4, 8, 40);
    s.palette.resize(5);  // indices up to 7 point past the table
    // The pattern is redrawn over 8 values so that indices 5, 6 and 7 actually occur.
    s.pixels = pattern(9, 4, 8, 8);
    add("pal8_past_palette_9x4.bmp", s);
  }
  {
    BmpContents s = indexed(6, 6, 8, 40);
    s.palette.resize(3);
    // colorsUsed matches the 3-entry palette, and the pattern keeps every index below 3.
    s.colorsUsed = 3;
    s.pixels = pattern(6, 6, 8, 3);
    add("pal8_colorsused3_6x6.bmp", s);
  }
  add("rgb16_555_7x5.bmp", packed(7, 5, 16, 40));
  add("rgb24_13x7.bmp", packed(13, 7, 24, 40));
  add("rgb24_topdown_5x9.bmp", packed(5, 9, 24, 40, true));
  add("rgb24_1x1.bmp", packed(1, 1, 24, 40));
  add("rgb32_6x3.bmp", packed(6, 3, 32, 40));
  add("rgb32_topdown_3x7.bmp", packed(3, 7, 32, 40, true));
  add("bitfields16_565_9x4.bmp", bitFields(9, 4, 16, 40, 0xF800, 0x07E0, 0x001F));
  add("bitfields16_444_5x5.bmp", bitFields(5, 5, 16, 56, 0x0F00, 0x00F0, 0x000F, 0xF000));
  add("bitfields16_v4_565_3x6.bmp", bitFields(3, 6, 16, 108, 0xF800, 0x07E0, 0x001F));
  add("bitfields32_bgr_5x4.bmp", bitFields(5, 4, 32, 40, 0x000000FF, 0x0000FF00, 0x00FF0000));
  add("bitfields32_v5_7x3.bmp", bitFields(7, 3, 32, 124, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
  add("bitfields32_52_4x4.bmp", bitFields(4, 4, 32, 52, 0x3FF00000, 0x000FFC00, 0x000003FF));
  add("alphabitfields32_3x3.bmp",
      bitFields(3, 3, 32, 40, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kAlphaBitFields));
  {
    RleStream s;
    // Each row's runs and literals add up to at most 13 pixels; the first row is 5 + 4 + 4. Deltas
    // move the position before the later runs, so some pixels get no data.
    s.run(5, 1).absolute({2, 3, 4, 5}).run(4, 6).endOfLine();
    s.delta(3, 1).run(6, 7).endOfLine();
    s.absolute({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}).endOfLine();
    s.run(13, 9).endOfLine().delta(2, 1).run(3, 4).endOfBitmap();
    add("rle8_delta_13x7.bmp", rle(13, 7, false, s, 16), true);
  }
  {
    RleStream s;
    // In RLE4 a run alternates the byte's two nibbles, so 0x12 over 7 pixels gives 1,2,1,2,1,2,1.
    s.run(7, 0x12).absolute({1, 2, 3, 4, 5}, true).endOfLine();
    s.run(12, 0x34).endOfLine().delta(5, 1).run(4, 0x56).endOfLine();
    s.absolute({7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12}, true).endOfBitmap();
    add("rle4_delta_12x5.bmp", rle(12, 5, true, s, 16), true);
  }
  {
    RleStream s;  // no end-of-bitmap marker: the stream just stops
    // Only two of the three rows get data; the third is never written.
    s.run(4, 2).endOfLine().run(4, 3);
    add("rle8_unterminated_4x3.bmp", rle(4, 3, false, s, 4), true);
  }
  {
    // Encoded by the writer with each row's padding pixel in its runs.
    BmpContents s = indexed(7, 5, 8, 40);
    s.compression = kRle8;
    // A width of 7 at 8 bits gives 7-byte rows padded to 8, which is the padding pixel meant
    // above. The 16-entry palette covers the pattern's 16 values.
    s.palette.resize(16);
    s.pixels = pattern(7, 5, 8, 16);
    s.rleCarriesPadding = true;
    add("rle8_padded_7x5.bmp", s, true);
  }
  return all;
}

}  // namespace

const std::vector<SampleBitmap> &sampleBitmaps() {
  // Built on the first call only; C++11 makes this initialisation thread-safe.
  static const std::vector<SampleBitmap> all = build();
  return all;
}

const SampleBitmap &sampleBitmap(const std::string &name) {
  for (const SampleBitmap &b : sampleBitmaps())
    if (b.name == name) return b;
  std::fprintf(stderr, "no sample bitmap named %s\n", name.c_str());
  // Returning a reference leaves nothing to return for an unknown name, so a mistyped name stops
  // the program with a message.
  std::abort();
}

std::vector<uint8_t> pngSignatureFile() {
  // A PNG signature and the start of an IHDR chunk for a 640x480 picture.
  return {0x89, 'P', 'N',  'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
          0,    2,   0x80, 0,   0,    1,    0xE0, 8,    2, 0, 0, 0,  0x15, 0x14, 0x15, 0x27};
}

std::vector<uint8_t> textFile() {
  const std::string text = "BMP? No: this is a text file that someone named intro.bmp.\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty vector may have a null data pointer, so it counts as written without calling fwrite.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose always runs, and a failed close, such as a failed flush of buffered bytes, also yields
  // false.
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> readFile(const std::string &path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};  // reading a directory would throw
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep the declaration from parsing as a function.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace bmptest
