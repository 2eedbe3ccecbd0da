/*
 * Checks the reading of invoice template files into lines, where a written backslash and n ends a
 * line and a real line feed is mere white space. Files with chosen bytes are put in a temporary
 * directory and read singly, then as a set of six from one directory, and last from an
 * installation. Files that cannot be opened must be refused with their path.
 */
#include "ravnbok_engine/invoice_templates.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::Temp_dir;
using test_support::write_file;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::u8string>;

}  // namespace

TEST(Invoice_templates, reads_lines_at_newline_symbols_only)
{
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // Runs of white space become one blank and are trimmed at line ends, control characters vanish,
  // and an empty line counts when a newline symbol ends it. In the fourth case the first symbol
  // ends A, the second ends an empty line, and the last line feed adds nothing.
  Case const cases[] = {
      {"Faktura\nnr. <fakturanummer>\n", {u8"Faktura nr. <fakturanummer>"}},
      {"A\\n\\nB", {u8"A", u8"", u8"B"}},
      {"A\\n", {u8"A"}},
      {"A\\n\n\\n\n", {u8"A", u8""}},
      {"", {}},
      {" \t\r\n \n", {}},
      {"\t Att.:\t\t<kundeatt>  \\n  CVR-nr.\r\n<kundecvr> \\n", {u8"Att.: <kundeatt>", u8"CVR-nr. <kundecvr>"}},
      {"Bel\xc3\xb8" "b\x01\x7f" "et\\nx", {u8"Beløbet", u8"x"}},
      // A backslash before anything but n is text.
      {"C:\\mappe\\Ny\\n", {u8"C:\\mappe\\Ny"}},
  };
  Temp_dir dir;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.bytes);
    write_file(dir / "skabelon.txt", c.bytes);
    EXPECT_EQ(Invoice_templates::read(dir / "skabelon.txt"), c.lines);
  }
}

TEST(Invoice_templates, refuses_a_file_it_cannot_read)
{
  Temp_dir dir;
  for (auto const& path : {dir / "mangler.txt", dir.path()})
    EXPECT_THROW_MSG(Invoice_templates::read(path), std::runtime_error,
                     "Filen '" + path.string() + "' kunne ikke åbnes");
}

TEST(Invoice_templates, reads_each_file_into_its_own_member)
{
  Temp_dir dir;
  for (auto const name : {Invoice_templates::header_file, Invoice_templates::address_file,
                          Invoice_templates::issuer_file, Invoice_templates::pay_transfer_file,
                          Invoice_templates::pay_fik_file, Invoice_templates::footer_file}) {
    auto const path = dir.path() / fs::path(name);
    // Each file holds its own stem, so a file read into the wrong member shows.
    write_file(path, path.stem().string() + "\\nslut");
  }
  Invoice_templates const templates(dir.path());
  EXPECT_EQ(templates.header, (Lines{u8"toptekst", u8"slut"}));
  EXPECT_EQ(templates.address, (Lines{u8"adresse", u8"slut"}));
  EXPECT_EQ(templates.issuer, (Lines{u8"udsteder", u8"slut"}));
  EXPECT_EQ(templates.pay_transfer, (Lines{u8"betaling_overf", u8"slut"}));
  EXPECT_EQ(templates.pay_fik, (Lines{u8"betaling_fik", u8"slut"}));
  EXPECT_EQ(templates.footer, (Lines{u8"bundtekst", u8"slut"}));

  fs::remove(dir / "betaling_fik.txt");
  fs::remove(dir / "bundtekst.txt");
  // Two files are gone, and the message must name the payment slip's: it is read before the
  // footer.
  EXPECT_THROW_MSG(Invoice_templates{dir.path()}, std::runtime_error,
                   "Filen '" + (dir / "betaling_fik.txt").string() + "' kunne ikke åbnes");
}

TEST(Invoice_templates, reads_the_installed_templates)
{
  Temp_dir home;
  Ravnbok_installation_files const installation(u8"ravnbok", home / ".ravnbok", u8"Ravnbok", u8"1.0");
  Invoice_templates const templates(installation);
  EXPECT_EQ(templates.header.front(), u8"<firmanavn>");
  EXPECT_EQ(templates.pay_fik.size(), 5u);
}
