/*
 * Tests the cursor arithmetic of Place, the widgets that Widget_factory and add_widget create, and
 * their removal. The fixture opens a group at a known position, and both the default Place and new
 * widgets depend on that current group. Expected coordinates are therefore worked out from its
 * box, x 100 to 300 and y from 50. The death tests at the end run without a group.
 */
#include "ravnbok_gui_base/widget_factory.hpp"

#include <stdexcept>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

class Place_test : public test_support::Gui_test {
protected:
  Fl_Window window{400, 300};
  Fl_Group* group = nullptr;

  void SetUp() override
  {
    Gui_test::SetUp();
    window.begin();
    // Fl_Group's constructor makes the group current, so widgets created in the tests become its
    // children, and the window owns it.
    group = new Fl_Group(100, 50, 200, 100);
  }
  void TearDown() override
  {
    // The group dies with the window member, so it must not stay current for widgets made later.
    Fl_Group::current(nullptr);
    Gui_test::TearDown();
  }
};

struct Throwing_box : Fl_Box {
  // By the time this throws, the Fl_Box base has already joined the current group; unwinding runs
  // its destructor, which takes it out again.
  Throwing_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { throw std::runtime_error("no box"); }
};

}  // namespace

TEST_F(Place_test, CursorWalksTheFormFromTheGroupsMargin)
{
  Place p;
  EXPECT_EQ(p.to_string(), "(x0,y0): (103,50), (x,y): (103,50)");
  p.right(200);
  EXPECT_EQ(p.x, 312);  // 103 + 200 + spacing 9
  // A step left also takes the spacing: 312 - 200 - 9 = 103.
  p.left(200);
  EXPECT_EQ(p.x, 103);
  p.right(10).next_line();
  EXPECT_EQ(p.x, 103);
  EXPECT_EQ(p.y, 50 + look_and_feel.line_step);
  p.down_nospacing(7);
  EXPECT_EQ(p.y, 57 + look_and_feel.line_step);
  // Together these two calls add two line steps, even with a height of 0.
  p.down(0).space_down();
  EXPECT_EQ(p.y, 57 + 3 * look_and_feel.line_step);
  p.right(20).to_leftmargin();
  EXPECT_EQ(p.x, 103);
  // A widget placed from the right margin ends one spacing short of it.
  p.to_rightmargin().left(50);
  EXPECT_EQ(p.x, 100 + 200 - 3 - 50 - 9);
  // Explicit coordinates are taken as they are, without the margin of 3.
  EXPECT_EQ(Place(5, 6).to_string(), "(x0,y0): (5,6), (x,y): (5,6)");
}

TEST_F(Place_test, CursorKeepsTheSpacingsItWasMadeWith)
{
  Place const before;
  int const step = before.line_step;
  // A Place copies the line step when it is made, so only one made after the zoom sees the larger
  // value.
  look_and_feel.change_zoom_factor(non_negative_double(1.4, {}));
  EXPECT_EQ(before.line_step, step);
  EXPECT_GT(Place().line_step, step);
}

TEST_F(Place_test, FactoryPlacesAtTheCursorAndMovesItRight)
{
  Widget_factory const f;
  Place p;
  auto const a = f.create<Label>(&p, 40, f.bh(), u8"Navn");
  auto const b = f.create<Fl_Input>(&p, f.wide(), f.bh());
  EXPECT_EQ(a->x(), 103);
  EXPECT_EQ(b->x(), 103 + 40 + look_and_feel.spacing_x);
  EXPECT_EQ(b->w(), look_and_feel.wide_width);
  EXPECT_EQ(b->h(), look_and_feel.button_height);
  EXPECT_EQ(p.y, 50);  // the height does not move the cursor
  EXPECT_EQ(group->children(), 2);
  auto const d = f.create<Fl_Text_Display>(1, 2, 30, 40);
  EXPECT_EQ(d->x(), 1);
  EXPECT_EQ(d->h(), 40);
}

TEST_F(Place_test, FontsComeFromTheLookAndFeel)
{
  // The zoom comes before the size is read and the widgets are made, so all are compared at the
  // scaled size.
  look_and_feel.change_zoom_factor(non_negative_double(1.4, {}));
  int const size = look_and_feel.scaled_font_size;
  Widget_factory const f;
  Place p;
  auto const label = f.create<Label>(&p, 40, f.bh(), u8"Navn");
  auto const choice = f.create<Fl_Choice>(&p, 40, f.bh());
  auto const button = f.create<Button>(&p, 40, f.bh(), u8"Gem", nullptr);
  auto const check = f.create<FLButton<Fl_Check_Button>>(&p, 40, f.bh(), u8"Vis");
  EXPECT_EQ(label->labelsize(), size);
  EXPECT_EQ(label->labelcolor(), unsigned(look_and_feel.foreground));
  EXPECT_EQ(choice->textsize(), size);
  EXPECT_EQ(choice->labelsize(), size);
  EXPECT_EQ(button->labelsize(), size);
  EXPECT_EQ(button->labelfont(), look_and_feel.font);
  EXPECT_EQ(check->labelsize(), size);
  static_assert(has_textsize_member<Fl_Input> && has_textsize_member<Fl_Choice> &&
                has_textsize_member<Fl_Text_Display>);
  static_assert(!has_textsize_member<Button> && !has_textsize_member<Label> && !has_textsize_member<Fl_Group>);
}

TEST_F(Place_test, ThrowingConstructorLeavesNothingInTheGroup)
{
  EXPECT_THROW(add_widget<Throwing_box>(0, 0, 1, 1), std::runtime_error);
  EXPECT_EQ(group->children(), 0);
}

TEST_F(Place_test, RemovedWidgetLeavesItsGroupAndTheHandleNull)
{
  auto* box = add_widget<Fl_Box>(0, 0, 1, 1).get();
  // The second box must outlive the removal, showing that only the given widget goes.
  add_widget<Fl_Box>(0, 0, 1, 1);
  remove_widget(group, &box);
  EXPECT_EQ(box, nullptr);
  EXPECT_EQ(group->children(), 1);
}

TEST(Widget_factoryDeathTest, WidgetsNeedAGroupToBelongTo)
{
  // This style starts the test program afresh for each death test instead of only forking, and the
  // child runs this body again up to the statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Fl_Group::current(nullptr);
  EXPECT_EXIT(add_widget<Fl_Box>(0, 0, 1, 1), testing::ExitedWithCode(1),
              "Fejl detekteret i add_widget: indgangsbetingelse ikke opfyldt:\nFl_Group::current\\(\\) != nullptr");
  // The cast selects the overload that takes a cursor. There is still no current group, so the
  // message naming p shows that the cursor is checked first.
  EXPECT_EXIT(Widget_factory().create<Fl_Box>(static_cast<Place*>(nullptr), 1, 1), testing::ExitedWithCode(1),
              "Fejl detekteret i create: indgangsbetingelse ikke opfyldt:\np != nullptr");
}
