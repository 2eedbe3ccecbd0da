// The ways a change's intent record is found damaged after a stop: cut
// short, cut to its heading, a hex digit or a length changed in a line,
// garbage after its end, and its state forged to done or back to armed or
// its check changed. Each takes the record's text and gives the damaged
// text, or the same text when the record has no such part.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace record_damages {

struct Damage {
  std::string name;
  std::function<std::string(std::string)> apply;
};

// Whether the record begins with the heading, compared byte by byte: g++ 12's
// optimiser takes the record's bytes for uninitialised in the memcmp that
// starts_with makes, and warns falsely.
inline bool begins(std::string const& text, std::string_view heading)
{
  if (text.size() < heading.size()) return false;
  for (std::size_t i = 0; i < heading.size(); ++i)
    if (text[i] != heading[i]) return false;
  return true;
}

// Where the n-th tab-separated field of the first line that begins with
// `kind` and a tab begins, or npos.
inline std::size_t field_of_first(std::string const& text, char kind, int n)
{
  auto line = text.starts_with(std::string(1, kind) + '\t') ? 0 : text.find(std::string("\n") + kind + '\t');
  if (line == std::string::npos) return line;
  if (line > 0) ++line;
  auto at = line;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find('\t', at);
    if (at != std::string::npos) ++at;
  }
  return at;
}

inline std::vector<Damage> const& all()
{
  static std::vector<Damage> const damages = {
      {"cut short", [](std::string text) { return text.substr(0, text.size() * 3 / 4); }},
      {"cut to its heading", [](std::string text) { return text.substr(0, text.find('\n') + 1); }},
      // In the old bytes of a file written over, or else in the fingerprint
      // of a file appended to.
      {"a changed hex digit",
       [](std::string text) {
         auto at = field_of_first(text, 'o', 2);
         if (at == std::string::npos || at >= text.size() || text[at] == '\t') at = field_of_first(text, 'a', 3);
         if (at != std::string::npos && at < text.size()) text[at] = text[at] == '0' ? '1' : '0';
         return text;
       }},
      // The old length of a file appended to.
      {"a changed length",
       [](std::string text) {
         auto const at = field_of_first(text, 'a', 2);
         if (at != std::string::npos && at < text.size()) text[at] = text[at] == '9' ? '1' : text[at] + 1;
         return text;
       }},
      {"garbage appended", [](std::string text) { return text + "o\tposteringer.csv\t00\n"; }},
      // The byte that holds the state, or the fourth form's done mark.
      {"the state forged to done",
       [](std::string text) {
         if (begins(text, "ravnbok intent 5 ") && text.size() > 17)
           text[17] = 'd';
         else if (begins(text, "ravnbok intent 4\n"))
           text[15] = '-';
         return text;
       }},
      // In a record of the form written now.
      {"a changed digit in the state's check",
       [](std::string text) {
         if (begins(text, "ravnbok intent 5 ") && text.find('\n') == 44) text[19] = text[19] == '0' ? '1' : '0';
         return text;
       }},
      {"a done state forged to armed",
       [](std::string text) {
         if (begins(text, "ravnbok intent 5 d"))
           text[17] = 'a';
         else if (begins(text, "ravnbok intent -\n"))
           text[15] = '4';
         return text;
       }},
  };
  return damages;
}

}  // namespace record_damages
