/*
 * Builds the account form's widgets, fills and locks them from what account_form_setup works out,
 * and on saving turns them back into an account. The constructor lays out every row first and only
 * then sets values and locks, so the layout does not depend on the account. Saving goes through
 * read_form, then account_from_form, then the book, which gets an update or a new account as edit
 * says. A refusal at either stage leaves the window open with the user's texts in place.
 */
#include "ravnbok_gui/registers/account_editor_dialogue.hpp"

#include <algorithm>
#include <exception>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// Half a button height above the form, seven rows, the help text with a
// button height after it, the standard-chart row and, two rows lower, the
// buttons: with this platform's fonts more than the twelve lines the form
// was drawn for.
int form_height()
{
  auto const& lf = look_and_feel;
  // The terms follow the constructor's steps from top to bottom, so a row added there needs its
  // line step here. With a button height of 20 and a line step of 30 this gives 10 + 210 + 60 + 60
  // + 20 + 10 = 370.
  int const content = lf.button_height / 2 + 7 * lf.line_step + 3 * lf.button_height + 2 * lf.line_step +
                      lf.button_height + lf.button_height / 2;
  return std::max(12 * lf.line_step, 2 * lf.margin_y + content);
}

void focus_text(any_input_field* field) { Fl::focus(&field->text_input()); }

}  // namespace

Edit_account_dialogue::Edit_account_dialogue(Book& book_, std::u8string const& title, Account_number number,
                                             Account_number* result_, bool allow_type_change)
    : Dialogue_window(look_and_feel.dialogue_width, form_height(), title, true, -1),
      book(book_),
      account(book_.cget_layout().get_account_description(number)),
      edit(number.is_valid()),
      result(result_),
      cancel_action([this] { hide(); }),
      ok_action([this] { ok_button_handler(); })
{
  logging::Log_trace() << "Edit_account_dialogue " << __FILE__ << ":" << __LINE__;
  // Written before the user can act, so after a cancel the caller finds the number it passed in,
  // which for a new account is an invalid one.
  if (result) *result = number;
  auto const& erst = ERST_layout::get();
  auto const setup = account_form_setup(account, allow_type_change, erst);

  Widget_factory const factory;
  Place place;
  // The gap that form_height counts as its first half button height.
  place.down_nospacing(factory.bh() / 2);
  // Each row starts back at the left margin with its label; the field created next through the
  // same Place follows it.
  auto const row = [&](std::u8string const& label) {
    place.to_leftmargin();
    factory.create<Label>(&place, factory.wide(), factory.bh(), label);
  };
  row(u8"Kontonummer");
  number_field = factory.create<any_input_field>(&place, factory.general(), factory.bh());
  place.next_line();
  row(u8"Kontonavn");
  name_field = factory.create<any_input_field>(&place, factory.extra_wide(), factory.bh());
  place.next_line();
  row(u8"Kontotype");
  type_choice = factory.create<Fl_Choice>(&place, factory.wide(), factory.bh());
  // Added in index order, because the menu position is used directly as the type's index. FLTK
  // replaces an item when the same label is added again and reads "/" as a submenu, so the names
  // must differ and hold no slash for the positions to agree.
  for (int i = 0; i < account_type_count; ++i)
    type_choice->add(u8string_to_string(to_nice_string(account_type_from_index(i))).c_str());
  type_choice->value(0);
  place.next_line();
  row(u8"Genvej(e)");
  shortcuts_field = factory.create<any_input_field>(&place, factory.wide(), factory.bh());
  factory.create<Label>(&place, factory.extra_wide(), factory.bh(), u8"adskil multiple genveje med ';'");
  place.next_line();
  row(u8"Momskode");
  vat_code_field = factory.create<any_input_field>(&place, factory.general(), factory.bh());
  factory.create<Label>(&place, factory.extra_wide(), factory.bh(), u8"(Se momkoder under Vis->Momskoder)");
  place.next_line();
  row(u8"Sumfra");
  sum_from_field = factory.create<any_input_field>(&place, factory.general(), factory.bh());
  place.next_line();
  row(u8"Saldovisning i kassekladde");
  balance_check = factory.create<FLButton<Fl_Check_Button>>(&place, factory.wide(), factory.bh());
  place.next_line();
  factory.create<Label>(&place, inner.w, 2 * factory.bh(),
                        u8"Her kan du eventuelt angive den tilsvarende konto i Erhvervsstyrelsens standardkontoplan "
                        u8"version 1\ntil brug for indrapportering. Flere konti kan 'pege på' en og samme konto i "
                        u8"ERST-kontoplanen\n",
                        FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP | FL_ALIGN_TOP);
  // Two button heights for the help text and one of space below it.
  place.down_nospacing(3 * factory.bh());
  row(u8"ERST kontonummer");
  erst_field =
      factory.create<erst_account_number_input_field>(&place, factory.general(), factory.bh(), u8"Vælg ERST-konto");
  erst_name = factory.create<Label>(&place, factory.extra_wide(), factory.bh());
  place.next_line();
  place.next_line();
  // The buttons get pointers to the two function members, not copies, so the actions belong to the
  // dialogue.
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem", &ok_action);
  // Closes the group, so that widgets created later do not become children of this window.
  end();

  auto const& form = setup.form;
  auto const& access = setup.access;
  number_field->set_value(form.number);
  number_field->set_readonly(!access.number);
  name_field->set_value(form.name);
  // Everything is switched off first and the permitted types switched on again, so the menu ends
  // up matching access.types exactly.
  deactivate_all(type_choice);
  for (int i = 0; i < account_type_count; ++i)
    if (access.types[static_cast<std::size_t>(i)]) activate_menu_item(type_choice, i);
  type_choice->value(form.type_index);
  shortcuts_field->set_value(form.shortcuts);
  shortcuts_field->set_readonly(!access.shortcuts);
  vat_code_field->set_value(form.vat_code);
  vat_code_field->set_readonly(!access.vat_code);
  sum_from_field->set_value(form.sum_from);
  sum_from_field->set_readonly(!access.sum_from);
  balance_check->value(form.show_balance ? 1 : 0);
  // A deactivated check button takes no clicks but keeps its value, which read_form still reads.
  if (!access.show_balance) balance_check->deactivate();
  // The access flags hold none for this field, so it stays open for every type; account_from_form
  // refuses a number where the type cannot have one.
  erst_field->set_value(form.erst_number);
  erst_name->set_value(form.erst_name);
  // An existing account's number is locked, so typing starts in the name instead.
  focus_text(edit ? name_field : number_field);
}

Edit_account_dialogue::~Edit_account_dialogue() = default;

void Edit_account_dialogue::deactivate_all(gsl::not_null<Fl_Menu_*> menu)
{
  // FLTK's size() counts the closing terminator item too, so the last pass marks an item the menu
  // does not show.
  for (int i = 0; i < menu->size(); ++i) deactivate_menu_item(menu, i);
}

void Edit_account_dialogue::activate_menu_item(gsl::not_null<Fl_Menu_*> menu, int index)
{
  // Clears this one bit and keeps the item's other flags, such as a divider.
  menu->mode(index, menu->mode(index) & ~FL_MENU_INACTIVE);
}

void Edit_account_dialogue::deactivate_menu_item(gsl::not_null<Fl_Menu_*> menu, int index)
{
  menu->mode(index, menu->mode(index) | FL_MENU_INACTIVE);
}

Account_form Edit_account_dialogue::read_form() const
{
  Account_form form;
  form.number = number_field->canonical();
  form.name = name_field->canonical();
  // FLTK gives -1 when no item is chosen; account_type_from_index rejects it and the refusal comes
  // back to this field.
  form.type_index = type_choice->value();
  form.shortcuts = shortcuts_field->canonical();
  form.vat_code = vat_code_field->canonical();
  form.sum_from = sum_from_field->canonical();
  form.show_balance = balance_check->value() != 0;
  // Taken with raw() where the others use canonical(); whole_erst_number strips the blanks around
  // it.
  form.erst_number = erst_field->raw();
  return form;
}

void Edit_account_dialogue::focus_on(Account_field field)
{
  // There is no default case, so a new Account_field needs its own case here to receive the focus.
  switch (field) {
  case Account_field::none:
    return;
  case Account_field::number:
    return focus_text(number_field);
  case Account_field::name:
    return focus_text(name_field);
  case Account_field::type:
    type_choice->take_focus();
    return;
  case Account_field::shortcuts:
    return focus_text(shortcuts_field);
  case Account_field::vat_code:
    return focus_text(vat_code_field);
  case Account_field::sum_from:
    return focus_text(sum_from_field);
  case Account_field::show_balance:
    balance_check->take_focus();
    return;
  case Account_field::erst_number:
    // The text input sits one level deeper in this field, so focus_text does not fit it.
    Fl::focus(&erst_field->text_field().text_input());
    return;
  }
}

void Edit_account_dialogue::ok_button_handler()
{
  try {
    // All form checks finish before the book is touched.
    auto const saved = account_from_form(read_form(), ERST_layout::get());
    if (edit)
      book.update_account(saved);
    else
      book.add_account(saved);
    // Reached only when the book accepted the account, so a failed save leaves the caller's number
    // alone.
    if (result) *result = saved.get_account_number();
    hide();
  } catch (Account_form_error const& e) {
    // This handler must stand before the general one, since Account_form_error is itself a
    // std::exception. The message comes first and the focus last, so that the cursor is in the
    // field to mend once the message is gone.
    alert(error_title, e);
    focus_on(e.field);
  } catch (std::exception const& e) {
    // The chart's and the book's own refusals name no field, so the focus is not moved.
    alert(error_title, e);
  }
}

}  // namespace quorix
