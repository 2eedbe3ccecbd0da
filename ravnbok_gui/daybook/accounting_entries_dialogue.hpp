// The simulated posting: the lines that posting the daybook would write to
// the journal, each with its account's balance after it, in a read-only
// table that prints under the dialogue's title. "Bogfør kladden (F10)"
// tells the caller to post; the dialogue itself never posts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Book;

class Accounting_entries_table : public General_display_table {
public:
  Accounting_entries_table(int x, int y, int w, int h, Book const& book, std::vector<Accounting_entry> const& entries);

  void populate_table(std::vector<Accounting_entry> const& entries);

private:
  Book const& book;
};

class Accounting_entries_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* commit_label = u8"Bogfør kladden (F10)";

  // A null commit flag is never set; the caller clears it before.
  Accounting_entries_dialogue(std::u8string const& title, Book const& book,
                              std::vector<Accounting_entry> const& entries, bool* commit);

  void request_commit();
  void print() const;

  Accounting_entries_table* get_table() const { return table; }

private:
  // As high as its rows need, up to the screen's height: the posting of a
  // day's rows once showed 8 of its 11 lines; and as wide as its columns'
  // texts need, up to the screen's width: long account names were cut.
  void fit_to_content();

  Accounting_entries_table* table = nullptr;
  bool* commit;
  std::function<void()> close_action;
  std::function<void()> commit_action;
  std::function<void()> print_action;
};

}  // namespace quorix
