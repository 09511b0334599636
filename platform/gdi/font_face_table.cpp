// Faces for builds without fontconfig and FreeType: those of the generated
// glyph table (gdi/font_table.h). A request the table does not answer finds
// no face, and text falls back to the built-in font, as on Linux when
// fontconfig finds nothing.
#include <map>

#include "core/reset.h"
#include "font_face.h"
#include "font_table.h"
#include "gdi/gdi_testing.h"
#include "gdi/text_pen.h"

namespace layer::gdi {
namespace {

struct TableFonts {
  bool lookupEnabled = true;
  // Made on first use and kept: the table is small and fixed.
  std::map<const TableFace *, std::shared_ptr<FontFace>> faces;
};

TableFonts &fonts() {
  static TableFonts *f = new TableFonts;  // never destroyed: text may be drawn during static destruction
  return *f;
}

[[maybe_unused]] const bool registered = (registerReset([] { fonts().lookupEnabled = true; }), true);

}  // namespace

FontFace::~FontFace() = default;

// Every glyph of a table face is there from the start, and the built-in
// face makes its own.
void FontFace::load(unsigned char c) { glyphs[c].loaded = true; }

std::shared_ptr<FontFace> openFace(const FontRequest &request) {
  TableFonts &f = fonts();
  if (!f.lookupEnabled) return nullptr;
  const TableFace *table = findTableFace(request);
  if (!table) return nullptr;
  std::shared_ptr<FontFace> &face = f.faces[table];
  if (!face) face = faceFromTable(*table);
  return face;
}

void setFaceLookupEnabled(bool enabled) { fonts().lookupEnabled = enabled; }

void prepareFonts() {}

void confirmFontMatches() {}  // faces from the table: no fontconfig answers kept

}  // namespace layer::gdi
