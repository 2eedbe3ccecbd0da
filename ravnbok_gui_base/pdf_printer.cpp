/*
 * Writes a PDF straight to disk, object by object, counting every byte so that the cross-reference
 * table can point back at each object. Text or an image opens a page when none is open, and a page
 * opens the document. Page contents go out at once, while fonts and images are only noted until
 * end_doc, which writes them with the page objects, page tree, catalogue and trailer. Object
 * numbers follow the order of writing, so references to later objects are worked out ahead and
 * that order must hold.
 */
#include "ravnbok_gui_base/pdf_printer.hpp"

#include <charconv>
#include <concepts>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "quorix/cp1252.hpp"
#include "quorix/exif_data.hpp"
#include "quorix/md5sum.hpp"
#include "quorix/oops.hpp"
#include "quorix/timestamp.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {
namespace {

// Written the way an output stream writes a double by default.
std::string number(double value)
{
  char buffer[32];
  auto const end = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::general, 6).ptr;
  return std::string(buffer, end);
}

// Keeps whole numbers exact: turned into a double, a length of 1234567 would come out as
// 1.23457e+06, which is no PDF number.
template <std::integral T>
std::string number(T value)
{
  return std::to_string(value);
}

std::string escaped_string(std::string_view bytes)
{
  std::string result;
  result.reserve(bytes.size() + 8);
  for (char const c : bytes) {
    // As a signed char, a byte such as 0xE5 would be negative and be refused as a control
    // character.
    if (static_cast<unsigned char>(c) < 32) throw std::runtime_error("escaped_string: illegal character");
    if (c == '(' || c == ')' || c == '\\') result += '\\';
    result += c;
  }
  return result;
}

std::string escaped_cp1252(std::u8string_view text) { return escaped_string(utf8_to_cp1252(text)); }

std::string to_hex_string(std::string_view bytes)
{
  static constexpr char digits[] = "0123456789abcdef";
  std::string result;
  result.reserve(2 * bytes.size());
  for (char const c : bytes) {
    auto const b = static_cast<unsigned char>(c);
    result += digits[b >> 4];
    result += digits[b & 15];
  }
  return result;
}

std::string to_utf16be_hex_string(std::u8string_view text)
{
  return to_hex_string(utf_convert::utf8_to_utf16be_octets(text));
}

std::string create_id() { return MD5Sum(timestamp::zulu_usec() + "Marlune ApS").fingerprint(); }

std::string const& path_text(std::filesystem::path const& path) { return path.native(); }

// What the image record does not tell: the frame's colour component count
// and whether an Adobe segment marks CMYK samples as stored inverted.
struct Jpeg_colour {
  int components = 3;
  bool adobe = false;
};

bool is_frame_marker(int marker)
{
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC;
}

// Steps from segment to segment up to the scan data. A file that cannot be read, or does not start
// as a JPEG, gives the defaults: three components, no Adobe segment.
Jpeg_colour read_jpeg_colour(std::filesystem::path const& jpeg)
{
  Jpeg_colour result;
  std::ifstream in(jpeg, std::ios::binary);
  unsigned char b[6];
  auto const read = [&](std::streamsize n) { return static_cast<bool>(in.read(reinterpret_cast<char*>(b), n)); };
  if (!read(2) || b[0] != 0xFF || b[1] != 0xD8) return result;
  bool frame_seen = false;
  while (read(4) && b[0] == 0xFF) {
    int const marker = b[1];
    int const length = b[2] << 8 | b[3];
    if (marker == 0xDA || marker == 0xD9 || length < 2) break;
    // The length counts its own two bytes, already read: a length of 17 leaves 15 to skip. Worked
    // out before the segment is looked into, so the seek lands right however much of it was read.
    auto const next = in.tellg() + std::streamoff(length - 2);
    if (is_frame_marker(marker) && !frame_seen && length >= 8 && read(6)) {
      frame_seen = true;
      result.components = b[5];
    } else if (marker == 0xEE && length >= 7 && read(5) && std::memcmp(b, "Adobe", 5) == 0) {
      result.adobe = true;
    }
    in.seekg(next);
  }
  return result;
}

// The placement matrix that shows the stored frame upright in a box of
// width w and height h at (x, y), for each EXIF orientation.
std::string placement(int orientation, double w, double h, double x, double y)
{
  struct Matrix {
    double a, b, c, d, e, f;
  };
  // A point (u, v) of the image's unit square goes to (a*u + c*v + e, b*u + d*v + f). For
  // orientation 6 the stored top left corner (0, 1) lands at (x + w, y + h), the top right: a
  // quarter turn clockwise.
  Matrix const m = [&]() -> Matrix {
    switch (orientation) {
    case 2: return {-w, 0, 0, h, x + w, y};
    case 3: return {-w, 0, 0, -h, x + w, y + h};
    case 4: return {w, 0, 0, -h, x, y + h};
    case 5: return {0, -h, -w, 0, x + w, y + h};
    case 6: return {0, -h, w, 0, x, y + h};
    case 7: return {0, h, w, 0, x, y};
    case 8: return {0, h, -w, 0, x + w, y};
    default: return {w, 0, 0, h, x, y};
    }
  }();
  return number(m.a) + " " + number(m.b) + " " + number(m.c) + " " + number(m.d) + " " + number(m.e) + " " +
         number(m.f);
}

bool is_quarter_turn(int orientation) { return orientation >= 5 && orientation <= 8; }

std::int64_t first_non_zero(std::int64_t a, std::int64_t b, std::int64_t c) { return a ? a : b ? b : c; }

}  // namespace

// Entry 0 is the head of the free list that the format requires; it also makes the first real
// object number 1, and size() the next free number.
Pdf_printer::Xref::Xref() { entries.push_back(make_xref_entry(0, 65535, false)); }

// Ten digits, a space, five digits, a space, the letter and a two-byte line end make the 20 bytes:
// offset 17 gives "0000000017 00000 n". Readers find an entry by multiplying, so the length may
// not vary.
std::string Pdf_printer::Xref::make_xref_entry(long long offset, int generation, bool in_use)
{
  // The table has room for ten digits of offset.
  if (offset < 0 || offset > 9'999'999'999LL) throw std::runtime_error("PDF-filen bliver for stor");
  char buffer[32];
  int const n = std::snprintf(buffer, sizeof buffer, "%010lld %05d %c\r\n", offset, generation, in_use ? 'n' : 'f');
  oops::postcondition(n == 20, "make_xref_entry", "os.str().size() == 20");
  return std::string(buffer, 20);
}

// The offset must be where the returned header is then written, with nothing in between, or the
// table points beside the object.
std::string Pdf_printer::Xref::add_object(long long offset)
{
  int const object = size();
  entries.push_back(make_xref_entry(offset, 0, true));
  return std::to_string(object) + " 0 obj\n";
}

int Pdf_printer::Xref::current_object() const
{
  oops::precondition(size() > 0, "current_object", "size() > 0");
  return size() - 1;
}

std::string Pdf_printer::Xref::xref_section() const
{
  std::string result = "xref\n0 " + std::to_string(size()) + "\n";
  for (auto const& entry : entries) result += entry;
  return result;
}

Pdf_printer::Pdf_printer(std::filesystem::path const& file_path, Paper paper)
    : fonts{{"Courier", {"F1"}},
            {"Courier-Bold", {"F1B"}},
            {"Courier-Oblique", {"F1O"}},
            {"Courier-BoldOblique", {"F1BO"}},
            {"Helvetica", {"F2"}},
            {"Helvetica-Bold", {"F2B"}},
            {"Helvetica-Oblique", {"F2O"}},
            {"Helvetica-BoldOblique", {"F2BO"}},
            {"Times-Roman", {"F3"}},
            {"Times-Bold", {"F3B"}},
            {"Times-Italic", {"F3O"}},
            {"Times-BoldItalic", {"F3BO"}}},
      path(file_path), paper(paper)
{
  file.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file.is_open()) throw std::runtime_error("Filen '" + path_text(path) + "' kunne ikke åbnes");
}

// All output passes here, as the table's offsets and the stream lengths come from this count. A
// failed write is not reported until end_doc looks at the stream's state.
void Pdf_printer::write(std::string_view bytes)
{
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  offset += static_cast<long long>(bytes.size());
}

std::string Pdf_printer::add_object() { return xref.add_object(offset); }

// Writes the procedure set as object 1, so page contents start at object 2. Does nothing when the
// file is closed; a second call while it is open throws.
void Pdf_printer::start_doc()
{
  if (!is_open()) return;
  if (document_started) throw std::logic_error("pdf printer driver: nyt dokument kan ikke oprettes");
  // The comment's letters mark the file as holding 8-bit data.
  write("%PDF-1.4\n%a\xc3\xa6ue\xc3\xa5\xc3\xa6\xc3\xb8i\xc3\xa6\xc3\xa5\xc3\xa6" "a\n");
  procset_object = xref.next_object();
  write(add_object());
  write("[/PDF /Text /ImageB /ImageC /ImageI]\nendobj\n\n");
  first_content_object = xref.next_object();
  document_started = true;
}

// The stream's length is unknown until the page ends, so it is promised as the next object:
// contents in object 2 refer to object 3. No other object may be added while a page is open, or
// both that promise and end_doc's count of pages break.
void Pdf_printer::start_page()
{
  end_page();
  if (!document_started) start_doc();
  int const object = xref.next_object();
  write(add_object());
  write("<</Length " + number(object + 1LL) + " 0 R>>\nstream\n");
  stream_start = offset;
  page_open = true;
}

void Pdf_printer::end_page()
{
  if (!page_open) return;
  end_text();
  // Taken after end_text, whose "ET" belongs to the stream, and before the line end ahead of
  // "endstream", which does not.
  long long const length = offset - stream_start;
  write("\nendstream\nendobj\n\n");
  write(add_object());
  write(number(length) + "\nendobj\n\n");
  page_open = false;
}

void Pdf_printer::start_text_points(double x, double y, std::string const& font, double font_size,
                                    double line_spacing)
{
  auto const entry = fonts.find(font);
  if (entry == fonts.end()) throw std::logic_error("unsupported font name");
  end_text();
  if (!page_open) start_page();
  entry->second.used = true;
  // The position counts from the page's lower left corner, and line_out moves down first: with y
  // 800, size 10 and spacing 1.2 the line distance is 12 and the first baseline lies at 788.
  write("BT\n/" + entry->second.name + " " + number(font_size) + " Tf\n" + number(x) + " " + number(y) + " Td\n" +
        number(font_size * line_spacing) + " TL\n");
  text_open = true;
}

void Pdf_printer::start_text_mm(double x_mm, double y_mm, std::string const& font, double font_size,
                                double line_spacing)
{
  start_text_points(mm_to_points(x_mm), mm_to_points(y_mm), font, font_size, line_spacing);
}

// An image or a page change ends the text block, so text after either needs a new start position.
// A control character throws while the line is built, before any of it is written.
void Pdf_printer::line_out(std::u8string_view text)
{
  if (!text_open) throw std::logic_error("Pdf_printer::line_out: textposition mangler");
  // "'" moves down one line distance before it shows the text.
  std::string line = "(";
  line += escaped_cp1252(text);
  line += ")'\n";
  write(line);
}

void Pdf_printer::end_text()
{
  if (!text_open) return;
  write("ET\n");
  text_open = false;
}

// Collects what the placement and the image object need, without writing. Sizes come from the JPEG
// frame, else the EXIF fields, else the TIFF ones; a side not found stays 1, so the ratio never
// divides by zero.
Pdf_printer::Image Pdf_printer::read_image(std::filesystem::path const& jpeg) const
{
  Exif_data const exif(jpeg);
  if (!exif.is_jpeg) throw std::runtime_error("Pdf_printer: " + path_text(jpeg) + " is not a jpg file");
  Image image;
  image.file = jpeg;
  image.length = static_cast<std::int64_t>(exif.file_size);
  image.gray = exif.greyscale;
  // The dictionary must state the size of the data as stored; a turned
  // picture is turned by the placement matrix instead.
  if (auto w = first_non_zero(exif.frame_width, exif.pixel_x_dimension, exif.tiff_image_width); w > 0) image.width = w;
  if (auto h = first_non_zero(exif.frame_height, exif.pixel_y_dimension, exif.tiff_image_length); h > 0)
    image.height = h;
  image.orientation = exif.orientation;
  // Orientations 5 to 8 swap the sides: a 4000 by 3000 frame with orientation 6 gives 3000 / 4000
  // = 0.75, so at height 100 it is shown 75 wide.
  image.aspect_ratio = is_quarter_turn(image.orientation) ? double(image.height) / double(image.width)
                                                          : double(image.width) / double(image.height);
  auto const colour = read_jpeg_colour(jpeg);
  image.cmyk = !image.gray && colour.components == 4;
  image.inverted = image.cmyk && colour.adobe;
  return image;
}

// The image is read first, so that a bad one throws before the text block is ended. Only drawing
// operators go out here; the picture's bytes are copied in end_doc, so its file must still exist
// then.
void Pdf_printer::graphics_out_points(double x, double y, std::filesystem::path jpeg, double height)
{
  Image image = read_image(jpeg);
  end_text();
  if (!page_open) start_page();
  image.name = "/Im" + std::to_string(images.size());
  write("\nq\n" + placement(image.orientation, height * image.aspect_ratio, height, x, y) + " cm\n" + image.name +
        " Do\nQ\n");
  images.push_back(std::move(image));
}

void Pdf_printer::graphics_out_mm(double x_mm, double y_mm, std::filesystem::path jpeg, double height_mm)
{
  graphics_out_points(mm_to_points(x_mm), mm_to_points(y_mm), std::move(jpeg), mm_to_points(height_mm));
}

// Embeds the JPEG unchanged, as DCTDecode takes it whole. Adds exactly one object, which end_doc
// counts on.
void Pdf_printer::write_image(Image const& image)
{
  std::ifstream in(image.file, std::ios::binary);
  if (!in) throw std::runtime_error("pdf_print: failed to open file\"" + path_text(image.file) + "\" for reading");
  std::string const data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("pdf_print: failed to open file\"" + path_text(image.file) + "\" for reading");
  std::string colour_space = image.gray ? "/DeviceGray" : image.cmyk ? "/DeviceCMYK" : "/DeviceRGB";
  if (image.inverted) colour_space += "\n /Decode [1 0 1 0 1 0 1 0]";
  write(add_object());
  // The length is that of the bytes copied, should the file have changed
  // since it was placed.
  write("<<\n /Type /XObject\n /Subtype /Image\n /Filter /DCTDecode\n /Width " + number(image.width) +
        "\n /Height " + number(image.height) + "\n /ColorSpace " + colour_space + "\n /BitsPerComponent " +
        number(image.bits_per_component) + "\n /Length " +
        number(data.size()) + "\n>>\nstream\n");
  write(data);
  write("\nendstream\nendobj\n\n");
}

void Pdf_printer::end_doc()
{
  if (!document_started || !is_open()) return;
  end_page();
  // Each page took two objects, contents and length. Three pages fill objects 2 to 7, so (8 - 2) /
  // 2 = 3; this must be counted before a font takes a number.
  int const pages = (xref.next_object() - first_content_object) / 2;

  for (auto& [base_font, font] : fonts) {
    if (!font.used) continue;
    font.object_number = xref.next_object();
    write(add_object());
    write("<<\n /Type /Font\n /Subtype /Type1\n /Name /" + font.name + "\n /BaseFont /" + base_font +
          "\n /Encoding /WinAnsiEncoding\n>>\nendobj\n\n");
  }

  int const first_page = xref.next_object();
  // The pages name their parent before it exists, so its number is reckoned ahead: with three
  // pages, one font as object 8 and two images, the pages are 9 to 11, the images 12 and 13 and
  // the tree 14.
  int const pages_root = first_page + pages + static_cast<int>(images.size());
  for (int i = 0; i < pages; ++i) {
    write(add_object());
    write("<<\n /Type /Page\n /Parent " + std::to_string(pages_root) + " 0 R\n /Contents " +
          std::to_string(first_content_object + 2 * i) + " 0 R\n>>\nendobj\n\n");
  }

  int const first_image = xref.next_object();
  for (auto const& image : images) write_image(image);

  write(add_object());
  oops::consistency_check(pages_root == xref.current_object(), "end_doc", "pages_root == xref.current_object()");
  std::string tree = "<<\n /Type /Pages\n /MediaBox [0 0 " + number(mm_to_points(paper.width_mm)) + " " +
                     number(mm_to_points(paper.height_mm)) + "]\n /Resources <<\n  /ProcSet " +
                     std::to_string(procset_object) + " 0 R\n  /Font <<\n";
  for (auto const& [base_font, font] : fonts)
    if (font.used) tree += "   /" + font.name + " " + std::to_string(font.object_number) + " 0 R\n";
  tree += "  >>\n";
  if (!images.empty()) {
    tree += "  /XObject <<\n";
    for (std::size_t j = 0; j < images.size(); ++j)
      tree += "   " + images[j].name + " " + std::to_string(first_image + static_cast<int>(j)) + " 0 R\n";
    tree += "  >>\n";
  }
  tree += " >>\n /Kids [\n";
  for (int i = 0; i < pages; ++i) tree += "  " + std::to_string(first_page + i) + " 0 R\n";
  tree += " ]\n /Count " + std::to_string(pages) + "\n>>\nendobj\n\n";
  write(tree);

  int const outline = xref.next_object();
  write(add_object());
  write("<<\n /Type /Outlines\n /Count 0\n>>\nendobj\n\n");

  int const catalogue = xref.next_object();
  write(add_object());
  std::string catalogue_text = "<<\n /Type /Catalog\n /Pages " + std::to_string(pages_root) + " 0 R\n /Outlines " +
                               std::to_string(outline) + " 0 R\n";
  // Without pages there is nothing to open at: the first page's number
  // would name the page tree.
  if (pages > 0) catalogue_text += " /OpenAction [" + std::to_string(first_page) + " 0 R /XYZ null null 0]\n";
  catalogue_text += " /Lang(da-DK)\n>>\nendobj\n\n";
  write(catalogue_text);

  int const info = xref.next_object();
  write(add_object());
  write("<<\n /Creator <" + to_utf16be_hex_string(u8"Marlune pdf printer") + ">\n /CreationDate (" +
        timestamp::adobe_pdf() + ")\n>>\n\nendobj\n\n");

  std::string const id = create_id();
  // Taken before the table is written, as startxref must give the position of its first byte.
  long long const xref_offset = offset;
  write(xref.xref_section());
  write("trailer\n<<\n /Size " + std::to_string(xref.size()) + "\n /Root " + std::to_string(catalogue) +
        " 0 R\n /ID [<" + id + "> <" + id + ">]\n /Info " + std::to_string(info) + " 0 R\n>>\nstartxref\n" +
        number(xref_offset) + "\n%%EOF\n");
  // Closing flushes what is still buffered, so the last write errors show only now; earlier ones
  // are still set in the state.
  file.close();
  // A full disk must not pass for a finished document.
  if (file.fail()) throw std::runtime_error("Filen '" + path_text(path) + "' kunne ikke skrives");
}

}  // namespace quorix
