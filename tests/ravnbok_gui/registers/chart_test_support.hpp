// What the tests of the chart of accounts view and its account editor
// share: a book of the shell tests' small chart with the public standard
// chart read, and the book's chart file as the folder holds it.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/layout.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

namespace chart_test {

using namespace quorix;

class Chart_test : public shell_test::Shell_test {
protected:
  void SetUp() override
  {
    Shell_test::SetUp();
    ERST_layout::read(std::filesystem::path(RAVNBOK_RESOURCES) / "ERST_kontoplan.csv");
  }

  static std::filesystem::path chart_file(Book const& book)
  {
    return Book_paths(book.cget_owner().get_book_folder()).layout();
  }

  // The chart as the folder holds it, its checksum checked.
  static Layout saved_chart(Book const& book)
  {
    EXPECT_TRUE(file_fingerprint::validate_fingerprint(chart_file(book), false));
    std::istringstream in(test_support::read_file(chart_file(book)));
    return Layout(in);
  }

  static std::string record_of(Layout const& chart, long number)
  {
    auto const account = chart.get_account_description(Account_number(number));
    if (!account.is_valid()) return "";
    std::string text;
    for (auto const& field : account.record()) text += u8string_to_string(field) + ";";
    return text;
  }
};

}  // namespace chart_test
