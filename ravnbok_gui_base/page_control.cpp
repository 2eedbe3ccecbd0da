/*
 * Turns a stream of lines into properly nested driver calls: document, page, line, and the
 * matching ends. Two flags and a line count hold the state, and each start or end does nothing
 * when already done. Without an open driver, lines are dropped silently.
 */
#include "ravnbok_gui_base/page_control.hpp"

#include "quorix/ignore_error.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

Page_control::Page_control(std::unique_ptr<Printer_driver>&& driver) : driver(std::move(driver)) {}

Page_control::~Page_control()
{
  // An exception leaving a destructor would terminate the program, so ending the document is
  // wrapped.
  ignore_error([this] { document_end(); });
}

bool Page_control::is_open() const { return driver && driver->is_open(); }

void Page_control::document_continue()
{
  if (!is_open() || document_started) return;
  driver->start_doc();
  document_started = true;
}

void Page_control::page_continue()
{
  if (!is_open()) return;
  document_continue();
  if (page_open) return;
  // The flag is set only after the driver call returns, so a start that throws is not recorded as
  // an open page.
  driver->start_page();
  page_open = true;
}

void Page_control::line_out(std::u8string_view text)
{
  if (!is_open()) return;
  // A full page is ended only when another line comes, so that the form
  // feed closing a full page does not leave an empty page behind it.
  if (page_open && line_count >= get_lines_per_page()) page_end();
  page_continue();
  driver->line_out(line_count, text);
  ++line_count;
}

void Page_control::line_out(std::string_view text) { line_out(to_u8string_view(text)); }

void Page_control::page_end()
{
  if (!is_open() || !page_open) return;
  driver->end_page();
  page_open = false;
  line_count = 0;
}

void Page_control::document_end()
{
  if (!is_open() || !document_started) return;
  // The page must be ended while the document is still open.
  page_end();
  driver->end_doc();
  document_started = false;
}

void Page_control::close()
{
  if (!is_open()) return;
  document_end();
  driver->close();
}

int Page_control::get_characters_per_line() const { return is_open() ? driver->get_characters_per_line() : 80; }

int Page_control::get_lines_per_page() const { return is_open() ? driver->get_lines_per_page() : 20; }

}  // namespace quorix
