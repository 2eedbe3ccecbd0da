// Adapters that make a console and a command line speak UTF-8 on a platform
// where they do not. Here both are UTF-8 already, so they leave everything
// as it is; main makes one of each so the program reads the same everywhere.
#pragma once

#include <initializer_list>
#include <ios>

#include <gsl/pointers>

namespace quorix::winutf8 {

class windows_console_utf8_converter {
public:
  explicit windows_console_utf8_converter(std::initializer_list<std::basic_ios<char>*>) {}
};

class windows_utf8_command_line {
public:
  windows_utf8_command_line(gsl::not_null<int*>, gsl::not_null<char***>) {}
};

}  // namespace quorix::winutf8
