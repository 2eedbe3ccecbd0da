// The log lines written while a capture lives, each with its level, for tests
// of what a component logs. One capture at a time: the log takes a plain
// function as its sink, so the lines are kept for the whole process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quorix/logging.hpp"

namespace test_support {

class Log_capture {
public:
  struct Line {
    std::string text;
    quorix::logging::severity_level level;
  };

  Log_capture();
  ~Log_capture();
  Log_capture(Log_capture const&) = delete;
  Log_capture& operator=(Log_capture const&) = delete;

  std::vector<Line> const& lines() const;
  // The texts of the lines of one level, in the order written.
  std::vector<std::string> at(quorix::logging::severity_level level) const;
  bool contains(std::string_view text) const;
  void clear();

private:
  quorix::logging::Log_sink sink_;
};

}  // namespace test_support
