// A printer driver that records what reaches it, one event per text.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/printer_driver.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace print_test {

// Events: "doc", "page", "<line number>:<text>", "/page", "/doc", "close".
using Events = std::vector<std::string>;

// Turns the calls into a flat list of events, so that a test can compare their order as well as
// the texts. The list belongs to the caller and must outlive the driver; that way it can still be
// read after the printer is gone.
class Recording_driver : public quorix::Printer_driver {
public:
  // With fail_at_line left at -1 no line fails, as long as line numbers are not negative.
  Recording_driver(Events& events, int characters, int lines, int fail_at_line = -1)
      : events(events), characters(characters), lines(lines), fail_at_line(fail_at_line)
  {
  }
  int get_characters_per_line() const override { return characters; }
  int get_lines_per_page() const override { return lines; }
  void start_doc() override { events.push_back("doc"); }
  void start_page() override { events.push_back("page"); }
  void end_page() override { events.push_back("/page"); }
  void end_doc() override { events.push_back("/doc"); }
  void close() override { events.push_back("close"); }
  void line_out(int line_number, std::u8string_view text) override
  {
    // Thrown before the event is recorded, so the failing line leaves no trace in the list.
    if (line_number == fail_at_line) throw std::runtime_error("papiret er sluppet op");
    events.push_back(std::to_string(line_number) + ":" + std::string(quorix::as_string_view(text)));
  }

private:
  Events& events;
  int characters;
  int lines;
  int fail_at_line;
};

// The printer owns the implementation and through it the driver; only the events stay with the
// caller.
inline std::unique_ptr<quorix::Text_printer> recording_printer(Events& events, int characters, int lines,
                                                               int fail_at_line = -1)
{
  return std::make_unique<quorix::Text_printer>(std::make_unique<quorix::Text_printer::Implementation>(
      std::make_unique<Recording_driver>(events, characters, lines, fail_at_line)));
}

// The texts of the lines only, page by page.
inline std::vector<std::vector<std::string>> pages_of(Events const& events)
{
  std::vector<std::vector<std::string>> pages;
  for (auto const& e : events) {
    // A "page" event opens a new page, and text before the first one is skipped. Cutting at the
    // first colon keeps later ones: "3:kl. 10:30" gives "kl. 10:30". Events without a colon, such
    // as "/page", add nothing.
    if (e == "page")
      pages.emplace_back();
    else if (auto colon = e.find(':'); colon != std::string::npos && !pages.empty())
      pages.back().push_back(e.substr(colon + 1));
  }
  return pages;
}

}  // namespace print_test
