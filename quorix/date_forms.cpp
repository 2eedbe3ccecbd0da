#include "quorix/date_forms.hpp"

#include <locale>
#include <regex>

namespace quorix::date_forms {
namespace {

std::regex compile(char const* pattern)
{
  // The classic locale keeps [[:alpha:]] to ASCII letters whatever the
  // process's global locale is.
  std::regex r;
  r.imbue(std::locale::classic());
  r.assign(pattern);
  return r;
}

}  // namespace

Match recognize(std::string_view text)
{
  static std::regex const forms[] = {
      compile("^([[:digit:]]{4})-([[:digit:]]{2})-([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2}) *[-./ ] *([[:digit:]]{1,2}) *[-. ] *([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2}) *[-./ ] *([[:digit:]]{1,2}) *[-. ] *([[:digit:]]{4})$"),
      compile("^([[:digit:]]{2})([[:digit:]]{2})([[:digit:]]{2})([[:digit:]]{2})$"),
      compile("^([[:digit:]]{2})([[:digit:]]{2})([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2}) *([[:alpha:]]{3}) *([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2})\\.? *([[:alpha:]]{3,9}) *([[:digit:]]{4})$"),
  };
  std::match_results<std::string_view::const_iterator> groups;
  for (int i = 0; i < 7; ++i) {
    if (!std::regex_match(text.begin(), text.end(), groups, forms[i])) continue;
    Match m;
    m.form = i + 1;
    for (std::size_t g = 1; g < groups.size() && g <= m.part.size(); ++g)
      m.part[g - 1] = text.substr(static_cast<std::size_t>(groups[g].first - text.begin()),
                                  static_cast<std::size_t>(groups[g].length()));
    return m;
  }
  return {};
}

}  // namespace quorix::date_forms
