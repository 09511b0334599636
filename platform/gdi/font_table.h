// Faces rendered ahead of time into a table that the program compiles in,
// for builds that have no fontconfig and no FreeType (the web page).
// make_glyph_table writes the table from the faces that openFace gives on
// the build machine, so its glyphs are those the Linux program draws.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "font_face.h"

namespace layer::gdi {

struct TableGlyph {
  int16_t advance, left, top, width, rows;
  uint32_t bits;  // offset of its rows in the face's bits, (width + 7) / 8 bytes a row
};

struct TableFace {
  // The request the face answers: a face name (the one asked for or the
  // family found for it), cell or em height, width, weight, italic.
  const char *requestedName;
  const char *family;
  int height, width, weight;
  bool italic;
  TEXTMETRICA metrics;
  int underlineTop, underlineRows, strikeOutTop, strikeOutRows, maxLeftOverhang;
  const TableGlyph *glyphs;  // 256, by ANSI character
  const uint8_t *bits;
};

// The generated table.
extern const TableFace kTableFaces[];
extern const size_t kTableFaceCount;

// The table's face for a request, or null.
const TableFace *findTableFace(const FontRequest &request);

// A face holding every glyph of a table face.
std::shared_ptr<FontFace> faceFromTable(const TableFace &table);

}  // namespace layer::gdi
