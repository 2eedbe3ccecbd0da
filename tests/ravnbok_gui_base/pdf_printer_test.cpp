/*
 * Checks the PDF writer at the level of its objects: text, fonts, pictures, the cross-reference
 * table and the errors it raises. Pages and text blocks are opened and ended by the writer itself
 * when the caller leaves that out, and end_doc writes what the pages share, such as fonts,
 * pictures and the page tree. Object numbers follow the order of writing, which is why the tests
 * can look objects up by fixed numbers. One test also renders a page to pixels to see that
 * pictures stand the right way.
 */
#include "ravnbok_gui_base/pdf_printer.hpp"

#include <algorithm>
#include <regex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using print_test::expect_sound_pdf;
using print_test::read_objects;
using test_support::read_file;
using test_support::run_command;

namespace {

std::string const courier = "Courier";

}  // namespace

TEST(Pdf_printer, WritesOnePageWithItsSharedObjects)
{
  test_support::Temp_dir dir;
  auto const file = dir / "side.pdf";
  {
    Pdf_printer pdf(file, Paper::A4_portrait());
    pdf.start_doc();
    // No page has been started; asking for a text position opens one, and end_doc later ends both
    // the text and the page.
    pdf.start_text_points(56.6929, 800, courier, 10, 1.2);
    pdf.line_out(u8"Moms (25%) \\ æøå €");
    // Omega has no place in the WinAnsi encoding and comes out as a question mark.
    pdf.line_out(u8"Ω");
    pdf.end_doc();
    EXPECT_FALSE(pdf.is_open());
  }
  expect_sound_pdf(file);
  auto const bytes = read_file(file);
  // The comment line holds bytes above 127, by which PDF programs tell that the file is binary.
  // The literal is split before the last "a" because the compiler would otherwise read that letter
  // as part of the hexadecimal escape.
  EXPECT_EQ(bytes.substr(0, 38), "%PDF-1.4\n%a\xc3\xa6ue\xc3\xa5\xc3\xa6\xc3\xb8i\xc3\xa6\xc3\xa5\xc3\xa6" "a\n1 0 obj\n");

  // Parentheses and backslashes are escaped, since they delimit PDF strings, and the other letters
  // are single WinAnsi bytes, with the euro sign as 80 hexadecimal. The leading of 12 is the size
  // 10 times 1.2.
  std::string const content = "BT\n/F1 10 Tf\n56.6929 800 Td\n12 TL\n(Moms \\(25%\\) \\\\ \xe6\xf8\xe5 \x80)'\n(?)'\nET\n";
  auto const pdf = read_objects(bytes);
  ASSERT_EQ(pdf.objects.size(), 9u);
  EXPECT_EQ(pdf.objects.at(1), "[/PDF /Text /ImageB /ImageC /ImageI]\n");
  EXPECT_EQ(pdf.objects.at(2), "<</Length 3 0 R>>\nstream\n" + content + "\nendstream\n");
  // The length has an object of its own after the stream, and leaves out the line break before
  // endstream.
  EXPECT_EQ(pdf.objects.at(3), std::to_string(content.size()) + "\n");
  EXPECT_EQ(pdf.objects.at(4),
            "<<\n /Type /Font\n /Subtype /Type1\n /Name /F1\n /BaseFont /Courier\n /Encoding /WinAnsiEncoding\n>>\n");
  EXPECT_EQ(pdf.objects.at(5), "<<\n /Type /Page\n /Parent 6 0 R\n /Contents 2 0 R\n>>\n");
  EXPECT_EQ(pdf.objects.at(6), "<<\n /Type /Pages\n /MediaBox [0 0 595.276 841.89]\n /Resources <<\n"
                               "  /ProcSet 1 0 R\n  /Font <<\n   /F1 4 0 R\n  >>\n >>\n /Kids [\n  5 0 R\n ]\n"
                               " /Count 1\n>>\n");
  EXPECT_EQ(pdf.objects.at(7), "<<\n /Type /Outlines\n /Count 0\n>>\n");
  EXPECT_EQ(pdf.objects.at(8), "<<\n /Type /Catalog\n /Pages 6 0 R\n /Outlines 7 0 R\n"
                               " /OpenAction [5 0 R /XYZ null null 0]\n /Lang(da-DK)\n>>\n");
  // The creator is UTF-16 in hexadecimal, begun by the byte order mark feff. The date changes from
  // run to run, so only its form is matched.
  EXPECT_TRUE(std::regex_match(pdf.objects.at(9),
                               std::regex("<<\n /Creator <feff004d00610072006c0075006e006500200070006400660020007000"
                                          "720069006e007400650072>\n /CreationDate \\(D:\\d{14}[+-]\\d\\d'\\d\\d\\)\n"
                                          ">>\n\n")))
      << pdf.objects.at(9);
  // Size is one more than the nine objects because the free entry 0 counts too. The back reference
  // demands that both halves of the identifier are equal.
  EXPECT_TRUE(std::regex_match(pdf.trailer, std::regex("trailer\n<<\n /Size 10\n /Root 8 0 R\n"
                                                       " /ID \\[<([0-9a-f]{32})> <\\1>\\]\n /Info 9 0 R\n>>\n")))
      << pdf.trailer;
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "\n%%EOF\n");

  EXPECT_EQ(run_command("pdftotext -layout '" + file.string() + "' -"), "Moms (25%) \\ æøå €\n?\n\f");
}

TEST(Pdf_printer, WritesEachFontOnceAndOnlyWhenUsed)
{
  test_support::Temp_dir dir;
  auto const file = dir / "skrifter.pdf";
  {
    Pdf_printer pdf(file, Paper::A4_landscape());
    pdf.start_text_mm(20, 180, "Helvetica", 12, 1.2);
    pdf.line_out(u8"Faktura");
    // Same font in another size: the size belongs to the text block, so no second font object is
    // needed.
    pdf.start_text_mm(20, 150, "Helvetica", 10, 1.2);
    pdf.line_out(u8"Linje");
    // Starting a page while one is open ends the earlier one together with its text.
    pdf.start_page();
    pdf.start_text_mm(20, 150, "Times-Bold", 10, 1.2);
    pdf.line_out(u8"I alt");
    pdf.end_text();
    pdf.end_page();
    pdf.end_doc();
  }
  expect_sound_pdf(file);
  auto const pdf = read_objects(read_file(file));
  // One procedure set, two objects for each page's content, two fonts, two page objects, the page
  // tree, the outlines, the catalogue and the information make 1 + 4 + 2 + 2 + 4 = 13.
  ASSERT_EQ(pdf.objects.size(), 13u);
  EXPECT_NE(pdf.objects.at(6).find("/Name /F2\n /BaseFont /Helvetica\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(7).find("/Name /F3B\n /BaseFont /Times-Bold\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(10).find(" /MediaBox [0 0 841.89 595.276]\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(10).find("  /Font <<\n   /F2 6 0 R\n   /F3B 7 0 R\n  >>\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(10).find(" /Kids [\n  8 0 R\n  9 0 R\n ]\n /Count 2\n"), std::string::npos);

  std::string const fonts = run_command("pdffonts '" + file.string() + "'");
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\nHelvetica +Type 1 +WinAnsi +no ")));
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\nTimes-Bold +Type 1 +WinAnsi +no ")));
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 4) << fonts;
}

// With no page the first page's number used to name the page tree in the
// catalogue's open action, which readers refuse.
TEST(Pdf_printer, ADocumentWithoutPagesIsStillValid)
{
  test_support::Temp_dir dir;
  auto const file = dir / "tom.pdf";
  {
    Pdf_printer pdf(file, Paper::A4_portrait());
    pdf.start_doc();
    pdf.end_doc();
  }
  expect_sound_pdf(file);
  auto const pdf = read_objects(read_file(file));
  EXPECT_NE(pdf.objects.at(2).find(" /Kids [\n ]\n /Count 0\n"), std::string::npos);
  // Without pages the catalogue is object 4, after the procedure set, the page tree and the
  // outlines.
  EXPECT_EQ(pdf.objects.at(4).find("/OpenAction"), std::string::npos);

  // A writer whose document never started leaves its file empty.
  { Pdf_printer unused(dir / "ubrugt.pdf", Paper::A4_portrait()); }
  // The constructor creates the file, but nothing is written to it until the document starts.
  EXPECT_EQ(read_file(dir / "ubrugt.pdf"), "");
}

TEST(Pdf_printer, RefusesWhatItCannotWrite)
{
  test_support::Temp_dir dir;
  // The name says JPEG and the content does not, so the refusal below has to come from reading the
  // file.
  test_support::write_file(dir / "ikke.jpg", "%PDF-1.4 snyd");
  Pdf_printer pdf(dir / "fejl.pdf", Paper::A4_portrait());
  pdf.start_doc();
  EXPECT_THROW_MSG(pdf.start_doc(), std::logic_error, "pdf printer driver: nyt dokument kan ikke oprettes");
  EXPECT_THROW_MSG(pdf.line_out(u8"x"), std::logic_error, "Pdf_printer::line_out: textposition mangler");
  EXPECT_THROW_MSG(pdf.start_text_points(0, 0, "Arial", 10, 1.2), std::logic_error, "unsupported font name");
  EXPECT_THROW_MSG(pdf.graphics_out_points(0, 0, dir / "ikke.jpg", 10), std::runtime_error,
                   "Pdf_printer: " + (dir / "ikke.jpg").string() + " is not a jpg file");
  EXPECT_THROW_MSG(Pdf_printer(dir / "mangler" / "x.pdf", Paper::A4_portrait()), std::runtime_error,
                   "Filen '" + (dir / "mangler" / "x.pdf").string() + "' kunne ikke åbnes");
  // An entry in the table has exactly ten digits for the offset, so 9999999999 is the largest that
  // fits and one more must be refused rather than break the fixed width of 20 bytes.
  EXPECT_THROW_MSG(Pdf_printer::Xref::make_xref_entry(10'000'000'000LL, 0, true), std::runtime_error,
                   "PDF-filen bliver for stor");
  EXPECT_EQ(Pdf_printer::Xref::make_xref_entry(9'999'999'999LL, 0, true), "9999999999 00000 n\r\n");
}

namespace {

// Test pictures made by ImageMagick: a 40 x 20 frame, red on the left and
// blue on the right, as it is and turned by its EXIF orientation; a grey
// one of one component and a red CMYK one written the Adobe way.
struct Pictures {
  explicit Pictures(test_support::Temp_dir const& dir)
      : plain(dir / "ret.jpg"), turned(dir / "drejet.jpg"), grey(dir / "graa.jpg"), cmyk(dir / "cmyk.jpg")
  {
    int status = 0;
    // The commands are joined with &&, so a failure in one of them shows in the single status.
    // Orientation 6 means that the stored picture must be turned a quarter clockwise to stand
    // upright.
    run_command("convert -size 20x20 xc:red -size 20x20 xc:blue +append -quality 95 '" + plain.string() + "'" +
                    " && exiftool -q -n -Orientation=6 -o '" + turned.string() + "' '" + plain.string() + "'" +
                    " && convert -size 20x10 xc:gray50 -type Grayscale '" + grey.string() + "'" +
                    " && convert -size 20x10 xc:red -colorspace CMYK '" + cmyk.string() + "'",
                &status);
    EXPECT_EQ(status, 0);
  }
  std::filesystem::path plain, turned, grey, cmyk;
};

// JPEG compression and colour conversion shift the values a little, so each component may be off
// by up to 40: 215 passes for 255, 214 does not.
bool near(std::array<int, 3> pixel, std::array<int, 3> colour)
{
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - colour[i]) > 40) return false;
  return true;
}

}  // namespace

TEST(Pdf_printer, PlacesJpegImagesUprightInTheirColourSpace)
{
  test_support::Temp_dir dir;
  Pictures const pictures(dir);
  auto const file = dir / "billeder.pdf";
  {
    Pdf_printer pdf(file, Paper::A4_portrait());
    pdf.start_text_points(100, 500, courier, 10, 1.2);
    pdf.line_out(u8"Logo");
    // The last argument is the height on the page; the width follows from the proportions, so 40 x
    // 20 pixels at height 40 becomes 80 wide.
    pdf.graphics_out_points(100, 600, pictures.plain, 40);
    // The height is that of the upright picture: 20 x 40 pixels once turned, so height 80 gives a
    // width of 40.
    pdf.graphics_out_points(300, 600, pictures.turned, 80);
    pdf.graphics_out_points(100, 400, pictures.grey, 20);
    pdf.graphics_out_points(300, 400, pictures.cmyk, 20);
    pdf.end_doc();
  }
  expect_sound_pdf(file);
  auto const pdf = read_objects(read_file(file));
  // 1 procedure set, 2-3 the page, 4 the font, 5 the page object, 6-9 images.
  auto const& content = pdf.objects.at(2);
  EXPECT_NE(content.find("ET\n\nq\n80 0 0 40 100 600 cm\n/Im0 Do\nQ\n"), std::string::npos) << content;
  // The turned frame keeps its own size; the matrix turns it a quarter.
  EXPECT_NE(content.find("\nq\n0 -80 40 0 300 680 cm\n/Im1 Do\nQ\n"), std::string::npos) << content;
  // Only the part before the stream is searched, as the picture's own bytes could hold anything.
  auto const dictionary = [&](int object) { return pdf.objects.at(object).substr(0, pdf.objects.at(object).find("stream")); };
  EXPECT_NE(dictionary(6).find(" /Width 40\n /Height 20\n /ColorSpace /DeviceRGB\n"), std::string::npos);
  EXPECT_NE(dictionary(7).find(" /Width 40\n /Height 20\n /ColorSpace /DeviceRGB\n"), std::string::npos);
  EXPECT_NE(dictionary(8).find(" /ColorSpace /DeviceGray\n"), std::string::npos);
  // Adobe's CMYK files store the components inverted, and the Decode array turns them back.
  EXPECT_NE(dictionary(9).find(" /ColorSpace /DeviceCMYK\n /Decode [1 0 1 0 1 0 1 0]\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(10).find("  /XObject <<\n   /Im0 6 0 R\n   /Im1 7 0 R\n   /Im2 8 0 R\n   /Im3 9 0 R\n  >>\n"),
            std::string::npos);
  // The JPEG data is copied into the document byte for byte, not encoded again.
  EXPECT_EQ(pdf.objects.at(6).substr(pdf.objects.at(6).find("stream\n") + 7,
                                     pdf.objects.at(6).rfind("\nendstream") - pdf.objects.at(6).find("stream\n") - 7),
            read_file(pictures.plain));

  std::array<int, 3> const red{255, 0, 0}, blue{0, 0, 255};
  auto const page = print_test::render_first_page(file);
  // The plain picture covers x from 100 to 180 and changes colour at 140, so 110 lies in the red
  // half and 170 in the blue.
  EXPECT_TRUE(near(page.at(110, 620), red));
  EXPECT_TRUE(near(page.at(170, 620), blue));
  // Upright, the turned picture is 40 wide and 80 high, red above blue.
  EXPECT_TRUE(near(page.at(320, 670), red));
  EXPECT_TRUE(near(page.at(320, 610), blue));
  EXPECT_TRUE(near(page.at(110, 410), {128, 128, 128}));
  EXPECT_TRUE(near(page.at(310, 410), red));
}

TEST(Pdf_printer, AnImageGoneBeforeTheEndFailsTheDocument)
{
  test_support::Temp_dir dir;
  Pictures const pictures(dir);
  Pdf_printer pdf(dir / "x.pdf", Paper::A4_portrait());
  pdf.graphics_out_mm(20, 20, pictures.grey, 10);
  // The picture is opened again when the document ends, so it must stay in place until end_doc has
  // returned.
  std::filesystem::remove(pictures.grey);
  EXPECT_THROW_MSG(pdf.end_doc(), std::runtime_error,
                   "pdf_print: failed to open file\"" + pictures.grey.string() + "\" for reading");
}
