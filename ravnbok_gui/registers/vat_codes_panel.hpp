// The VAT codes view: the book's VAT codes as read-only text, one line per
// dated rule, and a button that replaces them by the installation's
// default VAT codes once the user has confirmed it.
#pragma once

#include <functional>

#include <FL/Fl_Text_Buffer.H>

#include "ravnbok_gui_base/panel.hpp"

class Fl_Text_Display;

namespace quorix {

class Book;
class Button;
class Ravnbok_installation_files;
class Text_printer;

class Vat_codes_panel : public Panel {
public:
  static constexpr char8_t const* update_label = u8"&Opdatér regnskabets momskoder (hentes fra Ravnbok installation)";
  static constexpr char8_t const* update_question =
      u8"Regnskabets momskoder erstattes af momskoderne fra Ravnbok installationen.\n"
      u8"Vil du opdatere regnskabets momskoder?";
  static constexpr char8_t const* update_no = u8"Nej, fortryd (Esc)";
  static constexpr char8_t const* update_yes = u8"&Opdatér momskoder";

  // At the current group's top left, filling it.
  Vat_codes_panel(Book& book, Ravnbok_installation_files const& installation_files);
  ~Vat_codes_panel() override;

  // The button: asks first, then replaces the book's codes by the
  // installation's and tells the outcome.
  void update_codes();
  void refresh_display();
  void print() const override;
  // Under the headings book name and "Momskoder", one line per rule.
  void print(Text_printer& printer) const;

  Fl_Text_Display* get_display() const { return display; }
  Button* get_update_button() const { return update_button; }

private:
  Book& book;
  Ravnbok_installation_files const& installation_files;
  Fl_Text_Buffer buffer{0, 1024};
  Fl_Text_Display* display = nullptr;
  Button* update_button = nullptr;
  std::function<void()> update_action;
};

}  // namespace quorix
