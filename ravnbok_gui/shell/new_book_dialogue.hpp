// The form that creates a new, empty book: its name, its period and the
// chart it starts from (an installed chart, a copy of another book's chart
// or a chart file of the user's own). OK creates the book, open and locked,
// in `result`; a cancelled dialogue leaves `result` empty.
#pragma once

#include <filesystem>
#include <functional>

#include <FL/Fl_Choice.H>

#include "quorix/simple_date.hpp"
#include "ravnbok_gui/registers/available_layouts.hpp"
#include "ravnbok_gui/shell/book_name_chooser.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"

namespace quorix {

class Book;
class Book_owner;
class Ravnbok_installation_files;
class Ravnbok_user_files;
struct General_settings;
struct Temporary_settings;

class New_book_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* title = u8"Opret nyt regnskab";
  static constexpr char8_t const* error_title = u8"Fejl ved oprettelse af regnskab";
  static constexpr char8_t const* copy_chart_entry = u8"-- Kopiér kontoplan fra et eksisterende regnskab --";
  static constexpr char8_t const* own_chart_entry = u8"-- Indlæs egen kontoplan fra fil (LÆS VEJLEDNINGEN FØRST!) --";
  static constexpr char8_t const* copy_chart_question = u8"Hvilket regnskab skal kontoplan kopieres fra?";

  // `choose_book` picks the book whose chart is copied. Throws when no
  // chart is installed.
  New_book_dialogue(Ravnbok_installation_files const& installation_files, General_settings const& general_settings,
                    Temporary_settings const& temporary_settings, Ravnbok_user_files& user_files, Book& result,
                    Book_name_chooser choose_book);
  ~New_book_dialogue() override;

  void ok_button_handler();
  void date_field_handler();

  any_input_field* name_input() const { return name_field; }
  interpreted_input_field<Simple_date>* start_input() const { return start_field; }
  interpreted_input_field<Simple_date>* end_input() const { return end_field; }
  Fl_Choice* layout_input() const { return layout_choice; }

private:
  // The chart file of the chosen entry; empty when the user cancelled the
  // choice. A book copied from stays locked in `copied_from`.
  std::filesystem::path chosen_chart(Book_owner& copied_from);

  Ravnbok_installation_files const& installation_files;
  General_settings const& general_settings;
  Temporary_settings const& temporary_settings;
  Ravnbok_user_files& user_files;
  Available_layouts layouts;
  Book& result;
  Book_name_chooser choose_book;
  any_input_field* name_field = nullptr;
  interpreted_input_field<Simple_date>* start_field = nullptr;
  interpreted_input_field<Simple_date>* end_field = nullptr;
  Fl_Choice* layout_choice = nullptr;
  std::function<void()> cancel_action;
  std::function<void()> ok_action;
  std::function<void()> date_action;
};

}  // namespace quorix
