#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <FL/Fl.H>

#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/daybook_check.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_gui/daybook/accounting_entries_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_posting_rules.hpp"
#include "ravnbok_gui/daybook/warnings_dialogue.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/ravnbok_gui/daybook/daybook_panel_fixture.hpp"
#include "tests/support/pdf_text.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace {

std::string const warnings_title = "Ravnbok fandt mulige fejltagelser i kassekladden";
std::string const print_question = "Ravnbok: Udskriv den bogførte kassekladde?";

class Daybook_posting_test : public Daybook_panel_test {
protected:
  // A voucher file for each voucher: the check then has nothing to warn of.
  void attach_files(std::vector<int> const& vouchers)
  {
    for (int voucher : vouchers) {
      auto const file = files / ("bilag " + std::to_string(voucher) + ".pdf");
      std::ofstream(file) << "%PDF-1.4\n";
      book.add_daybook_voucher(Transaction_or_invoice_number(Transaction_number(voucher)), file);
    }
  }

  static void press_nej(Fl_Window& box) { click(*dynamic_cast<Choice_dialogue&>(box).second_button()); }

  // The rows as the grid hands them on.
  std::vector<Daybook_entry> grid_rows() { return table().get_result(true); }

  // Postings only: a moved voucher file adds a comment line.
  std::size_t journal_size() const
  {
    auto const& entries = book.cget_journal().get_all_entries();
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](auto const& entry) { return entry.account.is_valid(); }));
  }

  // A sale of the voucher with its file, stored, and its text then changed
  // in the grid: rows typed, not yet stored.
  std::vector<Daybook_entry> type_a_sale(int voucher)
  {
    auto const number = std::to_string(voucher);
    book.update_daybook({row(number, "2024-04-02", "1000", "U", "", "1.250,00", "5820", "Salg")});
    attach_files({voucher});
    table().populate_table(book.cget_daybook());
    table().cursor_to(0, 2);
    type("Salg maj");
    std::vector const typed{row(number, "2024-04-02", "1000", "U", "", "1.250,00", "5820", "Salg maj")};
    EXPECT_EQ(grid_rows(), typed);
    EXPECT_TRUE(table().is_dirty());
    return typed;
  }

  std::vector<Daybook_entry> daybook_on_disk() const
  {
    return read_daybook(Book_paths(book.cget_owner().get_book_folder()).daybook(), Book::current_file_version);
  }

  // The store of a lost display, as the main window makes it, and the
  // daybook on disk after it.
  void store_as_without_display()
  {
    panel->save_without_display();
    stored.push_back(daybook_on_disk());
  }

  // The book let go of and opened again, in a new view.
  void reopen()
  {
    window().hide();
    book = Book();
    book = Book(test_book.user_files, test_book.general, test_book.temporary, test_book.name);
    make();
  }

  test_support::Temp_dir files;
  std::vector<Daybook_entry> const sale{row("20", "2024-04-02", "1000", "U", "", "1.250,00", "5820", "Salg")};
  std::vector<std::vector<Daybook_entry>> stored;
};

}  // namespace

TEST_F(Daybook_posting_test, F10PostsADaybookWithoutWarningsAndShowsItEmpty)
{
  book.update_daybook(sale);
  attach_files({20});
  make();
  auto const before = journal_size();
  answer_boxes({press_nej});
  press_key(window(), FL_F + 10);
  EXPECT_EQ(boxes, std::vector<std::string>{print_question}) << "no question before the print offer";
  EXPECT_EQ(journal_size(), before + 3);
  EXPECT_TRUE(book.cget_daybook().empty());
  EXPECT_EQ(book.cget_journaled_daybook_entries().size(), 1u);
  EXPECT_EQ(book.cget_vouchers().get_list().size(), 1u) << "the voucher file went with the posting";
  EXPECT_EQ(table().rows(), 1);
  EXPECT_EQ(cell_text(0, 0), "21") << "the next voucher after the posted one";
  EXPECT_EQ(table().get_print_headings(), (std::vector<std::u8string>{u8"Kassekladde", book.get_book_name()}));
  EXPECT_TRUE(balance_line().starts_with("Kladden er i balance\n")) << balance_line();
  EXPECT_NE(balance_line().find("\n5820, Bank: D 50,00\n"), std::string::npos) << balance_line();
  EXPECT_TRUE(requested.empty());
}

// The balance line tells what the accounts stand at with the grid's rows
// posted, so the posting leaves it as it was. While the print offer and the
// print dialogue are up the rows are both in the journal and in the grid:
// they count once.
TEST_F(Daybook_posting_test, TheBalanceLineCountsThePostedRowsOnceWhileTheirPrintIsOffered)
{
  book.update_daybook(sale);
  attach_files({20});
  make();
  auto const before = balance_line();
  ASSERT_NE(before.find("\n5820, Bank: D 50,00\n"), std::string::npos) << before;
  std::string at_question;
  std::string at_print;
  answer_boxes({[&](Fl_Window& box) {
    at_question = balance_line();
    press_return(box);
  }});
  when_shown("Ravnbok - udskrift", [&](Fl_Window& dialogue) {
    pump();
    at_print = balance_line();
    press_escape(dialogue);
  });
  press_key(window(), FL_F + 10);
  ASSERT_EQ(boxes, std::vector<std::string>{print_question});
  EXPECT_TRUE(book.cget_daybook().empty());
  EXPECT_EQ(at_question, before);
  EXPECT_EQ(at_print, before);
  EXPECT_EQ(balance_line(), before);
}

TEST_F(Daybook_posting_test, AWarningAnsweredAsAMistakePostsNothing)
{
  book.update_daybook(sale);
  make();
  auto const before = journal_size();
  std::string shown;
  when_shown(warnings_title, [&](Fl_Window& dialogue) {
    auto* const display = shell_test::labelled<Fl_Text_Display>(dynamic_cast<Fl_Group&>(dialogue), "");
    if (display) shown = text_of(*display);
    screenshot(dialogue, "warnings");
    press_escape(dialogue);
  });
  press_key(window(), FL_F + 10);
  EXPECT_EQ(shown, "Der er ingen bilagsfil for bilag 20\n\n");
  EXPECT_EQ(journal_size(), before);
  EXPECT_EQ(grid_rows(), (std::vector<Daybook_entry>{row("20", "2024-04-02", "1000", "U", "", "1.250,00", "5820", "Salg")}));

  // Meant as typed: it is posted.
  when_shown(warnings_title, [](Fl_Window& dialogue) {
    click(*shell_test::labelled(dynamic_cast<Fl_Group&>(dialogue), u8string_to_string(Warnings_dialogue::accept_label)));
  });
  answer_boxes({press_nej});
  press_key(window(), FL_F + 10);
  EXPECT_EQ(journal_size(), before + 3);
  EXPECT_TRUE(book.cget_daybook().empty());
}

// The simulation shows what the posting will write, with the accounts'
// balances after it; its F10 posts without asking about the warnings again.
TEST_F(Daybook_posting_test, F8SimulatesAndItsF10PostsWithoutAskingAgain)
{
  book.update_daybook(sale);
  make();
  auto const before = journal_size();
  int warned = 0;
  auto const accept = [&warned](Fl_Window& dialogue) {
    ++warned;
    click(*shell_test::labelled(dynamic_cast<Fl_Group&>(dialogue), u8string_to_string(Warnings_dialogue::accept_label)));
  };
  std::vector<std::vector<std::string>> shown;
  auto const simulation = [&](bool post) {
    return [&, post](Fl_Window& dialogue) {
      auto& table = *dynamic_cast<Accounting_entries_dialogue&>(dialogue).get_table();
      shown.clear();
      for (long r = 0; r < table.rows(); ++r) {
        auto& cells = shown.emplace_back();
        for (long c = 0; c < table.cols(); ++c) cells.push_back(u8string_to_string(table.get_canonical(r, c, true)));
      }
      screenshot(dialogue, "simulation");
      press_key(dialogue, post ? FL_F + 10 : FL_Escape, 0, post ? "" : "\033");
    };
  };
  std::string const title = "Ravnbok - Ravn ApS 2024 - Kassekladde posteret";
  when_shown(warnings_title, accept);
  when_shown(title, simulation(false));
  press_key(window(), FL_F + 8);
  EXPECT_EQ(warned, 1);
  EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                       {"20", "2024-04-02", "Salg", "1000", "Salg", "", "1.000,00", "K 1.400,00"},
                       {"20", "2024-04-02", "Salg", "6000", "Salgsmoms", "", "250,00", "K 350,00"},
                       {"20", "2024-04-02", "Salg", "5820", "Bank", "1.250,00", "", "D 50,00"}}));
  EXPECT_EQ(journal_size(), before) << "Luk (Esc) posts nothing";

  when_shown(warnings_title, accept);
  when_shown(title, simulation(true));
  answer_boxes({press_nej});
  press_key(window(), FL_F + 8);
  EXPECT_EQ(warned, 2) << "the warnings once, before the simulation";
  EXPECT_EQ(boxes, std::vector<std::string>{print_question});
  EXPECT_EQ(journal_size(), before + 3);
}

// A refused check names the fault in the view's alert and posts nothing;
// the rows stay as typed. Only F8 puts the cursor on the row at fault.
TEST_F(Daybook_posting_test, ARefusedDaybookNamesTheFaultAndStaysAsTyped)
{
  struct Case {
    char const* what;
    Daybook_entry faulty;
  };
  Case const cases[] = {
      {"an unbalanced voucher", row("22", "2024-04-02", "1300", "", "100,00", "", "")},
      {"an account the chart lacks", row("22", "2024-04-02", "4711", "", "100,00", "", "5820")},
      {"a date outside the period", row("22", "2025-02-01", "1300", "", "100,00", "", "5820")},
      {"a voucher number already posted", row("17", "2024-04-02", "1300", "", "100,00", "", "5820")},
  };
  attach_files({20, 21, 22, 17});
  make();
  auto const before = journal_size();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector const rows{sale[0], row("21", "2024-04-02", "5800", "", "10,00", "", "5820"), c.faulty};
    table().populate_table(rows);
    std::string refusal;
    std::uint32_t line = 0;
    try {
      check_daybook(book, rows, nullptr);
    } catch (Journal::daybook_error const& e) {
      refusal = e.what();
      line = e.line_number;
    } catch (std::exception const& e) {
      refusal = e.what();
    }
    ASSERT_FALSE(refusal.empty());

    table().cursor_to(0, 2);
    boxes.clear();
    answer_boxes({press_return_on});
    press_key(window(), FL_F + 10);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Kassekladden kunne ikke bogføres: Fejl ved bogføring af kassekladde:\n" + refusal);
    EXPECT_EQ(table().get_cursor_position().row, 0);
    EXPECT_EQ(grid_rows(), rows);
    EXPECT_EQ(journal_size(), before);

    answer_boxes({press_return_on});
    press_key(window(), FL_F + 8);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Kassekladden kunne ikke posteres: Fejl ved postering af kassekladde:\n" + refusal);
    EXPECT_EQ(table().get_cursor_position().row, line > 0 ? static_cast<long>(line) - 1 : 0) << refusal;
    EXPECT_EQ(journal_size(), before);
  }
}

// A voucher file removed from the book's folder behind its back: F10 refused
// the posting, rightly, but said "folderen findes ikke" of a folder that
// was there.
TEST_F(Daybook_posting_test, AVoucherFileRemovedOutsideIsToldAsAMissingFile)
{
  book.update_daybook(sale);
  attach_files({20});
  auto const& files_of_daybook = book.cget_daybook_vouchers();
  auto const stored_file = files_of_daybook.stored_file(*files_of_daybook.get_list().begin());
  std::filesystem::remove(stored_file);
  make();
  auto const before = journal_size();
  answer_boxes({press_return_on});
  press_key(window(), FL_F + 10);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Kassekladden kunne ikke bogføres: Fejl ved bogføring af kassekladde:\n"
                      "Fejl under kopiering af \"bilag 20.pdf\":\nFilen \"" +
                          stored_file.string() + "\" kunne ikke læses: filen findes ikke");
  EXPECT_EQ(grid_rows(), sale);
  EXPECT_EQ(journal_size(), before);
}

// A posting in a closed book leaves lines for the next period. They were
// stored before the posting, so a refused posting kept them and the next
// try stored them again; they now go with the posting.
TEST_F(Daybook_posting_test, AClosedBookStoresTheNextPeriodsLinesOnlyWithThePosting)
{
  book.set_closed();
  test_book.temporary.allow_closed_book_changes = true;
  std::vector const rows{row("20", "2024-04-02", "1300", "", "100,00", "", "5820", "Husleje")};
  book.update_daybook({row("20", "2024-04-02", "1300", "", "100,00", "", "", "Husleje")});
  attach_files({20});
  answer_boxes({press_return_on});
  make();
  ASSERT_EQ(boxes.size(), 1u) << "the closed book's alert";

  answer_boxes({press_return_on});
  press_key(window(), FL_F + 10);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].starts_with("Kassekladden kunne ikke bogføres: ")) << boxes[1];
  EXPECT_FALSE(book.has_post_close_daybook_entries());

  table().populate_table(rows);
  answer_boxes({press_nej});
  press_key(window(), FL_F + 10);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2], print_question);
  auto const file = Book_paths(book.cget_owner().get_book_folder()).post_close_daybook_entries();
  EXPECT_EQ(read_daybook(file, Book::current_file_version),
            (std::vector<Daybook_entry>{row("1", "2025-01-01", "7000", "", "100,00", "", "", "Husleje"),
                                        row("1", "2025-01-01", "5820", "", "", "100,00", "", "Husleje")}));
  pump();
  EXPECT_EQ(requested, std::vector<std::string>{"kassekladde"}) << "the view is rebuilt to remind of them";
}

// A posting that fails on the way (a full disk) says so and leaves the
// daybook typed as it was; the book on disk is the one before.
TEST_F(Daybook_posting_test, APostingThatFailsLeavesTheRowsAndTheBookOnDisk)
{
  book.update_daybook(sale);
  attach_files({20});
  make();
  auto const folder = book.cget_owner().get_book_folder();
  for (int failing : {1, 5, 12}) {
    SCOPED_TRACE(failing);
    auto const before = book_folders::tree(folder);
    boxes.clear();
    answer_boxes({press_return_on});
    {
      system_calls::scoped_fault_hook const full([failing, calls = 0](system_calls::call c) mutable {
        return c == system_calls::call::write && ++calls == failing ? ENOSPC : 0;
      });
      press_key(window(), FL_F + 10);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("Kassekladden kunne ikke bogføres: Fejl ved bogføring af kassekladde:\n"))
        << boxes[0];
    EXPECT_EQ(grid_rows(), sale);
    EXPECT_EQ(book_folders::tree(folder), before);
  }
}

// The posting stands in the book before its print is offered. A store made
// while the offer or the print dialogue was up (a lost display, a signal)
// wrote the posted rows, still in the grid, back into the daybook, and a
// second F10 posted them twice. The print still shows and prints them.
TEST_F(Daybook_posting_test, AStoreWhileThePrintOfThePostingIsOfferedOrUnderWayWritesNoPostedRow)
{
  struct Case {
    char const* what;
    int voucher;
    bool print;
  };
  Case const cases[] = {{"the print offer", 20, false}, {"the print dialogue", 21, true}};
  make();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const typed = type_a_sale(c.voucher);
    auto const before = journal_size();
    stored.clear();
    boxes.clear();
    auto const pdf = files / ("bogført " + std::to_string(c.voucher) + ".pdf");
    std::vector<Daybook_entry> shown_at_print;
    answer_boxes({[&](Fl_Window& box) {
      store_as_without_display();
      if (c.print)
        press_return(box);
      else
        press_nej(box);
    }});
    if (c.print) {
      when_shown("Ravnbok - udskrift", [&](Fl_Window& dialogue) {
        pump();
        store_as_without_display();
        shown_at_print = grid_rows();
        press_return(dialogue);
      });
      when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, pdf); });
    }
    press_key(window(), FL_F + 10);
    ASSERT_EQ(boxes, std::vector<std::string>{print_question});
    EXPECT_EQ(journal_size(), before + 3);
    EXPECT_EQ(stored, std::vector<std::vector<Daybook_entry>>(c.print ? 2 : 1)) << "stored empty each time";
    EXPECT_TRUE(book.cget_daybook().empty());
    EXPECT_TRUE(grid_rows().empty());
    EXPECT_FALSE(table().is_dirty());
    if (!c.print) continue;
    EXPECT_EQ(shown_at_print, typed) << "the posted rows are shown while they print";
    auto const pages = test_support::pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(pages[0].size(), 5u);
    EXPECT_TRUE(pages[0][0].starts_with("Kladdeposter bogført 20")) << pages[0][0];
    EXPECT_NE(pages[0][1].find("Ravn ApS 2024"), std::string::npos) << pages[0][1];
    auto const& lines = pages[0];
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](std::string const& line) { return line.find("Salg maj") != std::string::npos; }),
              lines.end());
    EXPECT_EQ(lines[lines.size() - 2], "Bilagsfiler:");
    EXPECT_EQ(lines.back(), "bilag 21, fil \"bilag 21.pdf\"");
  }
  reopen();
  EXPECT_TRUE(grid_rows().empty()) << "the book opened again shows no row";
}

// Told that a voucher file failed after the posting stood, the user reads
// the alert over the book's daybook: a store made meanwhile writes no
// posted row.
TEST_F(Daybook_posting_test, AStoreWhileAFailedVoucherFileIsToldWritesNoPostedRow)
{
  make();
  auto const typed = type_a_sale(20);
  bool committed = false;
  std::set<Daybook_voucher_record> moved;
  book.commit_daybook_and_vouchers(typed, committed, moved);
  ASSERT_TRUE(committed);
  answer_boxes({[&](Fl_Window& box) {
                  store_as_without_display();
                  press_return(box);
                },
                [&](Fl_Window& box) {
                  store_as_without_display();
                  press_nej(box);
                }});
  panel->show_posted(typed, "2024-04-02T10:00:00", moved, "Fejl under kopiering af \"bilag 20.pdf\"");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0],
            "Ikke alle bilagsfiler blev overført: Der var et problem under overførsel af bilagsfiler\n"
            "Ikke alle filer blev overført til bogføringen\n"
            "Følgende fejl registreredes:\n"
            "Fejl under kopiering af \"bilag 20.pdf\"");
  EXPECT_EQ(boxes[1], print_question);
  EXPECT_EQ(stored, std::vector<std::vector<Daybook_entry>>(2)) << "stored empty each time";
  reopen();
  EXPECT_TRUE(grid_rows().empty()) << "the book opened again shows no row";
}
