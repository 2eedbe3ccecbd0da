// Checks of written PDF files: the tools' verdict, the cross-reference table
// read by hand, objects looked up by number, and pages rendered to pixels.
#pragma once

#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

namespace print_test {

// The objects of a PDF file by number, found through its cross-reference
// table; each text runs from after "k 0 obj\n" to before "endobj".
struct Pdf_objects {
  std::map<int, std::string> objects;
  std::string trailer;
};

inline Pdf_objects read_objects(std::string const& bytes)
{
  Pdf_objects result;
  auto const startxref = bytes.rfind("startxref\n");
  if (startxref == std::string::npos) {
    ADD_FAILURE() << "no startxref";
    return result;
  }
  auto const xref = std::stoull(bytes.substr(startxref + 10));
  if (bytes.compare(xref, 5, "xref\n") != 0) {
    ADD_FAILURE() << "startxref does not point at the table";
    return result;
  }
  auto pos = bytes.find('\n', xref + 5);
  int const size = std::stoi(bytes.substr(xref + 7, pos - xref - 7));
  ++pos;
  EXPECT_EQ(bytes.substr(pos, 20), "0000000000 65535 f\r\n");
  for (int k = 1; k < size; ++k) {
    std::string const entry = bytes.substr(pos + 20 * k, 20);
    EXPECT_EQ(entry.substr(10, 10), " 00000 n\r\n") << "entry " << k;
    auto const offset = std::stoull(entry.substr(0, 10));
    std::string const header = std::to_string(k) + " 0 obj\n";
    EXPECT_EQ(bytes.compare(offset, header.size(), header), 0) << "object " << k << " not at its offset";
    auto const begin = offset + header.size();
    result.objects[k] = bytes.substr(begin, bytes.find("endobj", begin) - begin);
  }
  result.trailer = bytes.substr(pos + 20 * size, startxref - pos - 20 * size);
  return result;
}

// qpdf finds neither error nor warning, and every page's stream length
// object holds the length of its data.
inline void expect_sound_pdf(std::filesystem::path const& file)
{
  int status = -1;
  std::string const report = test_support::run_command("qpdf --check '" + file.string() + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("No syntax or stream encoding errors found"), std::string::npos) << report;
  EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;

  auto const pdf = read_objects(test_support::read_file(file));
  for (auto const& [number, text] : pdf.objects) {
    auto const length_ref = text.find("<</Length ");
    if (length_ref != 0) continue;
    int const length_object = std::stoi(text.substr(10));
    auto const data = text.find("stream\n") + 7;
    auto const end = text.rfind("\nendstream");
    ASSERT_TRUE(pdf.objects.count(length_object)) << number;
    EXPECT_EQ(std::stoull(pdf.objects.at(length_object)), end - data) << "stream of object " << number;
  }
}

// A page rendered at 72 dots per inch, so that one pixel is one point.
struct Rendered_page {
  int width = 0;
  int height = 0;
  std::string pixels;
  // (x, y) in points from the page's lower left corner.
  std::array<int, 3> at(double x, double y) const
  {
    int const column = static_cast<int>(x);
    int const row = height - 1 - static_cast<int>(y);
    auto const p = 3 * (static_cast<std::size_t>(row) * width + column);
    return {static_cast<unsigned char>(pixels[p]), static_cast<unsigned char>(pixels[p + 1]),
            static_cast<unsigned char>(pixels[p + 2])};
  }
};

inline Rendered_page render_first_page(std::filesystem::path const& file)
{
  auto const stem = file.parent_path() / "render";
  test_support::run_command("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + file.string() + "' '" + stem.string() + "'");
  std::string const ppm = test_support::read_file(stem.string() + ".ppm");
  Rendered_page page;
  std::size_t pos = 0;
  auto next_token = [&] {
    while (std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    auto const begin = pos;
    while (!std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    return ppm.substr(begin, pos - begin);
  };
  EXPECT_EQ(next_token(), "P6");
  page.width = std::stoi(next_token());
  page.height = std::stoi(next_token());
  next_token();
  page.pixels = ppm.substr(pos + 1);
  return page;
}

}  // namespace print_test
