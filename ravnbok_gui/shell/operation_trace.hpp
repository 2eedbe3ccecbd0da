// The trace line each operation of the main window writes on entry: its
// name, source file and line, for diagnosis only.
#pragma once

#include <source_location>
#include <string_view>

#include "quorix/logging.hpp"

namespace quorix {

// "Ravnbok_main_window::adapt_menu" out of the compiler's whole signature.
inline std::string_view function_name(std::source_location const& where)
{
  std::string_view name = where.function_name();
  name = name.substr(0, name.find('('));
  if (auto const blank = name.rfind(' '); blank != std::string_view::npos) name.remove_prefix(blank + 1);
  if (name.starts_with("quorix::")) name.remove_prefix(8);
  return name;
}

inline void trace(std::string_view text = {}, std::source_location where = std::source_location::current())
{
  if (!logging::log_level(logging::severity_level::trace)) return;
  logging::Log_trace() << function_name(where) << " " << where.file_name() << ":" << where.line()
                       << (text.empty() ? "" : " ") << text;
}

}  // namespace quorix
