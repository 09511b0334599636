/*
 * Matches font requests against the compiled-in face table and builds a face holding all 256
 * glyphs of a match.
 */
#include "font_table.h"

#include <strings.h>

namespace layer::gdi {

const TableFace *findTableFace(const FontRequest &request) {
  for (size_t i = 0; i < kTableFaceCount; ++i) {
    const TableFace &face = kTableFaces[i];
    const char *name = request.faceName.c_str();
    // A face answers either its requested name or its family, ignoring case; height, width, weight
    // and italic must all match exactly, and the first matching entry wins.
    const bool named = strcasecmp(name, face.requestedName) == 0 || strcasecmp(name, face.family) == 0;
    if (named && request.height == face.height && request.width == face.width && request.weight == face.weight &&
        request.italic == face.italic)
      return &face;
  }
  return nullptr;
}

std::shared_ptr<FontFace> faceFromTable(const TableFace &table) {
  auto face = std::make_shared<FontFace>();
  face->metrics = table.metrics;
  face->underlineTop = table.underlineTop;
  face->underlineRows = table.underlineRows;
  face->strikeOutTop = table.strikeOutTop;
  face->strikeOutRows = table.strikeOutRows;
  face->maxLeftOverhang = table.maxLeftOverhang;
  face->family = table.family;
  for (int c = 0; c < 256; ++c) {
    const TableGlyph &from = table.glyphs[c];
    Glyph &g = face->glyphs[c];
    g.loaded = true;
    g.advance = from.advance;
    g.left = from.left;
    g.top = from.top;
    g.width = from.width;
    g.rows = from.rows;
    // Rows are whole bytes at one bit a pixel: a glyph 10 pixels wide takes 2 bytes a row.
    g.pitch = (from.width + 7) / 8;
    const uint8_t *bits = table.bits + from.bits;
    g.bits.assign(bits, bits + static_cast<size_t>(g.pitch) * g.rows);
  }
  return face;
}

}  // namespace layer::gdi
