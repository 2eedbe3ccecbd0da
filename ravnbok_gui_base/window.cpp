#include "ravnbok_gui_base/window.hpp"

#include <FL/Fl.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"

namespace quorix {
namespace {

constexpr double keepalive_seconds = 0.1;

char const* title_of(Fl_Window const& window) { return window.label() ? window.label() : ""; }

}  // namespace

Window::Window(int w, int h, std::u8string_view title) : Fl_Window(w, h) { set_window_title(title); }

void Window::set_window_title(std::u8string_view title) { copy_label(std::string(to_string_view(title)).c_str()); }

void Window::set_window_title(char8_t const* title) { set_window_title(std::u8string_view(title)); }

void Window::set_window_title(std::u8string const& title) { set_window_title(std::u8string_view(title)); }

Timed_modal_window::Timed_modal_window(int w, int h, std::u8string_view title, double timeout_seconds)
    : Window(w, h, title), close_action([this] { hide(); }), keepalive_action([this] { keepalive(); })
{
  logging::Log_debug() << "Modal window open \"" << title_of(*this) << "\"";
  set_modal();
  if (timeout_seconds > 0) Fl::add_timeout(timeout_seconds, common_callbacks::timer, &close_action);
  Fl::add_timeout(keepalive_seconds, common_callbacks::timer, &keepalive_action);
}

Timed_modal_window::~Timed_modal_window() { remove_timeouts(); }

void Timed_modal_window::hide()
{
  remove_timeouts();
  logging::Log_debug() << "Modal window close \"" << title_of(*this) << "\"";
  Fl_Window::hide();
}

void Timed_modal_window::keepalive() { Fl::repeat_timeout(keepalive_seconds, common_callbacks::timer, &keepalive_action); }

void Timed_modal_window::remove_timeouts()
{
  Fl::remove_timeout(common_callbacks::timer, &keepalive_action);
  Fl::remove_timeout(common_callbacks::timer, &close_action);
}

}  // namespace quorix
