// The finished ERST report in a modal window. F12 copies it to the
// clipboard and writes it as the CSV file the user uploads to the public
// business portal; the dialogue stays open, so several files may be
// written. It does not change the book.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "ravnbok_gui/reports/erst_report_model.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"

namespace quorix {

class Book;
class ERST_reporting_table;

class ERST_report_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* csv_label = u8"Kopiér ovenstående og opret csv-fil til indberetning (F12)";

  // Where the file is named: the save chooser unless replaced.
  using Output_file_chooser = std::function<std::filesystem::path(
      std::u8string const& title, std::u8string const& filter, std::u8string const& preset_name,
      std::u8string const& default_extension, std::filesystem::path const& start_folder)>;

  // The records must outlive the dialogue.
  ERST_report_dialogue(Book const& book, std::u8string const& title, ERST_records const& records,
                       Output_file_chooser choose_file = choose_output_file);
  ~ERST_report_dialogue() override;

  // F12: asks first when the book is not closed; every failure, the file
  // chooser's own included, is shown here and the dialogue stays.
  void create_csv();

  ERST_reporting_table* get_table() const { return table; }

private:
  void write_csv();

  Book const& book;
  ERST_records const& records;
  Output_file_chooser choose_file;
  ERST_reporting_table* table = nullptr;
  std::function<void()> create_csv_action;
  std::function<void()> close_action;
};

}  // namespace quorix
