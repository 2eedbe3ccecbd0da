#include "ravnbok_gui_base/text_words.hpp"

#include <FL/fl_utf8.h>
#include <unicode/uchar.h>

namespace quorix {

namespace {

// FLTK's char_at reads as many bytes as the first announces, past the end of
// a text that ends inside a character; these are read up to the end only.
unsigned int character_at(Fl_Text_Buffer const& buffer, int position)
{
  char bytes[4];
  int const announced = fl_utf8len1(buffer.byte_at(position));
  int const length = std::clamp(std::min(announced, buffer.length() - position), 1, 4);
  for (int i = 0; i < length; ++i) bytes[i] = buffer.byte_at(position + i);
  return fl_utf8decode(bytes, bytes + length, nullptr);
}

bool word_character_at(Fl_Text_Buffer const& buffer, int position)
{
  return position >= 0 && position < buffer.length() && is_word_character(character_at(buffer, position));
}

bool line_ends_at(Fl_Text_Buffer const& buffer, int position)
{
  return position >= buffer.length() || buffer.byte_at(position) == '\n';
}

}  // namespace

// A mark belongs to the letter before it: "é" may come as "e" and U+0301.
bool is_word_character(unsigned int character)
{
  if (character == '_') return true;
  if (character > 0x10ffff) return false;
  auto const c = static_cast<UChar32>(character);
  return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

Text_span word_at(Fl_Text_Buffer const& buffer, int position, bool ends_its_line, int shown_line_start)
{
  position = std::clamp(buffer.utf8_align(std::max(position, 0)), 0, buffer.length());
  if (!word_character_at(buffer, position)) {
    if (!ends_its_line && !line_ends_at(buffer, position)) return {position, buffer.next_char(position)};
    // Most lines end in a full stop or a bracket: the word is the last one
    // before them, looked for no further back than the line's start.
    int const line_start = std::max(buffer.line_start(position), shown_line_start);
    int after_word = position;
    while (after_word > line_start && !word_character_at(buffer, buffer.prev_char(after_word)))
      after_word = buffer.prev_char(after_word);
    if (after_word <= line_start) return {position, position};
    position = buffer.prev_char(after_word);
  }
  Text_span word{position, position};
  while (word.start > 0 && word_character_at(buffer, buffer.prev_char(word.start)))
    word.start = buffer.prev_char(word.start);
  while (word_character_at(buffer, word.end)) word.end = buffer.next_char(word.end);
  return word;
}

int select_by_words(Fl_Text_Buffer& buffer, Text_span anchor, Text_span reached)
{
  if (reached.start < anchor.start) {
    buffer.select(reached.start, anchor.end);
    return reached.start;
  }
  int const end = std::max(anchor.end, reached.end);
  buffer.select(anchor.start, end);
  return end;
}

}  // namespace quorix
