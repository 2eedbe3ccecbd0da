/*
 * Checks the input fields that read typed text as a date, an amount, a number or free text. A
 * table of texts per field kind drives both the direct questions to a field and the colouring that
 * rewrites readable text and marks the rest as an error. The later tests show the window and send
 * it keys, to see when a field reports to its owner, where the focus goes and what happens when a
 * field is deleted while being typed in. Widgets join the group that is current when they are
 * made, so the tests that show the window end it first.
 */
#include "ravnbok_gui_base/interpreted_input_field.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

using Voucher = bounded_int<1, 99999999, 0>;

// Keeps one window open as the current group from SetUp on, so a widget a test makes becomes its
// child without being added by hand.
class Input_field_test : public test_support::Gui_test {
protected:
  Fl_Window& window = make_window<Fl_Window>(640, 480, "Felter");

  void SetUp() override
  {
    Gui_test::SetUp();
    window.begin();
  }
  void TearDown() override
  {
    // A test may finish without calling end(), which leaves the window as the current group. It is
    // cleared before the base class tears down, so that no later widget is added to a window that
    // is gone.
    Fl_Group::current(nullptr);
    Gui_test::TearDown();
  }

  // Fields made without a y lie on top of each other. That does no harm in tests that only ask the
  // fields questions; those that show the window and move the focus give different values of y.
  template <typename F>
  F& field(int y = 10)
  {
    return *add_widget<F>(10, y, 300, 25);
  }
};

struct Case {
  char const* text;
  bool valid;
  // For a refused text this is the text itself, since the field hands back unchanged what it
  // cannot read.
  char const* canonical;
};

// One field kind and its cases: what it accepts, and what it refuses and keeps as typed.
struct Kind {
  char const* name;
  // Makes the field when called, so building the table creates no widgets.
  std::function<generic_input_field*()> make;
  std::vector<Case> cases;
};

// The maker comes in as a parameter, so the caller settles where and how large the fields are, and
// the table just names a kind by its number.
std::vector<Kind> kinds(std::function<generic_input_field*(int)> const& make_kind)
{
  // The numbers 0 to 5 must match the switch in the five-argument make_kind. The lambdas capture
  // by value because the argument is a temporary at the call: it is gone once the loop over the
  // result starts, and a captured reference would dangle.
  return {
      {"Simple_date",
       [=] { return make_kind(0); },
       {{"1.2.2024", true, "2024-02-01"},
        {"2024-02-29", true, "2024-02-29"},
        {"31.12.2099", true, "2099-12-31"},
        {"31.02.2024", false, "31.02.2024"},
        {"1.1.2100", false, "1.1.2100"},
        {"i morgen", false, "i morgen"},
        {"", false, ""}}},
      {"Money",
       [=] { return make_kind(1); },
       {{"1234,5", true, "1.234,50"},
        {"-0,5", true, "-0,50"},
        {"1,234.56", true, "1.234,56"},
        {"1.234,56", true, "1.234,56"},
        {"17", true, "17,00"},
        {"abc", false, "abc"},
        {"", false, ""}}},
      {"voucher number",
       [=] { return make_kind(2); },
       {{"12abc", true, "12"},
        {"99999999", true, "99999999"},
        {"0", false, "0"},
        {"100000000", false, "100000000"},
        {"bilag", false, "bilag"}}},
      {"Invoice_number",
       [=] { return make_kind(3); },
       {{"F117", true, "F117"},
        {"f117", true, "F117"},
        {"117", true, "F117"},
        {"F", false, "F"},
        {"F0", false, "F0"},
        {"F10000000", false, "F10000000"}}},
      {"Transaction_or_invoice_number",
       [=] { return make_kind(4); },
       {{"F117", true, "F117"}, {"f12", true, "F12"}, {"117", true, "117"}, {"F0", false, "F0"}, {"x", false, "x"}}},
      {"non_negative_double",
       [=] { return make_kind(5); },
       {{"2,50", true, "2,5"},
        {"2.", true, "2"},
        {"0", true, "0"},
        {"1234567", true, "1234567"},
        {"1234,567", true, "1234,567"},
        {"0,1", true, "0,1"},
        {"-1", false, "-1"},
        {"2,5x", false, "2,5x"}}},
  };
}

// The default branch makes the number field, so 5 lands there, and so would a number that is in no
// case. A new kind needs its own case here as well as an entry in the table.
generic_input_field* make_kind(int kind, int x, int y, int w, int h)
{
  switch (kind) {
  case 0:
    return add_widget<interpreted_input_field<Simple_date>>(x, y, w, h);
  case 1:
    return add_widget<interpreted_input_field<Money>>(x, y, w, h);
  case 2:
    return add_widget<interpreted_input_field<Voucher>>(x, y, w, h);
  case 3:
    return add_widget<interpreted_input_field<Invoice_number>>(x, y, w, h);
  case 4:
    return add_widget<interpreted_input_field<Transaction_or_invoice_number>>(x, y, w, h);
  default:
    return add_widget<interpreted_input_field<non_negative_double>>(x, y, w, h);
  }
}

// Goes through get_value, so it gives the cleaned text, whereas text_input().value() gives what
// the inner input holds.
std::string text_of(generic_input_field const& f) { return u8string_to_string(f.get_value()); }

}  // namespace

TEST_F(Input_field_test, TheFieldFillsTheSizeAskedForThoughItsPartsAreMadeSmaller)
{
  auto& f = field<any_input_field>(40);
  EXPECT_EQ(f.x(), 10);
  EXPECT_EQ(f.y(), 40);
  EXPECT_EQ(f.w(), 300);
  EXPECT_EQ(f.h(), 25);
  // The inner input must cover the whole field, or part of the area would be dead to clicks and
  // show another background.
  auto const& input = f.text_input();
  EXPECT_EQ(input.x(), 10);
  EXPECT_EQ(input.y(), 40);
  EXPECT_EQ(input.w(), 300);
  EXPECT_EQ(input.h(), 25);
  EXPECT_EQ(input.box(), FL_BORDER_BOX);

  // A table makes its editors without a size and moves them over a cell.
  Fl_Group::current(nullptr);
  // With no current group the editor gets no parent, so the unique_ptr is its sole owner and no
  // window deletes it a second time.
  auto editor = std::make_unique<interpreted_input_field<Money>>();
  EXPECT_EQ(editor->w(), 0);
  editor->resize(50, 60, 120, 22);
  EXPECT_EQ(editor->text_input().x(), 50);
  EXPECT_EQ(editor->text_input().y(), 60);
  EXPECT_EQ(editor->text_input().w(), 120);
  EXPECT_EQ(editor->text_input().h(), 22);
}

TEST_F(Input_field_test, TextIsCleanedOnTheWayInAndOut)
{
  auto& f = field<any_input_field>();
  f.set_value(u8"  abc  ");
  // Read from the inner input itself, which shows that set_value trims before storing and not just
  // when the text is read back.
  EXPECT_EQ(std::string(f.text_input().value()), "abc");

  // 300 characters starting with a tab and holding a bell: the first 256,
  // control characters dropped, trimmed.
  std::string typed = "\t" + std::string(100, 'x') + "\a" + std::string(198, 'y') + "zz";
  // Written straight into the inner input, past set_value, as typing would do, so the cleaning
  // seen next is that of get_value.
  f.text_input().value(typed.c_str());
  // The cut comes before the dropping: tab, 100 x and bell use 102 of the 256 places, which leaves
  // 154 for y. Dropping first would have left room for more.
  EXPECT_EQ(text_of(f), std::string(100, 'x') + std::string(154, 'y'));

  f.text_input().value("æøå \xff");
  // The byte ff cannot occur in UTF-8 and comes back as the replacement character U+FFFD, whose
  // bytes are ef bf bd. The Danish letters before it are untouched.
  EXPECT_EQ(text_of(f), "æøå \xef\xbf\xbd");

  f.reset();
  EXPECT_EQ(text_of(f), "");
  EXPECT_TRUE(f.is_empty());
  // Free text is valid when empty, unlike a date or an amount, for which the table of kinds lists
  // the empty text as refused.
  EXPECT_TRUE(f.is_valid());
}

TEST_F(Input_field_test, FreeTextIsValidAndItsThreeFormsAreTheText)
{
  auto& f = field<any_input_field>();
  f.set_value(u8"Husleje marts");
  EXPECT_TRUE(f.is_valid());
  EXPECT_FALSE(f.is_empty());
  EXPECT_EQ(f.raw(), u8"Husleje marts");
  EXPECT_EQ(f.canonical(), u8"Husleje marts");
  EXPECT_EQ(f.friendly(), u8"Husleje marts");
}

TEST_F(Input_field_test, EachKindReadsWhatItCanAndKeepsWhatItCannot)
{
  for (auto const& kind : kinds([](int k) { return make_kind(k, 10, 10, 300, 25); })) {
    auto* f = kind.make();
    for (auto const& c : kind.cases) {
      SCOPED_TRACE(std::string(kind.name) + ": \"" + c.text + "\"");
      auto const text = string_to_u8string(c.text);
      // The text is passed as an argument, so these questions are answered without putting it in
      // the field first.
      EXPECT_EQ(f->is_valid(text), c.valid);
      EXPECT_EQ(u8string_to_string(f->canonical(text)), c.canonical);
      // raw gives the text back as it came, for valid and refused texts alike: "f117" stays "f117"
      // although its canonical form is "F117".
      EXPECT_EQ(f->raw(text), text);
      EXPECT_EQ(f->friendly(text), f->canonical(text));
    }
  }
}

TEST_F(Input_field_test, AutoColourWritesTheCanonicalFormOrShowsTheError)
{
  auto const& colours = look_and_feel.colours;
  for (auto const& kind : kinds([](int k) { return make_kind(k, 10, 10, 300, 25); })) {
    auto* f = kind.make();
    // The cast is unchecked, so each kind in the table must derive from any_input_field.
    auto& input = static_cast<any_input_field*>(f)->text_input();
    for (auto const& c : kind.cases) {
      SCOPED_TRACE(std::string(kind.name) + ": \"" + c.text + "\"");
      f->set_value(string_to_u8string(c.text));
      general_callbacks::auto_colour(f);
      // An empty field is shown as normal, although an empty date or amount is no value.
      bool const normal = c.valid || *c.text == '\0';
      // "1.2.2024" is replaced by "2024-02-01", while "31.02.2024" stays as typed so that the user
      // can correct it.
      EXPECT_EQ(text_of(*f), c.valid ? c.canonical : c.text);
      EXPECT_EQ(input.color(), unsigned(normal ? colours.normal.background : colours.error.background));
      EXPECT_EQ(input.textcolor(), unsigned(normal ? colours.normal.foreground : colours.error.foreground));
      // The outer field takes the colour of its input as well, so the two do not differ on screen.
      EXPECT_EQ(f->color(), input.color());
    }
  }
  EXPECT_EQ(colours.error.background, colour::light_red);
}

// Six significant digits made 1234567 read 1,23457e+06 after auto_colour,
// and the quantity read back from the field was then 1234570.
TEST_F(Input_field_test, AutoColourKeepsEveryDigitOfATypedNumber)
{
  auto& quantity = field<interpreted_input_field<non_negative_double>>();
  for (char8_t const* typed : {u8"1234567", u8"1234,567", u8"0,1234567"}) {
    quantity.set_value(typed);
    // Taken before the rewrite and compared exactly afterwards: a digit lost in the text would
    // show up as another number here.
    auto const before = quantity.get_interpreted_value().value();
    general_callbacks::auto_colour(&quantity);
    EXPECT_EQ(quantity.get_value(), typed);
    EXPECT_EQ(quantity.get_interpreted_value().value(), before);
  }
}

TEST_F(Input_field_test, InterpretedValuesAreEmptyWhenTheTextDoesNotRead)
{
  auto& date = field<interpreted_input_field<Simple_date>>();
  date.set_value(u8"1.2.2024");
  // The typed form has the day first, the constructor the year: 1.2.2024 is the first of February.
  EXPECT_EQ(date.get_interpreted_value(), Simple_date(2024, 2, 1));
  date.set_value(u8"31.02.2024");
  EXPECT_TRUE(date.get_interpreted_value().empty());

  auto& amount = field<interpreted_input_field<Money>>();
  amount.set_value(u8"-1.234,56");
  EXPECT_EQ(amount.get_interpreted_value().to_string(), "-1.234,56");
  amount.set_value(u8"12 kr");
  // A unit after the number makes the whole text unreadable; the 12 is not picked out. The voucher
  // number differs, reading "12abc" as 12.
  EXPECT_TRUE(amount.get_interpreted_value().empty());

  auto& invoice = field<interpreted_input_field<Invoice_number>>();
  invoice.set_value(u8"f42");
  EXPECT_EQ(invoice.get_interpreted_value().get_value(), 42);
  invoice.set_value(u8"F");
  // The prefix alone is no number. Invoice numbers and quantities tell this by is_valid, dates and
  // amounts by empty.
  EXPECT_FALSE(invoice.get_interpreted_value().is_valid());

  auto& quantity = field<interpreted_input_field<non_negative_double>>();
  quantity.set_value(u8"2,5");
  EXPECT_EQ(quantity.get_interpreted_value().value(), 2.5);
  quantity.set_value(u8"-2");
  EXPECT_FALSE(quantity.get_interpreted_value().is_valid());
}

TEST_F(Input_field_test, ChangesReachTheOwnersActionOncePerCallbackOfTheInput)
{
  int calls = 0;
  std::function<void()> action = [&] { ++calls; };
  auto& with_action = *add_widget<interpreted_input_field<Money>>(10, 10, 300, 25, &action);
  auto& without_action = field<interpreted_input_field<Money>>(50);

  // Fires the input's callback by hand, so the count can be checked before a window is shown or
  // the focus plays a part.
  with_action.text_input().do_callback();
  EXPECT_EQ(calls, 1);
  with_action.text_input().do_callback();
  EXPECT_EQ(calls, 2);
  // A field without an action must accept both ways of being told, and the count stays at 2.
  without_action.text_input().do_callback();
  without_action.notify();
  EXPECT_EQ(calls, 2);

  // Typing and leaving the field fires FLTK's callback of the input.
  window.end();
  show(window);
  with_action.take_focus();
  press_key(window, '7', 0, "7");
  press_tab(window);
  pump();
  // One call for the key and the Tab together: unless told to report every change, the field
  // reports when it is left. The text stays "7" and not "7,00", because this action does not
  // recolour the field.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(text_of(with_action), "7");
}

namespace {

// A view as the program builds one: a label, then fields that report to an
// action the view owns, which goes with the view before the fields do.
// FLTK deletes a group's children first to last: the label's going moves
// the focus on while the field that holds it is still there.
class Owning_view : public Fl_Group {
public:
  // The Fl_Group constructor makes the view the current group, so the widgets below become its
  // children until end(). The label must come first: its deletion is what moves the focus while
  // the field still exists.
  explicit Owning_view(int* calls) : Fl_Group(0, 0, 640, 480), action([calls] { ++*calls; })
  {
    add_widget<Label>(10, 10, 300, 25, u8"Navn");
    field = add_widget<any_input_field>(10, 50, 300, 25, &action).get();
    add_widget<any_input_field>(10, 90, 300, 25, &action);
    end();
  }

  // Members are destroyed before the base class deletes the children, so the fields outlive this
  // action for a moment while still holding its address.
  std::function<void()> action;
  any_input_field* field = nullptr;
};

}  // namespace

// Clearing a group takes each child out before deleting it; FLTK then moved
// the focus from the field being typed in while its view was half gone, and
// the field called the view's action after the view's members had died.
TEST_F(Input_field_test, AFieldGoingWithItsViewReportsNothingToIt)
{
  int calls = 0;
  // The area becomes the current group and takes in the view. Each end() hands over to the parent,
  // so the order must be view, area, window.
  auto& area = *add_widget<Fl_Group>(0, 0, 640, 480);
  auto* view = add_widget<Owning_view>(&calls).get();
  area.end();
  window.end();
  show(window);
  give_keyboard(window);
  // The first round uses the view made before the window was shown. Clearing the area deletes it,
  // so the second round builds a new one.
  for (bool every_change : {false, true}) {
    SCOPED_TRACE(every_change ? "reporting every change" : "reporting when left");
    if (every_change) {
      area.begin();
      view = add_widget<Owning_view>(&calls).get();
      area.end();
      view->field->report_every_change();
    }
    view->field->take_focus();
    press_key(window, 'x', 0, "x");
    // Counted after the key, since in the second round the key itself is reported. What is
    // compared is the deletion alone.
    int const before = calls;
    area.clear();
    EXPECT_EQ(calls, before);
    // The focus must not be left on a widget that was deleted with the view.
    EXPECT_FALSE(area.contains(Fl::focus()));
  }
}

// The action runs at each key, and each time the field is left, changed or
// not; the date stays as typed until then. "1.2.20" is a date already:
// rewritten there, the "24" typed next ran on after "2020-02-01".
TEST_F(Input_field_test, AFieldReportingEveryChangeIsRewrittenOnlyOnceLeft)
{
  auto& date = field<interpreted_input_field<Simple_date>>(10);
  auto& other = field<any_input_field>(50);
  int calls = 0;
  // Kept past the window: the fixture destroys the window shown, and the
  // field then reports its leaving.
  auto& action = keep(std::function<void()>([&calls, &date] {
    ++calls;
    general_callbacks::auto_colour_once_left(&date);
  }));
  date.callback(common_callbacks::general, &action);
  date.report_every_change();
  window.end();
  show(window);
  auto const& colours = look_and_feel.colours;
  auto& input = date.text_input();
  date.take_focus();
  std::string const typed = "1.2.2024";
  // Types one character at a time and looks after each. The text must equal what was typed so far,
  // so a rewrite in the middle of typing fails at the very key that caused it.
  for (std::size_t n = 1; n <= typed.size(); ++n) {
    auto const prefix = typed.substr(0, n);
    SCOPED_TRACE(prefix);
    press_key(window, typed[n - 1], 0, typed.substr(n - 1, 1));
    EXPECT_EQ(input.value(), prefix);
    // "1.2.20" is taken as a date in 2020 and "1.2.2024" as one in 2024. The prefixes between
    // them, such as "1.2.202", read as nothing and show the error colour.
    bool const reads = prefix == "1.2.20" || prefix == typed;
    EXPECT_EQ(input.color(), unsigned(reads ? colours.normal.background : colours.error.background));
  }
  EXPECT_EQ(calls, 8);
  press_tab(window);
  EXPECT_EQ(Fl::focus(), &other.text_input());
  // Eight keys gave eight calls and leaving gives the ninth, which is the one that rewrites the
  // date.
  EXPECT_EQ(calls, 9);
  EXPECT_EQ(text_of(date), "2024-02-01");

  // Left again unchanged, it is told again.
  date.take_focus();
  press_tab(window);
  EXPECT_EQ(calls, 10);
}

TEST_F(Input_field_test, TheFocusGoesToTheInputAndReadOnlyStopsTyping)
{
  auto& first = field<any_input_field>(10);
  auto& second = field<interpreted_input_field<Simple_date>>(50);
  window.end();
  show(window);
  first.take_focus();
  // The focus is held by the inner input and not by the field around it, so code that looks for
  // the focused field must compare with text_input().
  EXPECT_EQ(Fl::focus(), &first.text_input());
  press_tab(window);
  EXPECT_EQ(Fl::focus(), &second.text_input());

  // Set while the field has the focus: the key still reaches it but must change nothing, and
  // typing works again once the flag is off, without a new focus.
  second.set_readonly(true);
  press_key(window, '1', 0, "1");
  EXPECT_EQ(text_of(second), "");
  second.set_readonly(false);
  press_key(window, '1', 0, "1");
  EXPECT_EQ(text_of(second), "1");
}

TEST_F(Input_field_test, ScreenshotOfEveryKindValidAndInvalid)
{
  struct Row {
    char const* label;
    // The number for make_kind, or -1 for free text, which that function does not make.
    int kind;
    char const* valid;
    char const* invalid;
  };
  // Free text refuses nothing, so its second column is left empty.
  Row const rows[] = {{"Tekst", -1, "Husleje æøå", ""},
                      {"Dato", 0, "1.2.2024", "31.02.2024"},
                      {"Beløb", 1, "1234,5", "abc"},
                      {"Bilag", 2, "12abc", "0"},
                      {"Faktura", 3, "f117", "F"},
                      {"Bilag/faktura", 4, "f12", "x"},
                      {"Antal", 5, "2,50", "2,5x"}};
  int const h = look_and_feel.button_height;
  int const step = look_and_feel.line_step;
  int const label_width = look_and_feel.general_width;
  int const field_width = look_and_feel.general_width;
  int y = 10;
  std::vector<generic_input_field*> fields;
  for (auto const& row : rows) {
    add_widget<Label>(10, y, label_width, h, string_to_u8string(row.label));
    for (int column = 0; column < 2; ++column) {
      int const x = 20 + label_width + column * (field_width + 10);
      auto* f = row.kind < 0 ? static_cast<generic_input_field*>(add_widget<any_input_field>(x, y, field_width, h))
                             : make_kind(row.kind, x, y, field_width, h);
      f->set_value(string_to_u8string(column == 0 ? row.valid : row.invalid));
      general_callbacks::auto_colour(f);
      // Two fields are added per row, so a field's index is twice its row plus its column.
      fields.push_back(f);
    }
    y += step;
  }
  // The second column ends 30 pixels right of the label width and two field widths, which leaves a
  // margin of 30. y already stands one step below the last row.
  window.size(40 + label_width + 2 * field_width + 20, y + 10);
  window.end();
  show(window);
  // Index 2 is the valid date in row 1, index 4 the amount in row 2 and index 8 the invoice number
  // in row 4.
  EXPECT_EQ(text_of(*fields[2]), "2024-02-01");
  EXPECT_EQ(text_of(*fields[4]), "1.234,50");
  EXPECT_EQ(text_of(*fields[8]), "F117");
  EXPECT_FALSE(screenshot(window, "every-kind").empty());
}
