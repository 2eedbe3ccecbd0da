// A form built the way every dialogue builds one, at the zooms a user can
// choose: nothing may be clipped, overlap or stand outside the window.
#include <string>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/fl_draw.H>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

// Laid out in the order of creation: next_line starts a row, and the widgets created after it
// share that row. The long check button label is the one most likely to be clipped at a small
// zoom.
class Sample_form : public Dialogue_window {
public:
  Sample_form() : Dialogue_window(9, u8"Nyt regnskab", false, -1)
  {
    Widget_factory const f;
    Place p;
    p.next_line();
    f.create<Label>(&p, f.general(), f.bh(), u8"Regnskabets navn");
    f.create<Fl_Input>(&p, f.text(), f.bh());
    p.next_line();
    f.create<Label>(&p, f.general(), f.bh(), u8"Første dato");
    f.create<Fl_Input>(&p, f.date(), f.bh());
    f.create<Label>(&p, f.general(), f.bh(), u8"Sidste dato");
    f.create<Fl_Input>(&p, f.date(), f.bh());
    p.next_line();
    f.create<FLButton<Fl_Check_Button>>(&p, f.long_text(), f.bh(),
                                        u8"Foreslå samme bank/kasse konto som foregående post");
    p.next_line();
    f.create<FLButton<Fl_Radio_Round_Button>>(&p, f.wide(), f.bh(), u8"Momsregistreret");
    f.create<FLButton<Fl_Radio_Round_Button>>(&p, f.wide(), f.bh(), u8"Ikke momsregistreret");
    p.next_line().next_line();
    f.create<Cancel_button>(&p, f.general(), f.bh(), nullptr);
    // Goes to the right margin and back by the width of the OK button, so that the button ends at
    // the margin instead of starting there.
    p.to_rightmargin().left(f.general());
    f.create<OK_button>(&p, f.general(), f.bh(), nullptr);
    end();
  }
};

// How much room a widget's label needs beside a check or radio mark.
int mark_room(Fl_Widget const& w) { return dynamic_cast<Fl_Light_Button const*>(&w) ? w.h() : 0; }

// Compares the widgets as laid out, in window coordinates, and keeps going after a failure so that
// one run reports every fault.
void expect_nothing_clipped_or_overlapping(Fl_Window& window)
{
  std::vector<Fl_Widget*> widgets;
  // Hidden children and those without width take no room on the window, so they can neither be
  // clipped nor overlap.
  for (int i = 0; i < window.children(); ++i)
    if (window.child(i)->visible() && window.child(i)->w() > 0) widgets.push_back(window.child(i));
  for (auto const* w : widgets) {
    std::string const name = w->label() ? w->label() : "(field)";
    SCOPED_TRACE(name);
    EXPECT_GE(w->x(), 0);
    EXPECT_GE(w->y(), 0);
    EXPECT_LE(w->x() + w->w(), window.w());
    EXPECT_LE(w->y() + w->h(), window.h());
    if (w->label()) {
      // fl_measure uses the current font, so the widget's own must be set first.
      fl_font(w->labelfont(), w->labelsize());
      int text_w = 0, text_h = 0;
      // A width of 0 on the way in means no wrapping, and the last 0 turns off the reading of @
      // symbols.
      fl_measure(w->label(), text_w, text_h, 0);
      EXPECT_LE(text_w + mark_room(*w), w->w());
      EXPECT_LE(text_h, w->h());
    }
    for (auto const* other : widgets) {
      if (other == w) continue;
      // Edges that touch count as apart: a widget ending at x 100 and one starting at 100 do not
      // overlap.
      bool const apart = w->x() + w->w() <= other->x() || other->x() + other->w() <= w->x() ||
                         w->y() + w->h() <= other->y() || other->y() + other->h() <= w->y();
      EXPECT_TRUE(apart) << "overlaps " << (other->label() ? other->label() : "(field)");
    }
  }
}

class Form_layout_test : public test_support::Gui_test, public ::testing::WithParamInterface<double> {};

}  // namespace

TEST_P(Form_layout_test, NothingClippedOrOverlapping)
{
  // The zoom must be set before the form is made, because the form's constructor is what settles
  // sizes and places.
  test_support::use_program_look_and_feel(GetParam());
  auto& form = make_window<Sample_form>();
  show(form);
  // The zoom is named in tenths, so the pictures are zoom-8, zoom-10 and zoom-14.
  screenshot(form, "zoom-" + std::to_string(static_cast<int>(GetParam() * 10)));
  expect_nothing_clipped_or_overlapping(form);
}

INSTANTIATE_TEST_SUITE_P(Zooms, Form_layout_test, ::testing::Values(0.8, 1.0, 1.4));
