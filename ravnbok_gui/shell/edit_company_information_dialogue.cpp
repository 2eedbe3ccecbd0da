/*
 * Edits a working copy of the book's fixed invoice data and hands it back as a whole when the user
 * saves. The constructor copies the data, lays out the fields and fills them; ok reads the fields
 * into the copy, checks it and updates the book. The list from text_fields pairs keys with widgets
 * and serves both directions, so a new plain text field belongs there. The caller's flag, when
 * given, must outlive the form, since ok and cancel write through it.
 */
#include "ravnbok_gui/shell/edit_company_information_dialogue.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include <FL/fl_draw.H>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

using Info = Company_information;

// The data an invoice cannot be printed without, with the names the
// missing-value message uses.
std::array<std::pair<std::u8string const*, char8_t const*>, 6> const required = {{
    {&Info::official_name_key, u8"Firmanavn"},
    {&Info::cvr_key, u8"cvr-nummer"},
    {&Info::address_key, u8"Firmaadresse"},
    {&Info::bank_name_key, u8"Banknavn"},
    {&Info::bank_reg_key, u8"Registreringsnummer"},
    {&Info::bank_account_key, u8"Kontonummer"},
}};

// A label's width as drawn, with a digit's room.
int text_width(std::u8string_view text)
{
  // fl_measure works with FLTK's current font, so the font must be selected first, or the width
  // would fit some other font.
  look_and_feel.font_select();
  // fl_measure wants a terminated string, which a string_view does not promise.
  std::string const copy(to_string_view(text));
  // A starting width of zero turns wrapping off, so the text is measured as it stands. The last
  // argument of fl_measure keeps @ signs from being read as symbols.
  int w = 0, h = 0;
  fl_measure(copy.c_str(), w, h, 0);
  return w + look_and_feel.number_chars_to_pixel_width(1);
}

// A key with an empty text counts as missing, just like no key at all. Both occur, since ok stores
// an empty text for a field left blank.
bool holds(Company_information const& information, std::u8string const& key)
{
  auto const found = information.find(key);
  return found != information.end() && !found->second.empty();
}

std::u8string text_of(Company_information const& information, std::u8string const& key)
{
  // A missing key is no error: it gives an empty text, and so an empty field in the form.
  auto const found = information.find(key);
  return found == information.end() ? std::u8string() : found->second;
}

}  // namespace

Edit_company_information_dialogue::Edit_company_information_dialogue(Book& book_, bool* completed_)
    : Dialogue_window(look_and_feel.wide_dialogue_width, 10 * look_and_feel.line_step,
                      u8"Ravnbok - Redigér faste fakturadata - " + book_.get_book_name(), true, -1),
      book(book_),
      information(book_.cget_company_information()),
      completed(completed_),
      cancel_action([this] { cancel(); }),
      ok_action([this] { ok(); })
{
  logging::Log_trace() << "Edit_company_information_dialogue " << __FILE__ << ":" << __LINE__;
  // Cleared before anything is built, so a form that ends without reaching ok or cancel leaves the
  // flag false.
  if (completed) *completed = false;

  Widget_factory const factory;
  // Every field of the first column starts where the widest of its labels
  // ends, and the second column ends under the web address's end: the form
  // is as wide as two columns, never wider than the main window.
  char8_t const* const first_column[] = {u8"Officielt navn:", u8"Adresse:", u8"Email:", u8"Banknavn:",
                                         u8"FI-kreditornummer:", u8"Sædvanlig betalingsfrist, dage:",
                                         u8"Standardhilsen:"};
  int label_width = 0;
  // With labels 90, 60 and 210 pixels wide the column gets 210, and its fields line up after it. A
  // label added to the first column must also be added to the list above, or it may be cut off.
  for (auto const* label : first_column) label_width = std::max(label_width, text_width(label));
  auto const text_field = [&](Place& place, std::u8string const& label, int label_w, int field_w) {
    factory.create<Label>(&place, label_w, factory.bh(), label);
    return factory.create<any_input_field>(&place, field_w, factory.bh()).get();
  };
  Place place;
  place.next_line();
  official_name = text_field(place, u8"Officielt navn:", label_width, factory.extra_wide());
  cvr = text_field(place, u8"cvr:", factory.narrow(), factory.general());
  place.next_line();
  address = text_field(place, u8"Adresse:", label_width, factory.extra_wide());
  phone = text_field(place, u8"Telefon:", factory.narrow(), factory.general());
  place.next_line();
  email = text_field(place, u8"Email:", label_width, factory.extra_wide());
  web = text_field(place, u8"Web:", factory.narrow(), factory.extra_wide());
  int const right_edge = web->x() + web->w();
  place.next_line();
  bank_name = text_field(place, u8"Banknavn:", label_width, factory.extra_wide());
  bank_reg = text_field(place, u8"Reg.nr:", factory.narrow(), factory.narrow());
  factory.create<Label>(&place, text_width(u8"Konto:"), factory.bh(), u8"Konto:");
  // Takes what is left of the row: with the right edge at 700 and the place at 540 it becomes 160
  // wide and ends under the web field.
  bank_account = factory.create<any_input_field>(&place, right_edge - place.x, factory.bh());
  place.next_line();
  fik_creditor = text_field(place, u8"FI-kreditornummer:", label_width, factory.narrow());
  use_fik = factory.create<FLButton<Fl_Check_Button>>(&place, factory.general(), factory.bh(), u8"Benyt FI-kode");
  place.next_line();
  respite_days = text_field(place, u8"Sædvanlig betalingsfrist, dage:", label_width, factory.narrow());
  place.next_line();
  greeting = text_field(place, u8"Standardhilsen:", label_width, factory.extra_wide());
  place.next_line();
  factory.create<Label>(&place, right_edge - place.x, factory.bh(),
                        u8"Linjeskift i standardhilsen kan indsættes med \"\\n\", f.eks. "
                        u8"\"Med venlig hilsen\\nBo Ravn\"");
  place.next_line();
  place.next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem", &ok_action);
  end();
  fit_to_form();

  // Must follow the creation of the widgets, because text_fields hands out the member pointers as
  // they are at the time of the call.
  for (auto const& [key, widget] : text_fields()) widget->set_value(text_of(information, *key));
  // Any text under the key ticks the box; a missing or empty one leaves it clear.
  use_fik->value(holds(information, Info::use_fik_key) ? 1 : 0);
  respite_days->set_value(information.get_respite_days().to_u8string());
}

Edit_company_information_dialogue::~Edit_company_information_dialogue() = default;

// The check box and the payment term are left out because they are converted rather than copied as
// plain text; the constructor and ok handle them on their own. The keys are addresses of static
// members, so they stay valid after the list is gone.
std::vector<std::pair<std::u8string const*, any_input_field*>> Edit_company_information_dialogue::text_fields() const
{
  return {{&Info::official_name_key, official_name}, {&Info::cvr_key, cvr},
          {&Info::address_key, address},             {&Info::phone_key, phone},
          {&Info::email_key, email},                 {&Info::web_key, web},
          {&Info::bank_name_key, bank_name},         {&Info::bank_reg_key, bank_reg},
          {&Info::bank_account_key, bank_account},   {&Info::fik_creditor_key, fik_creditor},
          {&Info::greeting_key, greeting}};
}

any_input_field* Edit_company_information_dialogue::field(std::u8string const& key) const
{
  // The payment term is not in text_fields and needs its own case.
  if (key == Info::respite_days_key) return respite_days;
  for (auto const& [k, widget] : text_fields())
    if (*k == key) return widget;
  // The check box's key ends here too, since its widget is not an input field.
  return nullptr;
}

bool Edit_company_information_dialogue::have(std::u8string const& key) const { return holds(information, key); }

void Edit_company_information_dialogue::must_have(std::u8string const& key, std::u8string const& name) const
{
  if (!have(key)) throw std::runtime_error(composer() << name << " mangler");
}

void Edit_company_information_dialogue::ok()
{
  try {
    // The fields are copied before the checks because must_have looks in the copy. When a check
    // fails the copy keeps the new texts, but the book is untouched and the form stays open for
    // another try.
    for (auto const& [key, widget] : text_fields()) information[*key] = widget->get_value();
    // Matches the constructor's test: "x" ticks the box next time, the empty text clears it.
    information[Info::use_fik_key] = use_fik->value() ? u8"x" : u8"";
    information.set_respite_days(respite_days->get_value());
    // The first missing value ends the loop, so the order of the table decides the message: with
    // both the cvr number and the bank name blank, the user reads "cvr-nummer mangler".
    for (auto const& [key, name] : required) must_have(*key, name);
    // The creditor number is demanded just when FI codes are in use, so it cannot be part of the
    // fixed table.
    if (use_fik->value()) must_have(Info::fik_creditor_key, u8"FI-kreditornummer");
    // The flag is set after this call, so an update that throws leaves it false and the form open.
    book.update_company_information(information);
    if (completed) *completed = true;
    hide();
  } catch (std::exception const& e) {
    // Any failure, not only a refusal: an escaping one would end the program.
    logging::Log_debug() << "Edit_company_information_dialogue::ok: " << e.what();
    alert(error_title, e);
  }
}

void Edit_company_information_dialogue::cancel()
{
  // What the book holds decides, not what was typed and never saved.
  if (completed) {
    // A book that already held all six texts gives true even though the edit is dropped; one
    // without an account number gives false.
    auto const& stored = book.cget_company_information();
    *completed = std::all_of(required.begin(), required.end(),
                             [&](auto const& r) { return holds(stored, *r.first); });
  }
  hide();
}

}  // namespace quorix
