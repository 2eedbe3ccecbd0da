// The book's period around today and the rows the close tests type: a sale
// typed whole, and the text of the next row still being edited, which a
// close must store as well.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/simple_date.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace end_to_end {

struct Period {
  quorix::Simple_date today = quorix::Simple_date::today();
  std::string first_day = (today - quorix::Simple_date::Days(100)).iso();
  std::string last_day = (today + quorix::Simple_date::Days(200)).iso();
};

// The main window of a program just started, on the daybook of a new book
// of the name and period; empty when that failed.
inline std::string start_with_a_new_book(test_support::Ravnbok_session& session, std::string const& name,
                                         Period const& period)
{
  auto const main_window = session.wait_until_ready();
  if (main_window.empty()) return {};
  bool const created = session.create_book(main_window, name, period.first_day, period.last_day);
  EXPECT_TRUE(created) << session.visible_windows();
  return created ? main_window : std::string();
}

inline void type_a_sale_and_the_next_text(test_support::Ravnbok_session& session, std::string const& window,
                                          Period const& period)
{
  for (auto const& text : {std::string(), period.today.iso(), std::string("Kontantsalg"), std::string("1100"),
                           std::string(), std::string(), std::string("1.000"), std::string("b")}) {
    if (!text.empty()) session.type_text(window, text);
    session.press_keys(window, {"Tab"});
  }
  session.press_keys(window, {"Tab", "Tab"});
  session.type_text(window, "Husleje");
}

// Both rows in the book's daybook, as typed.
inline void expect_the_sale_and_the_next_text_stored(std::filesystem::path const& book_folder, Period const& period)
{
  auto const day = period.today.iso();
  EXPECT_EQ(csv_records(book_folder / "kassekladde.csv"),
            (std::vector<std::vector<std::string>>{{"1", day, "Kontantsalg", "1100", "S", "", "1.000,00", "5310"},
                                                   {"2", day, "Husleje", "", "", "", "", ""}}));
}

}  // namespace end_to_end
