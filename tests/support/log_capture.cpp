#include "tests/support/log_capture.hpp"

namespace test_support {
namespace {

using quorix::logging::severity_level;

// Sinks run under the log's lock, so the list needs no lock of its own.
std::vector<Log_capture::Line>& captured()
{
  static std::vector<Log_capture::Line> lines;
  return lines;
}

void keep(std::string const& line, severity_level level) { captured().push_back({line, level}); }

}  // namespace

// Emptied before the sink is registered; the next capture empties it again.
Log_capture::Log_capture() : sink_((captured().clear(), keep)) {}

Log_capture::~Log_capture() { captured().clear(); }

std::vector<Log_capture::Line> const& Log_capture::lines() const { return captured(); }

std::vector<std::string> Log_capture::at(severity_level level) const
{
  std::vector<std::string> texts;
  for (auto const& line : captured())
    if (line.level == level) texts.push_back(line.text);
  return texts;
}

bool Log_capture::contains(std::string_view text) const
{
  for (auto const& line : captured())
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

void Log_capture::clear() { captured().clear(); }

}  // namespace test_support
