// The year-end close's form: the next period's name and last day, proposed
// from the open book. OK closes the book into its successor, which the
// caller then finds in new_book; new_book stays empty when the user cancels
// or the close fails.
#pragma once

#include <functional>
#include <string>

#include "quorix/simple_date.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"

namespace quorix {

class Book;
struct General_settings;
struct Temporary_settings;
class Ravnbok_user_files;

class Book_close_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* error_title = u8"Fejl ved afslutning af regnskab";

  // Refuses, before anything is shown, a book that may not be closed.
  Book_close_dialogue(Ravnbok_user_files& user_files, General_settings const& general_settings,
                      Temporary_settings const& temporary_settings, Book& old_book, Book& new_book,
                      std::u8string const& title);
  ~Book_close_dialogue() override;

  void update();
  void ok_button_handler();

  any_input_field* name_input() const { return name_field; }
  interpreted_input_field<Simple_date>* start_input() const { return start_field; }
  interpreted_input_field<Simple_date>* end_input() const { return end_field; }

private:
  Ravnbok_user_files& user_files;
  General_settings const& general_settings;
  Temporary_settings const& temporary_settings;
  Book& old_book;
  Book& new_book;
  any_input_field* name_field = nullptr;
  interpreted_input_field<Simple_date>* start_field = nullptr;
  interpreted_input_field<Simple_date>* end_field = nullptr;
  std::function<void()> cancel_action;
  std::function<void()> ok_action;
  std::function<void()> update_action;
  std::u8string new_name;
  Simple_date new_start;
  Simple_date new_end;
};

// What the close handler asks before it runs the dialogue (the answer 2
// goes on), and what it tells once the close is made.
inline constexpr char8_t const* year_end_close_question =
    u8"Du er i gang med at (års)afslutte regnskabet og oprette et nyt regnskab for næste regnskabsperiode.\n"
    u8"Når regnskabet er afsluttet er der en særlig procedure for at tilføje (efter-)posteringer\n"
    u8"i det afsluttede regnskab, da sådanne posteringer også skal tilføjes i regnskabet for næste periode.\n\n"
    u8"Bekræft venligst, at du vil afslutte regnskabet\n";
inline constexpr char8_t const* year_end_close_no = u8"Nej, fortryd (Esc)";
inline constexpr char8_t const* year_end_close_yes = u8"Ja, afslu&t regnskabet";
inline constexpr char8_t const* year_end_close_done_title = u8"Regnskabet er afsluttet";
std::u8string year_end_close_done_text(std::u8string const& old_name, std::u8string const& new_name);

}  // namespace quorix
