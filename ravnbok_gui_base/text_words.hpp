// Words of the program's multi-line texts as a Danish reader sees them, for
// selecting with the mouse: FLTK 1.3's text displays and editors end a word
// at any byte outside ASCII's letters and digits, so that a double click on
// "Købmand" took "bmand", and a drag of it left "Kø" behind.
#pragma once

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

namespace quorix {

// A letter or digit of any script, a combining mark, or "_".
bool is_word_character(unsigned int character);

// A stretch of a buffer's text, in bytes from its start.
struct Text_span {
  int start = 0;
  int end = 0;
  bool operator==(Text_span const&) const = default;
};

// What a double click on the character at the position takes: the word it
// belongs to; at a line's end, the line's last word, past the signs and
// blanks after it ("forbeholdes." and "(kontant)" give their words); any
// other character alone; nothing at the end of a line with no word. A
// display that wraps a line at a blank shows the blank as the line's end
// (`ends_its_line`), and the line as shown starts at `shown_line_start`.
Text_span word_at(Fl_Text_Buffer const& buffer, int position, bool ends_its_line = false, int shown_line_start = 0);

// Selects from the word first taken (anchor) to the word reached, whole
// words at both ends, and returns where the cursor goes: the end that moved.
int select_by_words(Fl_Text_Buffer& buffer, Text_span anchor, Text_span reached);

// A text display or editor (Text) whose double click takes a whole word and
// whose drag after it goes on by whole words, also while it scrolls. The
// rest, a single or a triple click, keys and the drag of a selection, is
// FLTK's own: its word functions are not virtual, so the selection FLTK
// makes by its own words is made again by these.
template <typename Text>
class Whole_word_text : public Text {
public:
  using Text::Text;
  ~Whole_word_text() override { Fl::remove_timeout(scroll_by_words, this); }

  int handle(int event) override
  {
    int const handled = Text::handle(event);
    if (this->buffer() == nullptr) return handled;
    bool const by_words = this->dragging && this->dragType == Text::DRAG_WORD;
    if (event == FL_PUSH && by_words && Fl::event_clicks() == 1) {
      anchor = word_under(Fl::event_x(), Fl::event_y());
      this->dragPos = anchor.start;
      this->insert_position(select_by_words(*this->buffer(), anchor, anchor));
      this->show_insert_position();
    } else if (event == FL_DRAG && by_words) {
      pointer_x = Fl::event_x();
      pointer_y = Fl::event_y();
      scroll_by_words_instead();
      extend();
    } else if (event == FL_RELEASE) {
      Fl::remove_timeout(scroll_by_words, this);
    }
    return handled;
  }

private:
  // To the word under the pointer, or at the text's edge nearest to it.
  // Right of a line the drag takes the line to its end, the signs after
  // its last word included.
  void extend()
  {
    auto const& area = this->text_area;
    int const x = std::min(std::max(pointer_x, area.x), area.x + std::max(area.w - 1, 0));
    int const y = std::min(std::max(pointer_y, area.y), area.y + std::max(area.h - 1, 0));
    int const at = position_under(x, y);
    auto reached = word_at_position(at);
    if (reached.end < at) reached = {at, at};
    this->insert_position(select_by_words(*this->buffer(), anchor, reached));
  }

  // Right of a line's last word FLTK gives the line's end; of a line it
  // wraps, the blank it wraps at.
  int position_under(int x, int y) const { return this->xy_to_position(x, y, Text::CHARACTER_POS); }
  Text_span word_under(int x, int y) const { return word_at_position(position_under(x, y)); }
  Text_span word_at_position(int at) const
  {
    int const shown_start = this->line_start(at);
    return word_at(*this->buffer(), at, at == this->line_end(shown_start, true), shown_start);
  }

  // FLTK scrolls a drag that leaves the text from a timer of its own, and
  // selects by its own words at each step: its timer goes, and ours runs it
  // and then selects by whole words.
  void scroll_by_words_instead()
  {
    if (!Fl::has_timeout(&Text::scroll_timer_cb, this)) return;
    Fl::remove_timeout(&Text::scroll_timer_cb, this);
    if (!Fl::has_timeout(scroll_by_words, this)) Fl::add_timeout(0.01, scroll_by_words, this);
  }

  static void scroll_by_words(void* self)
  {
    Text::scroll_timer_cb(self);
    // FLTK does not come again once the pointer is back or the button let go.
    if (!Fl::has_timeout(&Text::scroll_timer_cb, self)) return;
    Fl::remove_timeout(&Text::scroll_timer_cb, self);
    Fl::repeat_timeout(0.1, scroll_by_words, self);
    static_cast<Whole_word_text*>(self)->extend();
  }

  Text_span anchor;
  int pointer_x = 0;
  int pointer_y = 0;
};

}  // namespace quorix
