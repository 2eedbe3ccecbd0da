// The master data view: the open book's name, period, next invoice number
// and write protection, edited in fields and applied together by "Gem
// ændringer"; beside them when the book was saved, backed up and copied
// away, and whether it is closed. Prints a summary of the same.
#pragma once

#include <functional>

#include <FL/Fl_Check_Button.H>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_gui/shell/metadata_settings.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Button;
class Label;

class Metadata_panel : public Panel {
public:
  using Metadata_settings = quorix::Metadata_settings;

  static constexpr char8_t const* error_title = u8"Fejl ved ændring af stamdata";

  // At the current group's top left, filling it. The remote-backup line is
  // shown only while remote backup is in use.
  Metadata_panel(Book& book, bool remote_backup);
  ~Metadata_panel() override;

  // The fields from the book's values: the revert button.
  void populate();
  // After every change of a field or the check box.
  void update();
  // Applies the edits to the book: the save button.
  void commit();
  void print() const override;

  any_input_field* name_input() const { return name_field; }
  interpreted_input_field<Simple_date>* start_input() const { return start_field; }
  interpreted_input_field<Simple_date>* end_input() const { return end_field; }
  interpreted_input_field<Invoice_number>* next_invoice_number_input() const { return next_invoice_number_field; }
  FLButton<Fl_Check_Button>* write_protection() const { return read_only_check; }
  Label* remote_backup_label() const { return remote_label; }
  Button* revert_button() const { return revert; }
  Button* save_button() const { return save; }

private:
  // The window's title names the book as it is after a save.
  void show_title();

  Book& book;
  bool remote_backup;
  any_input_field* name_field = nullptr;
  interpreted_input_field<Simple_date>* start_field = nullptr;
  interpreted_input_field<Simple_date>* end_field = nullptr;
  Metadata_settings saved;
  Metadata_settings edited;
  Label* last_update_label = nullptr;
  Label* last_backup_label = nullptr;
  Label* remote_label = nullptr;
  interpreted_input_field<Invoice_number>* next_invoice_number_field = nullptr;
  FLButton<Fl_Check_Button>* read_only_check = nullptr;
  Button* revert = nullptr;
  Button* save = nullptr;
  std::function<void()> populate_action;
  std::function<void()> commit_action;
  std::function<void()> update_action;
};

}  // namespace quorix
