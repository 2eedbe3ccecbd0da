/*
 * Lets the user tick five permissions that live in a Temporary_settings object owned elsewhere.
 * The constructor sets the boxes from that object, and save writes all of them back; until then
 * the object is left alone, so cancel has nothing to undo. F12 goes through set_all, which ticks
 * the boxes and then takes the same way as save. Box, permission, text and explanation belong
 * together by their index alone.
 */
#include "ravnbok_gui/shell/edit_settings_dialogue.hpp"

#include <string>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// Pointers to members let the constructor and save loop over the permissions. The order must match
// check_texts and explanations: index 3, for example, is allow_late_entries, whose text names the
// number of days. Swapping two entries here alone would make a box grant something other than it
// says.
std::array<bool Temporary_settings::*, 5> constexpr permissions = {
    &Temporary_settings::allow_transaction_number_reuse, &Temporary_settings::allow_first_and_last_day,
    &Temporary_settings::allow_closed_book_changes, &Temporary_settings::allow_late_entries,
    &Temporary_settings::allow_account_type_change};

}  // namespace

Edit_settings_dialogue::Edit_settings_dialogue(General_settings const& general_settings,
                                               Temporary_settings& temporary_settings_)
    : Dialogue_window(16, u8"Ravnbok - midlertidige indstillinger", false, -1),
      temporary_settings(temporary_settings_),
      cancel_action([this] { cancel(); }),
      save_action([this] { save(); }),
      set_all_action([this] { set_all(); })
{
  logging::Log_trace() << "Edit_settings_dialogue " << __FILE__ << ":" << __LINE__;
  std::u8string const auditor = u8"\"Revisorindstilling\"";
  // The day limit is read once, when the form is built: a setting of 30 gives "ældre end 30 dage".
  std::array<std::u8string, 5> const check_texts = {
      u8"Tillad senere posteringer på eksisterende bilagsnummer",
      u8"Tillad posteringer på første og sidste dag i regnskabsåret",
      u8"Tillad posteringer i afsluttet regnskab - og ændringer af kontoplanen",
      u8"Tillad postering af bilag ældre end " + string_to_u8string(std::to_string(general_settings.late_entry_days)) +
          u8" dage",
      u8"Tillad ændring af kontotype"};
  std::array<std::u8string, 5> const explanations = {
      u8"Foretag kun senere posteringer på et eksisterende bilagsnummer,\nhvis du er helt klar over, hvad du gør. (" +
          auditor + u8")",
      auditor + u8": Posteringer på første og sidste dag i regnskabsåret bør forbeholdes revisor",
      auditor + u8": Hvis et regnskab er afsluttet, bør yderligere posteringer forbeholdes revisor",
      u8"Bilag skal altid bogføres snarest muligt - men der gives selvfølgelig undtagelser",
      u8"Normalt bør man ikke ændre typen af en eksisterende konto - men hvis man nu har lavet en fejl..."};

  Widget_factory const factory;
  Place place;
  place.next_line();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i] = factory.create<FLButton<Fl_Check_Button>>(&place, inner.w, factory.bh(), check_texts[i]);
    // The boxes start from the permissions in force, so saving without a change keeps them.
    boxes[i]->value(temporary_settings.*permissions[i] ? 1 : 0);
    // Moves down without the usual gap, so the explanation sits right under its box.
    place.down_nospacing(factory.bh()).to_leftmargin();
    // The first explanation runs over two lines.
    int const height = i == 0 ? 2 * factory.bh() : factory.bh();
    factory.create<Label>(&place, inner.w, height, explanations[i]);
    // The step to the next line counts a single row; the second row of the first explanation is
    // added here, or the next box would cover it.
    if (i == 0) place.down_nospacing(factory.bh());
    place.next_line();
  }
  place.next_line();
  // The label reacts to F12 as a shortcut. It is given the address of the member set_all_action,
  // as the buttons are given theirs, so these members must live as long as the widgets.
  factory.create<Active_label>(&place, inner.w, 2 * factory.bh(),
                               u8"Snydekode for dovne revisorer:\nTryk F12 for at sætte alle ovenstående flueben og "
                               u8"gemme indstillinger",
                               &set_all_action, FL_F + 12);
  place.next_line().next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem", &save_action);
  end();
}

Edit_settings_dialogue::~Edit_settings_dialogue() = default;

void Edit_settings_dialogue::save()
{
  // Cleared boxes are written too, so a permission granted earlier can be taken back here.
  for (std::size_t i = 0; i < boxes.size(); ++i) temporary_settings.*permissions[i] = boxes[i]->value() != 0;
  hide();
}

void Edit_settings_dialogue::set_all()
{
  // The boxes are ticked first because save reads its values from them.
  for (auto* box : boxes) box->value(1);
  save();
}

void Edit_settings_dialogue::cancel() { hide(); }

}  // namespace quorix
