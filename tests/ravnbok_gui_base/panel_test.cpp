/*
 * Checks keyboard movement, placing and window title of a Panel inside a real window. Widgets are
 * built between the making of a group and its end(), since FLTK adds new widgets to the group that
 * is open at the time and lets that group own them. The panel is therefore ended before its
 * window.
 */
#include "ravnbok_gui_base/panel.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include "quorix/composer.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

using Panel_test = test_support::Gui_test;

}  // namespace

TEST_F(Panel_test, TabWrapsAroundInsideTheView)
{
  auto& window = make_window<Window>(400, 200, u8"Visning");
  auto* const panel = new Panel(0, 0, 400, 200);
  new Label(10, 10, 100, 25, u8"Konto");
  auto* const first = new Fl_Input(120, 10, 100, 25);
  auto* const middle = new Fl_Input(120, 50, 100, 25);
  auto* const last = new Button(120, 90, 100, 25, u8"Gem", nullptr);
  panel->end();
  window.end();
  show(window);
  struct Step {
    Fl_Widget* from;
    bool shift;
    Fl_Widget* to;
  };
  // Tab from the last field and Shift-Tab from the first wrap round, and the label is passed over
  // since it is no stop.
  Step const steps[] = {{first, false, middle}, {last, false, first}, {first, true, last}, {middle, true, first}};
  for (auto const& s : steps) {
    // Each step sets its own starting focus, so the steps do not depend on one another.
    s.from->take_focus();
    EXPECT_EQ(press_tab(window, s.shift), 1);
    EXPECT_EQ(Fl::focus(), s.to);
  }
}

TEST_F(Panel_test, PanelLaysOutInItsInnerAreaAndTitlesItsWindow)
{
  auto& window = make_window<Window>(800, 600, u8"Ravnbok");
  window.position(300, 200);
  auto* const view = new Panel();
  view->end();
  window.end();
  // Placed from the window's own corner, wherever the window stands.
  EXPECT_EQ(view->x(), 0);
  EXPECT_EQ(view->w(), look_and_feel.panel_width);
  // The inner area loses one margin on each side and nothing in height.
  EXPECT_EQ(view->inner, (Area{look_and_feel.margin_x, 0, view->w() - 2 * look_and_feel.margin_x, view->h()}));
  view->resize_to_fit_parent();
  EXPECT_EQ(view->w(), 800);
  EXPECT_EQ(view->h(), 600);
  view->set_window_title(composer() << "Ravnbok - " << "Kassekladde");
  EXPECT_STREQ(window.label(), "Ravnbok - Kassekladde");
}
