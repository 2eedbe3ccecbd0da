// The program's message boxes: a title, an optional one-character icon, a
// text (in a scrolling display when it is too big) and up to three buttons
// that return their number. user_choice, message and alert fill it in the
// three standard ways; each box may close itself after a time-out or when a
// kill flag or predicate turns true.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <string>

#include <FL/Fl_Text_Buffer.H>

#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

class Fl_Text_Display;

namespace quorix {

class Label;
class Return_button;
class Button;

class Choice_dialogue : public Dialogue_window {
public:
  // An empty button text gives no such button, an empty iconchar no icon.
  // *result, when given, is 0 until a button is pressed.
  Choice_dialogue(std::u8string const& title, std::u8string const& text, std::u8string const& button1,
                  std::u8string const& button2, std::u8string const& button3, int* result,
                  std::u8string const& iconchar, Colour_set colours, double timeout_seconds);
  ~Choice_dialogue() override;

  // Writes n to *result, then hides.
  void done(int n);
  void hide() override;
  // Button 1 answers Enter and holds the focus.
  void show() override;

  // The text as given, before its long lines were broken to fit.
  std::u8string const& given_text() const { return text; }
  Fl_Text_Display* display() const { return text_display; }
  Label* text_widget() const { return text_label; }
  Label* icon_widget() const { return icon_label; }
  Return_button* first_button() const { return button1; }
  Button* second_button() const { return button2; }
  Button* third_button() const { return button3; }

private:
  std::u8string text;
  Fl_Text_Buffer buffer{0, 1024};
  Fl_Text_Display* text_display = nullptr;
  int* result;
  Label* icon_label = nullptr;
  Label* text_label = nullptr;
  Return_button* button1 = nullptr;
  Button* button2 = nullptr;
  Button* button3 = nullptr;
  std::function<void()> done1;
  std::function<void()> done2;
  std::function<void()> done3;
};

// A question in a box titled "Ravnbok": the number of the pressed button (1
// to 3), or 0 when the box closed otherwise (close box, Escape, time-out,
// kill flag). A flag already set returns 0 without showing anything. A
// time-out of 0 or less is none.
int user_choice(std::u8string const& text, std::u8string const& button1, std::u8string const& button2,
                std::u8string const& button3, double timeout_seconds = -1, std::atomic<bool> const* kill = nullptr);

// Information with the one button "OK".
void message(std::u8string const& title, std::u8string const& text, double timeout_seconds = -1,
             std::atomic<bool> const* kill = nullptr);
void message(std::u8string const& title, std::u8string const& text, double timeout_seconds,
             std::function<bool()> killed);
void message(std::u8string const& text, double timeout_seconds = -1, std::atomic<bool> const* kill = nullptr);

// A warning with the one button "Luk".
void alert(std::u8string const& title, std::u8string const& text, double timeout_seconds = -1,
           std::atomic<bool> const* kill = nullptr);
void alert(std::u8string const& title, std::u8string const& text, double timeout_seconds,
           std::function<bool()> killed);
void alert(std::u8string const& title, std::u8string const& text, std::chrono::duration<float> timeout,
           std::atomic<bool> const* kill = nullptr);
// The exception's text as user_error_text gives it.
void alert(std::u8string const& title, std::exception const& e);
void alert(std::u8string const& text);
// The same from any thread: the GUI thread shows it when it next wakes (the
// program holds FLTK's lock, so another thread can wake it).
void alert_from_any_thread(std::u8string const& title, std::u8string const& text);

}  // namespace quorix
