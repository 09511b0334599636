// The glyph table that builds without FreeType compile in, made by
// make_glyph_table on this machine: against the faces GDI's own fontconfig
// and FreeType code gives here, the same cell metrics and every glyph bit
// for bit; and which requests it answers.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi/font_face.h"
#include "gdi/font_table.h"
#include "layer_test.h"

using namespace layer::gdi;

namespace {

// Checks that the glyph table compiled into the build matches, for each entry, the face that
// openFace finds live for the same request, and that findTableFace answers only exact requests.
// requestOf copies an entry's height, width, weight and italic into a FontRequest under a chosen
// name, so a test can vary a single field. The first test compares each pair's whole TEXTMETRICA
// byte for byte, then its family, underline, strike-out and overhang, then the placement and bits
// of all 256 character codes. The second looks the first entry up by its requested name and by its
// upper-cased family, and expects null for a wrong name, a taller height, bold weight or flipped
// italic.
FontRequest requestOf(const TableFace &table, const char *name) {
  FontRequest request;
  request.faceName = name;
  request.height = table.height;
  request.width = table.width;
  request.weight = table.weight;
  request.italic = table.italic;
  return request;
}

TEST(GlyphTable, HoldsExactlyTheGlyphsGdiDrawsOnLinux) {
  layer::reset();
  ASSERT_GT(kTableFaceCount, 0u);
  for (size_t i = 0; i < kTableFaceCount; ++i) {
    const TableFace &table = kTableFaces[i];
    SCOPED_TRACE(table.requestedName);
    std::shared_ptr<FontFace> drawn = openFace(requestOf(table, table.requestedName));
    // ASSERT stops the test at the first entry fontconfig cannot resolve, since the comparisons
    // below would otherwise dereference a null face.
    ASSERT_TRUE(drawn) << "fontconfig finds no face now";
    std::shared_ptr<FontFace> tabled = faceFromTable(table);
    EXPECT_EQ(std::memcmp(&tabled->metrics, &drawn->metrics, sizeof(TEXTMETRICA)), 0);
    EXPECT_EQ(tabled->family, drawn->family);
    EXPECT_EQ(tabled->underlineTop, drawn->underlineTop);
    EXPECT_EQ(tabled->underlineRows, drawn->underlineRows);
    EXPECT_EQ(tabled->strikeOutTop, drawn->strikeOutTop);
    EXPECT_EQ(tabled->strikeOutRows, drawn->strikeOutRows);
    EXPECT_EQ(tabled->maxLeftOverhang, drawn->maxLeftOverhang);
    for (int c = 0; c < 256; ++c) {
      const Glyph &want = drawn->glyph(static_cast<unsigned char>(c));
      const Glyph &got = tabled->glyph(static_cast<unsigned char>(c));
      EXPECT_EQ((std::vector<int>{got.advance, got.left, got.top, got.width, got.rows, got.pitch}),
                (std::vector<int>{want.advance, want.left, want.top, want.width, want.rows, want.pitch}))
          << "character " << c;
      EXPECT_EQ(got.bits, want.bits) << "character " << c;
    }
  }
}

TEST(GlyphTable, AnswersItsRequestByEitherNameInAnyCaseAndNothingElse) {
  const TableFace &table = kTableFaces[0];
  EXPECT_EQ(findTableFace(requestOf(table, table.requestedName)), &table);
  std::string upper = table.family;
  // toupper gets each byte as unsigned char because passing it a negative char is undefined.
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(findTableFace(requestOf(table, upper.c_str())), &table);
  EXPECT_EQ(findTableFace(requestOf(table, "No Such Face")), nullptr);
  FontRequest other = requestOf(table, table.requestedName);
  other.height += 1;
  EXPECT_EQ(findTableFace(other), nullptr);
  other = requestOf(table, table.requestedName);
  other.weight = FW_BOLD;
  EXPECT_EQ(findTableFace(other), nullptr);
  other = requestOf(table, table.requestedName);
  other.italic = !other.italic;
  EXPECT_EQ(findTableFace(other), nullptr);
}

}  // namespace
