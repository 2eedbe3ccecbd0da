/*
 * Builds and runs the message boxes. user_choice, message and alert end in run_killable_dialogue
 * with a Choice_dialogue, whose constructor wraps and measures the text, sizes the window and then
 * places icon, text and buttons. A pressed button calls done, which writes its number through the
 * result pointer and hides the box. Kill flags are turned into predicates for messages and alerts,
 * while user_choice passes its flag on. Other threads hand their alert to the GUI thread through
 * Fl::awake.
 */
#include "ravnbok_gui_base/choice_dialogue.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/internal/plain_text_label.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/text_words.hpp"
#include "ravnbok_gui_base/user_error_text.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "ravnbok_gui_base/wrapped_text.hpp"

namespace quorix {
namespace {

constexpr char8_t const* product_title = u8"Ravnbok";

struct Extent {
  int w = 0;
  int h = 0;
};

// A final "\n" adds no empty line; an empty text has none.
std::vector<std::string_view> lines_of(std::string_view text)
{
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a further "\n" end is npos and substr takes the whole rest. "a\n\nb\n" gives "a", ""
    // and "b".
    auto const end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // npos + 1 would wrap to 0 and remove nothing, so the last line needs its own case or the loop
    // would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Unwrapped, as the text is drawn (no symbols).
int line_width(std::string_view line)
{
  // fl_measure uses the current font, so the font must be selected first.
  look_and_feel.font_select();
  // fl_measure needs a terminated string, which a view into a longer text is not.
  std::string const copy(line);
  // A width of 0 on entry tells fl_measure not to wrap.
  int w = 0, h = 0;
  fl_measure(copy.c_str(), w, h, 0);
  return w;
}

// With two digits' room on either side.
Extent multi_line_measure(std::u8string_view text)
{
  auto const lines = lines_of(to_string_view(text));
  int widest = 0;
  for (auto const line : lines) widest = std::max(widest, line_width(line));
  return {widest + look_and_feel.number_chars_to_pixel_width(2),
          static_cast<int>(lines.size()) * look_and_feel.font_height};
}

// The first "\n" ends the line of 57 m's and the other 13 add empty lines, so the area is 14 lines
// high. Its width follows the font and includes the two digits' room.
Extent largest_text_area() { return multi_line_measure(std::u8string(57, u8'm') + std::u8string(14, u8'\n')); }

// The predicate keeps the pointer and reads the flag at each call, so the flag must outlive the
// box. A null pointer gives an empty function.
std::function<bool()> killed_by(std::atomic<bool> const* kill)
{
  if (!kill) return {};
  return [kill] { return kill->load(); };
}

// A box with one button and no answer: a message or an alert.
void show_notice(std::u8string const& title, std::u8string const& text, char8_t const* button, char8_t const* icon,
                 Colour_set colours, double timeout_seconds, std::function<bool()> killed)
{
  // A predicate that is already true means no box is built at all.
  if (killed && killed()) return;
  run_killable_dialogue<Choice_dialogue>(std::move(killed), title, text, button, u8"", u8"", nullptr, icon, colours,
                                         timeout_seconds);
}

}  // namespace

// The window starts with a provisional size, because the real one depends on the measured texts.
// The buttons get pointers to done1, done2 and done3, which are members for that reason.
Choice_dialogue::Choice_dialogue(std::u8string const& title, std::u8string const& text_, std::u8string const& button1_,
                                 std::u8string const& button2_, std::u8string const& button3_, int* result_,
                                 std::u8string const& iconchar, Colour_set colours, double timeout_seconds)
    : Dialogue_window(look_and_feel.choice_min_width, look_and_feel.dialogue_height, title, false, timeout_seconds),
      text(text_),
      result(result_),
      done1([this] { done(1); }),
      done2([this] { done(2); }),
      done3([this] { done(3); })
{
  logging::Log_trace() << "Choice_dialogue " << __FILE__ << ":" << __LINE__;
  oops::precondition(iconchar.empty() || utf_convert::ucs_length(iconchar) == 1, "Choice_dialogue",
                     "iconchar_.empty() || utf_convert::ucs_length(iconchar_) == 1");
  // Cleared at once, so that closing the box in any way but by a button leaves 0.
  if (result) *result = 0;

  auto const largest = largest_text_area();
  auto const title_size = multi_line_measure(title);
  // Long lines are broken at blanks: only a word too long for a line (a
  // path, say) or too many lines leave the text to a scrolling display.
  auto const shown_text = string_to_u8string(wrapped_text(
      to_string_view(text), largest.w - look_and_feel.number_chars_to_pixel_width(2), line_width));
  // The text was wrapped to largest.w less two digits, and measuring adds these again: a line that
  // just fits measures largest.w and does not start the scrolling display.
  auto text_size = multi_line_measure(shown_text);
  Extent const button_sizes[] = {multi_line_measure(button1_), multi_line_measure(button2_),
                                 multi_line_measure(button3_)};
  bool const scrolling = text_size.w > largest.w || text_size.h > largest.h;
  if (scrolling) text_size = largest;
  bool const with_icon = !iconchar.empty();

  int button_height = look_and_feel.button_height;
  // An empty button text still measures two digits wide, so the sum counts a button that will not
  // be made.
  int buttons_width = 3 * look_and_feel.spacing_x;
  for (auto const& size : button_sizes) {
    button_height = std::max(button_height, size.h);
    buttons_width += size.w;
  }
  int const content_width = text_size.w + (with_icon ? look_and_feel.icon_width + look_and_feel.spacing_x : 0);
  // With content 300, title 120, buttons 200 and margin_x 10 the width is 320, unless
  // choice_min_width is greater.
  int const width = std::max(std::max({content_width, title_size.w, buttons_width}) + 2 * look_and_feel.margin_x,
                             look_and_feel.choice_min_width);
  int height = text_size.h + 3 * look_and_feel.line_step;
  // A one-line text can be lower than the icon, so the icon sets a least height.
  if (with_icon) height = std::max(height, look_and_feel.icon_height + 2 * look_and_feel.line_step);
  height += button_height + look_and_feel.line_step + 2 * look_and_feel.margin_y;
  // The size must be set before recalc_inner, since the placing below starts from inner.
  size(width, height);
  recalc_inner();

  Widget_factory const factory;
  Place place(inner.x, inner.y);
  place.next_line();
  int const top = place.y;
  int bottom = top;
  // The icon is a square of icon_width. bottom ends up as the lower edge of icon or text,
  // whichever is further down, and the buttons go below that.
  if (with_icon) {
    icon_label = factory.create<Label>(&place, look_and_feel.icon_width, look_and_feel.icon_width, iconchar,
                                       FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    icon_label->box(FL_THIN_UP_BOX);
    icon_label->color(colours.background);
    icon_label->labelcolor(colours.foreground);
    icon_label->labelfont(look_and_feel.icon_font);
    icon_label->labelsize(look_and_feel.icon_font_size);
    bottom = top + look_and_feel.icon_width;
  }
  if (scrolling) {
    buffer.text(as_charptr(shown_text.c_str()));
    text_display = factory.create<Whole_word_text<Fl_Text_Display>>(&place, text_size.w, text_size.h);
    text_display->buffer(&buffer);
  } else {
    text_label = factory.create<Label>(&place, text_size.w, text_size.h, shown_text);
    // An FLTK label would take "@" as the start of a symbol, but the text was measured without
    // symbols and has to be drawn the same way.
    internal::draw_label_as_plain_text(text_label);
  }
  bottom = std::max(bottom, top + text_size.h);

  place.y = bottom;
  place.space_down();
  place.to_rightmargin();
  std::u8string const* const button_texts[] = {&button1_, &button2_, &button3_};
  // The place moves left from the right margin by the width of each button that exists. The
  // buttons are then made in the order 3, 2, 1, so the first one stands furthest right.
  for (int i = 0; i < 3; ++i)
    if (!button_texts[i]->empty()) place.left(button_sizes[i].w);
  if (!button3_.empty())
    button3 = factory.create<Button>(&place, button_sizes[2].w, button_height, button3_, &done3);
  if (!button2_.empty())
    button2 = factory.create<Button>(&place, button_sizes[1].w, button_height, button2_, &done2);
  if (!button1_.empty())
    button1 = factory.create<Return_button>(&place, button_sizes[0].w, button_height, button1_, &done1);
}

Choice_dialogue::~Choice_dialogue()
{
  // The display is deleted with the window, after the buffer it refers to.
  if (text_display) ignore_error([this] { text_display->buffer(nullptr); });
}

void Choice_dialogue::done(int n)
{
  // The number is written before hiding, so that it is there when the caller of the closed box
  // goes on.
  if (result) *result = n;
  hide();
}

void Choice_dialogue::hide()
{
  // The buffer is detached while both it and the display exist. show does not attach it again, so
  // one box serves one showing.
  if (text_display) text_display->buffer(nullptr);
  Dialogue_window::hide();
}

void Choice_dialogue::show()
{
  Dialogue_window::show();
  // FLTK gives the focus only to a visible widget, so this comes after the window is shown.
  if (button1) button1->take_focus();
}

int user_choice(std::u8string const& text, std::u8string const& button1, std::u8string const& button2,
                std::u8string const& button3, double timeout_seconds, std::atomic<bool> const* kill)
{
  if (kill && kill->load()) return 0;
  // The box writes to this local through its pointer, so run_killable_dialogue may return only
  // when the box is done with it.
  int result = 0;
  run_killable_dialogue<Choice_dialogue>(kill, product_title, text, button1, button2, button3, &result, u8"?",
                                         look_and_feel.colours.information, timeout_seconds);
  return result;
}

void message(std::u8string const& title, std::u8string const& text, double timeout_seconds,
             std::atomic<bool> const* kill)
{
  message(title, text, timeout_seconds, killed_by(kill));
}

void message(std::u8string const& title, std::u8string const& text, double timeout_seconds,
             std::function<bool()> killed)
{
  show_notice(title, text, u8"OK", u8"i", look_and_feel.colours.information, timeout_seconds, std::move(killed));
}

void message(std::u8string const& text, double timeout_seconds, std::atomic<bool> const* kill)
{
  message(product_title, text, timeout_seconds, kill);
}

void alert(std::u8string const& title, std::u8string const& text, double timeout_seconds,
           std::atomic<bool> const* kill)
{
  alert(title, text, timeout_seconds, killed_by(kill));
}

void alert(std::u8string const& title, std::u8string const& text, double timeout_seconds,
           std::function<bool()> killed)
{
  show_notice(title, text, u8"Luk", u8"!", look_and_feel.colours.warning, timeout_seconds, std::move(killed));
}

void alert(std::u8string const& title, std::u8string const& text, std::chrono::duration<float> timeout,
           std::atomic<bool> const* kill)
{
  // The count is in seconds; as a double it selects the overload that takes the flag pointer.
  alert(title, text, static_cast<double>(timeout.count()), kill);
}

void alert(std::u8string const& title, std::exception const& e)
{
  // -1 means no time-out, and the typed null pointer selects the flag overload, where killed_by
  // makes an empty predicate of it.
  alert(title, user_error_text(e), -1, static_cast<std::atomic<bool> const*>(nullptr));
}

void alert(std::u8string const& text) { alert(product_title, text, -1, static_cast<std::atomic<bool> const*>(nullptr)); }

namespace {

// Carries copies of both texts to the GUI thread, as the caller's strings may be gone by then.
struct Later_alert {
  std::u8string title;
  std::u8string text;
};

void show_later_alert(void* data)
{
  // Takes ownership back first, so that the texts are freed even if alert throws.
  std::unique_ptr<Later_alert> const later(static_cast<Later_alert*>(data));
  alert(later->title, later->text, -1, static_cast<std::atomic<bool> const*>(nullptr));
}

}  // namespace

void alert_from_any_thread(std::u8string const& title, std::u8string const& text)
{
  auto later = std::make_unique<Later_alert>(Later_alert{title, text});
  // A result other than 0 means that FLTK did not take the handler: later still owns the texts and
  // frees them. Otherwise show_later_alert owns them and may already have deleted them, which is
  // harmless because release only gives up the pointer.
  if (Fl::awake(show_later_alert, later.get()) != 0) {
    logging::Log_error() << "alert not shown: " << as_string_view(text);
    return;
  }
  (void)later.release();
}

}  // namespace quorix
