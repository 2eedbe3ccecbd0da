#include "ravnbok_gui_base/control_rows.hpp"

#include <vector>

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/panel.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

class Control_rows_test : public test_support::Gui_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  // A view as the daybook's: a grid above, and under it three buttons, a
  // date field with its label beside a check box built too narrow for its
  // text, and two lines of help.
  Panel& make_view(int width, int height)
  {
    auto& window = make_window<quorix::Window>(width, height, u8"Visning");
    auto* const view = new Panel(0, 0, width, height);
    Widget_factory const f;
    grid = f.create<Fl_Box>(view->inner.x, 0, view->inner.w, height - 100, "grid").get();
    grid->box(FL_DOWN_BOX);
    rows = f.create<Control_rows>(view->inner.x, height - 100, view->inner.w, 100).get();
    view->place_controls_below(rows);
    Place place(rows);
    controls.push_back(
        f.create<Button>(&place, f.extra_wide(), f.bh(), u8"Vis/tilføj/fjern bilagsfiler (F4)", nullptr));
    controls.push_back(
        f.create<Button>(&place, f.extra_wide(), f.bh(), u8"Check kladden og simulér bogføring (F8)", nullptr));
    controls.push_back(f.create<Button>(&place, f.wide(), f.bh(), u8"Bogfør kladden (F10)", nullptr));
    place.next_line();
    date_label = f.create<Label>(&place, f.narrow(), f.bh(), u8"Fra dato:").get();
    date = f.create<Fl_Input>(&place, f.general(), f.bh()).get();
    rows->keep_together(date_label, date);
    check = f.create<FLButton<Fl_Check_Button>>(&place, f.general(), f.bh(),
                                               u8"Foreslå samme bank/kasse konto som foregående post")
                .get();
    controls.insert(controls.end(), {date_label, date, check});
    place.next_line();
    auto const* const help = u8"F2: redigér felt\nF5: næste dato- eller bilagsnummer";
    controls.push_back(f.create<Label>(&place, f.extra_wide(), 2 * look_and_feel.row_height, help,
                                       FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP));
    auto const* const more = u8"Flere funktioner i menutasten/højre musetast";
    controls.push_back(f.create<Label>(&place, f.text(), f.bh(), more));
    rows->end();
    view->resizable(grid);
    view->end();
    // As a view does once built.
    view->resize_to_fit_parent();
    window.resizable(view);
    window.end();
    show(window);
    return *view;
  }

  Fl_Widget* grid = nullptr;
  Control_rows* rows = nullptr;
  Label* date_label = nullptr;
  Fl_Input* date = nullptr;
  Fl_Widget* check = nullptr;
  std::vector<Fl_Widget*> controls;
};

}  // namespace

// A window of 800 pixels cut "Bogfør kladden" at its edge: however narrow
// the view down to its least width, every control is whole inside it, in
// the order built, the grid takes what the controls leave, and the date
// stays beside its label.
TEST_P(Control_rows_test, EveryControlIsWholeAtEveryWidthDownToTheLeast)
{
  auto& view = make_view(look_and_feel.panel_width, 500);
  auto& window = *view.window();
  auto const least = view.least_size();
  EXPECT_LT(least.w, look_and_feel.panel_width / 2) << "the least width is the widest control's";
  EXPECT_GE(check->w(), width_for_label(*check)) << "the check box grew to its text";

  int previous_height = 0;
  for (int width = look_and_feel.panel_width; width >= least.w; width -= look_and_feel.spacing_x) {
    SCOPED_TRACE(width);
    window.size(width, std::max(500, least.h));
    pump();
    shell_test::expect_laid_out(view);
    EXPECT_EQ(grid->y() + grid->h(), rows->y()) << "the grid ends where the controls begin";
    EXPECT_EQ(rows->y() + rows->h(), view.y() + view.h());
    EXPECT_GE(grid->h(), look_and_feel.row_height) << "the grid keeps some rows";
    EXPECT_GE(rows->h(), previous_height) << "a narrower strip is never lower";
    previous_height = rows->h();
    for (std::size_t i = 1; i < controls.size(); ++i) {
      auto const& before = *controls[i - 1];
      auto const& after = *controls[i];
      EXPECT_TRUE(after.y() > before.y() || (after.y() == before.y() && after.x() > before.x()))
          << shell_test::describe(after) << " before " << shell_test::describe(before);
    }
    EXPECT_EQ(date->y(), date_label->y());
    EXPECT_EQ(date->x(), date_label->x() + date_label->w() + look_and_feel.spacing_x);
  }
  // At the full width the lines stand as built.
  window.size(look_and_feel.panel_width, 500);
  pump();
  EXPECT_EQ(controls[0]->y(), controls[2]->y());
  EXPECT_EQ(date_label->y(), check->y());
  EXPECT_GT(date_label->y(), controls[0]->y());
  // At the least size the controls take all but the grid's least height.
  window.size(least.w, least.h);
  pump();
  EXPECT_EQ(rows->h(), rows->height_for(rows->w()));
  EXPECT_EQ(view.h() - rows->h(), least.h - rows->height_for(rows->w()));
  shell_test::expect_laid_out(view);
}

// The master data view is a form: its controls take the whole view, and a
// line whose text changes (the remote backup's state) takes the rest of
// its line.
TEST_P(Control_rows_test, AFormTakesTheWholeViewAndAStretchingLineTheRestOfItsLine)
{
  auto& window = make_window<quorix::Window>(600, 300, u8"Stamdata");
  auto* const view = new Panel(0, 0, 600, 300);
  Widget_factory const f;
  auto* const form = f.create<Control_rows>(view->inner.x, 0, view->inner.w, 300).get();
  view->place_controls_below(form);
  Place place(form);
  auto* const name_label = f.create<Label>(&place, f.wide(), f.bh(), u8"Regnskabsnavn").get();
  auto* const name = f.create<Fl_Input>(&place, f.text(), f.bh()).get();
  form->keep_together(name_label, name);
  place.next_line();
  auto* const state = f.create<Label>(&place, 50, f.bh()).get();
  form->stretch(state);
  form->end();
  view->resizable(form);
  view->end();
  view->resize_to_fit_parent();
  window.resizable(view);
  window.end();
  show(window);

  EXPECT_EQ(form->y(), view->y());
  EXPECT_EQ(form->h(), view->h());
  int const right = form->x() + form->w() - look_and_feel.margin_x;
  EXPECT_EQ(state->x() + state->w(), right);
  // Too narrow for the name beside its label: the field goes below it.
  window.size(name->w() + 4 * look_and_feel.margin_x, 300);
  pump();
  EXPECT_GT(name->y(), name_label->y());
  EXPECT_EQ(name->x(), name_label->x());
  shell_test::expect_laid_out(*view);
  // A longer text is measured again.
  state->set_value(u8"Fjernsikkerhedskopiering: seneste kopi sendt 2024-03-01 kl. 10:00");
  EXPECT_GE(form->least_width(), width_for_label(*state) + 2 * look_and_feel.margin_x);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Control_rows_test, testing::Values(1.0, 1.4));
