// A PDF file's text as pdftotext lays it out, for tests that judge a
// printout by what a reader sees on its pages.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"

namespace test_support {

// Page by page, each page's lines that hold more than blanks.
inline std::vector<std::vector<std::string>> pdf_pages(std::filesystem::path const& file)
{
  auto const text = run_command("pdftotext -layout '" + file.string() + "' -");
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (auto at = line.find('\f'); at != std::string::npos; at = line.find('\f')) {
      line.erase(at, 1);
      pages.emplace_back();
    }
    if (line.find_first_not_of(' ') != std::string::npos) pages.back().push_back(line);
  }
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

}  // namespace test_support
