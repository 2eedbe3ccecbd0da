/*
 * Offers five text sizes as radio buttons and applies the chosen one to the global look_and_feel.
 * While the form is built, the zoom is changed for one button at a time and put back by a guard,
 * so the rest keeps the size in force. The function run_zoom_level_dialogue compares the global
 * factor before and after the dialogue, and stores it when it differs.
 */
#include "ravnbok_gui/shell/edit_zoom_level_dialogue.hpp"

#include <algorithm>

#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

non_negative_double factor(double x) { return non_negative_double(x, non_negative_double()); }

}  // namespace

Scoped_look_and_feel_change::~Scoped_look_and_feel_change()
{
  // An exception leaving a destructor ends the program, so errors are held back here. FLTK keeps
  // its colours outside look_and_feel, so they are set again after the restore.
  ignore_error([this] {
    look_and_feel = saved;
    look_and_feel.init_fltk_colours();
  });
}

Edit_zoom_level_dialogue::Edit_zoom_level_dialogue()
    : Dialogue_window(u8"Ravnbok - Større/mindre tekst", false, -1),
      cancel_action([this] { cancel(); }),
      save_action([this] { save(); }),
      items{{u8"&forsikringspoliceskrift", factor(0.8), false},
            {u8"&lille", factor(0.9), false},
            {u8"&almindelig", factor(1.0), true},
            {u8"&stor", factor(1.2), false},
            {u8"&endnu større", factor(1.4), false}}
{
  logging::Log_trace() << "Edit_zoom_level_dialogue " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  Place place;
  place.next_line();
  factory.create<Label>(&place, factory.extra_wide(), factory.bh(), u8"Vælg den tekststørrelse, der passer dig:");
  place.next_line();
  for (auto& item : items) {
    {
      // The guard must be made before the zoom changes, and its block must end before the next
      // line is taken, so that the row step follows the dialogue's own size.
      Scoped_look_and_feel_change const in_its_own_size;
      look_and_feel.change_zoom_factor(item.zoom_factor);
      item.button = factory.create<FLButton<Fl_Radio_Round_Button>>(&place, factory.wide(), factory.bh(), item.label);
    }
    // Say a row starts at 100 and the step is 30: the next would start at 130, but a button 42
    // high reaches 142, so the row is moved there.
    place.next_line();
    // A choice larger than the dialogue's own size would reach into the next.
    place.y = std::max(place.y, item.button->y() + item.button->h());
  }
  place.next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem", &save_action);
  end();

  // Taking the focus leaves no group current: only once the form is built.
  auto const choose = [](Zoom_record const& item) {
    // setonly also clears the other radio buttons of the group.
    item.button->setonly();
    item.button->take_focus();
  };
  // The result is used without a test for the end, so one item must stay marked as default. It is
  // chosen first and remains chosen when the current factor matches none of the five, as 1.1
  // would.
  choose(*std::find_if(items.begin(), items.end(), [](Zoom_record const& item) { return item.is_default; }));
  auto const current = std::find_if(items.begin(), items.end(), [](Zoom_record const& item) {
    return item.zoom_factor.value() == look_and_feel.zoom_factor.value();
  });
  if (current != items.end()) choose(*current);
}

Edit_zoom_level_dialogue::~Edit_zoom_level_dialogue() = default;

void Edit_zoom_level_dialogue::save()
{
  auto const set = std::find_if(items.begin(), items.end(), [](Zoom_record const& item) { return item.button->value(); });
  // Saving the size already in use leaves the look and feel untouched.
  if (set != items.end() && set->zoom_factor.value() != look_and_feel.zoom_factor.value())
    look_and_feel.change_zoom_factor(set->zoom_factor);
  hide();
}

void Edit_zoom_level_dialogue::cancel() { hide(); }

bool run_zoom_level_dialogue(Ravnbok_user_files& user_files)
{
  auto const before = look_and_feel.zoom_factor.value();
  run_dialogue<Edit_zoom_level_dialogue>();
  // Holds after a cancel and after saving the same size; nothing is stored then.
  if (look_and_feel.zoom_factor.value() == before) return false;
  user_files.set_zoom_factor(look_and_feel.zoom_factor);
  return true;
}

}  // namespace quorix
