// A font's glyphs drawn through a glyph set of the program's own: most
// glyphs of a table's texts without the mask Xft composites every request
// through.
#pragma once

#include <cstddef>
#include <vector>

#include <FL/x.H>
#include <X11/Xft/Xft.h>
#include <X11/extensions/Xrender.h>

namespace quorix::internal {

// A font's glyphs kept once more in a glyph set of our own, their images
// read back as Xft draws them. Xft composites every request through a mask
// as large as all its glyphs together, which the X server allocates,
// clears and composites again; glyphs that share no pixel need no mask,
// and the X server then composites each glyph's box alone, to the same
// pixels. Only for a font whose glyphs are plain coverage: subpixel and
// colour glyphs stay with Xft.
class Own_glyphs {
public:
  // The font's own glyphs, made when first asked for.
  static Own_glyphs& of(XftFont* font);

  // Notes the glyphs not yet kept, for the next fetch.
  void want(std::vector<XftGlyphSpec> const& glyphs);
  // Reads back the glyphs wanted: one round trip to the X server.
  void fetch();
  // False once the font's glyphs turned out not to be plain coverage.
  bool plain() const { return set != 0; }
  // Draws the glyphs, fetched before, as XftGlyphSpecRender does: those
  // that share a pixel with another at once, the rest at the next flush,
  // which must come before anything else is drawn where they lie.
  void draw(Picture source, Picture into, std::vector<XftGlyphSpec> const& glyphs);
  void flush(Picture source, Picture into);

  Own_glyphs(Display* display, XftFont* font);
  Own_glyphs(Own_glyphs const&) = delete;
  Own_glyphs& operator=(Own_glyphs const&) = delete;

private:
  struct Placed {
    unsigned glyph;
    int x, y, left, right;
  };
  void composite(XRenderPictFormat const* mask, Picture source, Picture into, Placed const* first, std::size_t count);
  struct Known {
    XGlyphInfo info{};
    bool kept = false;
    bool wanted = false;
    std::vector<unsigned char> image;  // a byte of coverage per pixel, row after row
  };
  // Whether the two glyphs both cover some pixel.
  bool share_a_pixel(Placed const& a, Placed const& b) const;

  Display* display;
  XftFont* font;
  XRenderPictFormat const* a8;
  GlyphSet set = 0;  // goes with the display's connection
  std::vector<Known> known;  // by glyph
  std::vector<FT_UInt> wanted;
  std::vector<Placed> placed;
  std::vector<Placed> alone;  // for the next flush
  std::vector<Placed> touching;
  std::vector<std::size_t> joined;
  std::vector<Placed> group;
  std::vector<unsigned> ids;
  std::vector<XGlyphElt32> elements;
};

}  // namespace quorix::internal
