/*
 * Keeps a font's glyph images in an X Render glyph set and draws texts from it, so that Xft
 * renders a glyph only when it is first wanted. want notes the glyphs of a text, fetch renders and
 * uploads those noted, and draw relies on the records and images these two leave in known, so it
 * comes after them. draw sends glyphs that share pixels at once but gathers the others in alone
 * until flush, which must therefore get the same source and target as the draws before it.
 */
#include "ravnbok_gui_base/internal/own_glyphs.hpp"

#include <algorithm>
#include <memory>
#include <numeric>

namespace quorix::internal {

namespace {
// Held by pointer, so that a reference handed out by of stays valid when the vector grows for
// another font.
std::vector<std::unique_ptr<Own_glyphs>> own_glyphs;
}

Own_glyphs& Own_glyphs::of(XftFont* font)
{
  for (auto& own : own_glyphs)
    if (own->font == font && own->display == fl_display) return *own;
  return *own_glyphs.emplace_back(std::make_unique<Own_glyphs>(fl_display, font));
}

// The font is held open, so that no other font can take its address.
Own_glyphs::Own_glyphs(Display* display, XftFont* font)
    : display(display), font(XftFontCopy(display, font)), a8(XRenderFindStandardFormat(display, PictStandardA8))
{
  if (a8 != nullptr) set = XRenderCreateGlyphSet(display, a8);
}

// Queues a glyph once, however often the texts repeat it. known is indexed by glyph number, so
// glyph 70 makes it at least 71 entries long.
void Own_glyphs::want(std::vector<XftGlyphSpec> const& glyphs)
{
  if (set == 0) return;
  for (auto const& g : glyphs) {
    if (g.glyph >= known.size()) known.resize(g.glyph + 1);
    auto& k = known[g.glyph];
    if (k.kept || k.wanted) continue;
    k.wanted = true;
    wanted.push_back(g.glyph);
  }
}

// Renders all wanted glyphs into one picture, so that reading back waits for the X server once and
// not once for each glyph.
void Own_glyphs::fetch()
{
  if (set == 0 || wanted.empty()) return;
  // Laid out in rows, a pixel apart, in a picture cleared to nothing.
  constexpr int row_width = 1024;
  struct Slot {
    FT_UInt glyph;
    XGlyphInfo info;
    int x, y;
  };
  std::vector<Slot> slots;
  int x = 0, y = 0, row_height = 0, width = 0;
  for (FT_UInt const glyph : wanted) {
    XGlyphInfo info{};
    XftGlyphExtents(display, font, &glyph, 1, &info);
    // Recorded before the size test, so that a blank glyph, such as a space, keeps its advance and
    // is not queued again, though it gets no slot.
    known[glyph] = {info, true, false, {}};
    if (info.width == 0 || info.height == 0) continue;
    // With x at 1000, a glyph 30 wide would end at 1030 and so starts a new row. The test x > 0
    // lets a glyph wider than a whole row have one to itself.
    if (x > 0 && x + info.width > row_width) {
      y += row_height + 1;
      x = row_height = 0;
    }
    slots.push_back({glyph, info, x, y});
    x += info.width + 1;
    width = std::max(width, x);
    row_height = std::max<int>(row_height, info.height);
  }
  wanted.clear();
  int const height = y + row_height;
  if (slots.empty()) return;

  XRenderPictFormat const* const argb = XRenderFindStandardFormat(display, PictStandardARGB32);
  Pixmap const pixmap = XCreatePixmap(display, RootWindow(display, DefaultScreen(display)),
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 32);
  Picture const picture = XRenderCreatePicture(display, pixmap, argb, 0, nullptr);
  XRenderColor const none{0, 0, 0, 0};
  XRenderFillRectangle(display, PictOpSrc, picture, &none, 0, 0, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
  XRenderColor const white{0xffff, 0xffff, 0xffff, 0xffff};
  Picture const source = XRenderCreateSolidFill(display, &white);
  std::vector<XftGlyphSpec> specs;
  // info.x and info.y lead from the image's top left corner to the pen; adding them puts that
  // corner exactly on the slot.
  for (auto const& s : slots)
    specs.push_back({s.glyph, static_cast<short>(s.x + s.info.x), static_cast<short>(s.y + s.info.y)});
  XftGlyphSpecRender(display, PictOpOver, source, font, picture, 0, 0, specs.data(), static_cast<int>(specs.size()));
  XImage* const image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
  XRenderFreePicture(display, source);
  XRenderFreePicture(display, picture);
  XFreePixmap(display, pixmap);

  // White drawn through a plain coverage mask leaves the coverage in all
  // four bytes of a pixel; anything else is not ours to draw.
  std::vector<Glyph> glyph_ids;
  std::vector<XGlyphInfo> glyph_infos;
  std::vector<char> images;
  bool plain_coverage = image != nullptr && image->bits_per_pixel == 32;
  for (auto const& s : slots) {
    if (!plain_coverage) break;
    std::size_t const width = s.info.width;
    // This copy stays in known without row padding, for share_a_pixel to read.
    auto& coverage = known[s.glyph].image;
    coverage.resize(width * s.info.height);
    for (int row = 0; row < s.info.height && plain_coverage; ++row) {
      auto const* const pixels = reinterpret_cast<unsigned char const*>(image->data) +
                                 static_cast<std::size_t>(s.y + row) * static_cast<std::size_t>(image->bytes_per_line) +
                                 4 * static_cast<std::size_t>(s.x);
      for (std::size_t column = 0; column < width; ++column) {
        unsigned char const* const p = pixels + 4 * column;
        if (p[0] != p[1] || p[0] != p[2] || p[0] != p[3]) {
          plain_coverage = false;
          break;
        }
        coverage[static_cast<std::size_t>(row) * width + column] = p[0];
      }
      // The X server takes each row padded to four bytes.
      images.insert(images.end(), coverage.begin() + static_cast<std::ptrdiff_t>(row * width),
                    coverage.begin() + static_cast<std::ptrdiff_t>((row + 1) * width));
      // A row of 5 bytes gets 3 zero bytes, a row of 8 none.
      images.resize(images.size() + (4 - width % 4) % 4);
    }
    glyph_ids.push_back(s.glyph);
    glyph_infos.push_back(s.info);
  }
  if (image != nullptr) XDestroyImage(image);
  // One unsuitable pixel gives up the whole font: with set at 0, want and fetch return at once
  // from then on.
  if (!plain_coverage) {
    XRenderFreeGlyphSet(display, set);
    set = 0;
    return;
  }
  XRenderAddGlyphs(display, set, glyph_ids.data(), glyph_infos.data(), static_cast<int>(glyph_ids.size()),
                   images.data(), static_cast<int>(images.size()));
}

// Looks only where the two boxes overlap: boxes spanning 10 to 16 and 14 to 20 are compared in
// columns 14 and 15. Without an overlap the loops do not run and the answer is false.
bool Own_glyphs::share_a_pixel(Placed const& a, Placed const& b) const
{
  auto const& ka = known[a.glyph];
  auto const& kb = known[b.glyph];
  int const a_top = a.y - ka.info.y;
  int const b_top = b.y - kb.info.y;
  int const top = std::max(a_top, b_top);
  int const bottom = std::min(a_top + ka.info.height, b_top + kb.info.height);
  int const left = std::max(a.left, b.left);
  int const right = std::min(a.right, b.right);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (ka.image[static_cast<std::size_t>((y - a_top) * ka.info.width + x - a.left)] != 0 &&
          kb.image[static_cast<std::size_t>((y - b_top) * kb.info.width + x - b.left)] != 0)
        return true;
  return false;
}

// Glyphs that cover a pixel together go through a mask of their own, as
// Xft would draw them; the rest, most of them, without.
void Own_glyphs::draw(Picture source, Picture into, std::vector<XftGlyphSpec> const& glyphs)
{
  placed.clear();
  for (auto const& g : glyphs) {
    XGlyphInfo const& info = known[g.glyph].info;
    if (info.width == 0 || info.height == 0) continue;
    int const left = g.x - info.x;
    placed.push_back({g.glyph, g.x, g.y, left, left + info.width});
  }
  // The search for runs below compares each box only with the ones before it, which needs them
  // ordered by left edge.
  auto const by_left = [](Placed const& a, Placed const& b) { return a.left < b.left; };
  if (!std::is_sorted(placed.begin(), placed.end(), by_left)) std::stable_sort(placed.begin(), placed.end(), by_left);

  std::size_t i = 0;
  while (i < placed.size()) {
    std::size_t end = i + 1;
    // The farthest edge of the run so far, since a wide box may reach past later ones. Boxes 0 to
    // 10, 8 to 14 and 13 to 20 make one run; a box starting at 20 is outside it.
    int right = placed[i].right;
    while (end < placed.size() && placed[end].left < right) right = std::max(right, placed[end++].right);
    if (end - i == 1) {
      alone.push_back(placed[i++]);
      continue;
    }
    // Boxes that touch: the glyphs that share pixels are joined.
    touching.assign(placed.begin() + static_cast<std::ptrdiff_t>(i), placed.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
    std::size_t const n = touching.size();
    joined.resize(n);
    std::iota(joined.begin(), joined.end(), std::size_t{0});
    auto const root = [&](std::size_t k) {
      while (joined[k] != k) k = joined[k];
      return k;
    };
    // Sharing carries over: when 0 shares a pixel with 1, and 1 with 2, all three get one root
    // even if 0 and 2 never meet. Comparing roots first spares the pixel test for pairs already
    // joined.
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b)
        if (root(a) != root(b) && share_a_pixel(touching[a], touching[b])) joined[root(b)] = root(a);
    for (std::size_t a = 0; a < n; ++a) {
      if (joined[a] != a) continue;
      group.clear();
      for (std::size_t b = 0; b < n; ++b)
        if (root(b) == a) group.push_back(touching[b]);
      // Two glyphs that each half cover a pixel would give 75 percent when blended in turn; in a
      // common mask their coverages add up to the whole. A glyph whose box alone was touched needs
      // no mask.
      if (group.size() == 1)
        alone.push_back(group.front());
      else
        composite(a8, source, into, group.data(), group.size());
    }
  }
}

// Without a mask each glyph is blended straight into the target, which fits alone: no two glyphs
// put there by one draw share a pixel.
void Own_glyphs::flush(Picture source, Picture into)
{
  composite(nullptr, source, into, alone.data(), alone.size());
  alone.clear();
}

void Own_glyphs::composite(XRenderPictFormat const* mask, Picture source, Picture into, Placed const* first,
                           std::size_t count)
{
  if (count == 0) return;
  ids.clear();
  ids.reserve(count);  // the elements point into it
  elements.clear();
  // Each element starts where the pen stands after the one before.
  int pen_x = 0, pen_y = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Placed const& p = first[i];
    // After a glyph at x 10 that advances 7, one at 17 on the same line continues the element,
    // while one at 18 starts another with offset 1. The first element carries the glyph's full
    // position, as the pen starts at 0, 0.
    if (i == 0 || p.x != pen_x || p.y != pen_y)
      elements.push_back({set, ids.data() + ids.size(), 0, p.x - pen_x, p.y - pen_y});
    ++elements.back().nchars;
    ids.push_back(p.glyph);
    XGlyphInfo const& info = known[p.glyph].info;
    pen_x = p.x + info.xOff;
    pen_y = p.y + info.yOff;
  }
  XRenderCompositeText32(display, PictOpOver, source, into, mask, 0, 0, first->x, first->y, elements.data(),
                         static_cast<int>(elements.size()));
}

}  // namespace quorix::internal
