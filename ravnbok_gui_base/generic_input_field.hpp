// The one interface of every field the user types a value into, in forms and
// in table cells: its text, whether the text is valid, and three forms of it:
// raw (as typed, cleaned), canonical (what the program keeps and compares;
// an invalid text stays as it is) and friendly (what is shown). A field never
// refuses text while it is typed; its owner checks validity when it acts.
#pragma once

#include <functional>
#include <string>

#include <FL/Fl_Group.H>

#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/table_display_element.hpp"

namespace quorix {

class generic_input_field : public Fl_Group {
public:
  // The owner's action, when not null, runs on every change the field
  // reports; it must outlive the field.
  generic_input_field(int x, int y, int w, int h, std::function<void()>* action);

  using Fl_Group::color;

  virtual std::u8string get_value() const = 0;
  virtual void set_value(std::u8string const& text) = 0;
  virtual void reset() = 0;
  virtual bool is_valid(std::u8string const& text) const;
  virtual bool is_valid() const;
  virtual bool is_empty() const;
  virtual std::u8string raw(std::u8string const& text) const;
  virtual std::u8string raw() const;
  virtual std::u8string canonical(std::u8string const& text) const;
  virtual std::u8string canonical() const;
  virtual std::u8string friendly(std::u8string const& text) const;
  virtual std::u8string friendly() const;
  // The text's three forms with the given validity, as a table cell keeps
  // them. A field that reads its text overrides it to read it only once.
  virtual Table_display_element display_element(std::u8string const& text, bool valid) const;
  // True when every text is its own raw, canonical and friendly form: a
  // table filling a long list then stores the text without asking the field.
  virtual bool keeps_text_as_is() const;
  // True when a text's forms depend on the text alone and its raw form is
  // the text: a table filling a long list then reads a cell only when it is
  // first shown, copied or printed.
  virtual bool reads_text_alone() const;
  virtual void color(unsigned colour_value);
  // The same as color; every field of the family keeps both names.
  virtual void colour(unsigned colour_value);
  virtual void colour(Colour_set s);
  virtual void set_readonly(bool readonly) = 0;
  // The width that shows the text typed so far whole: a table's editor
  // grows to it. A field that knows no better keeps its own width.
  virtual int width_for_value() const;
  // Fires the owner's action, when there is one, while the field is in a
  // window.
  virtual void notify();

  // Parts inside the field report a change through this.
  std::function<void()> notifier;
};

}  // namespace quorix
