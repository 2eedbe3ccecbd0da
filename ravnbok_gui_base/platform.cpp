#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_draw.H>

#include "quorix/logging.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {
namespace {

constexpr std::u8string_view command_sign = u8"⌘";

int hex_value(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Null for a malformed escape or an encoded NUL, which no path can hold.
std::optional<std::string> percent_decoded(std::string_view text)
{
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int const high = hex_value(text[i + 1]);
    int const low = hex_value(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return bytes;
}

// The local path a dropped line names, or null when it names none.
std::optional<std::string> local_path_of(std::string_view line)
{
  constexpr std::string_view file_scheme = "file://";
  constexpr std::string_view local_host = "localhost";
  if (!line.starts_with(file_scheme)) {
    if (line.find("://") != std::string_view::npos) return std::nullopt;
    return std::string(line);
  }
  line.remove_prefix(file_scheme.size());
  if (line.starts_with(local_host)) line.remove_prefix(local_host.size());
  // Anything between "file://" and the path names another machine.
  if (!line.starts_with('/')) return std::nullopt;
  return percent_decoded(line);
}

}  // namespace

double screen_scaling() { return 1.0; }

int platform_menu_bar_height(int button_height) { return button_height; }

std::u8string command_key_text(std::u8string_view text)
{
  std::u8string result;
  for (std::size_t at = 0; at < text.size();) {
    if (!text.substr(at).starts_with(command_sign)) {
      result += text[at++];
      continue;
    }
    at += command_sign.size();
    if (at < text.size() && text[at] == u8'?') {
      result += u8"F1";
      ++at;
    } else {
      result += u8"Ctrl+";
    }
  }
  return result;
}

std::string shortcut_label(unsigned shortcut)
{
  // A printable ASCII key's text is put together here: FLTK's own builds a
  // table of every code point's upper case at its first call, a noticeable
  // part of the start. FLTK still writes the modifiers, and adds Shift for
  // an upper-case letter as it does.
  unsigned const key = shortcut & FL_KEY_MASK;
  if (key <= ' ' || key > '~') return fl_shortcut_label(shortcut);
  bool const upper = key >= 'A' && key <= 'Z';
  std::string text = fl_shortcut_label((shortcut & ~FL_KEY_MASK) | (upper ? FL_SHIFT : 0) | FL_Escape);
  constexpr std::string_view escape = "Escape";
  text.resize(text.size() - escape.size());
  text += static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
  return text;
}

std::u8string label_beside_shortcut(std::u8string_view label, int shortcut)
{
  constexpr std::u8string_view open = u8" (";
  auto const start = label.rfind(open);
  if (shortcut == 0 || start == std::u8string_view::npos || !label.ends_with(u8')')) return std::u8string(label);
  auto named = to_string_view(label.substr(start + open.size(), label.size() - start - open.size() - 1));
  // The program's texts write two keys shorter than FLTK does.
  if (named == "DEL") named = "Delete";
  if (named == "Esc") named = "Escape";
  auto const shown = shortcut_label(static_cast<unsigned>(shortcut));
  auto const same = named.size() == shown.size() &&
                    std::equal(named.begin(), named.end(), shown.begin(), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
  return std::u8string(same ? label.substr(0, start) : label);
}

std::vector<std::filesystem::path> dropped_files(std::string_view lines)
{
  std::vector<std::filesystem::path> files;
  while (!lines.empty()) {
    auto const end = lines.find('\n');
    auto line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    auto const path_text = local_path_of(line);
    std::error_code error;
    if (!path_text || path_text->empty() || path_text->front() != '/') {
      logging::Log_warning() << "dropped item skipped, not a local path: " << line;
    } else if (auto const path = u8path(*path_text); !std::filesystem::is_regular_file(path, error)) {
      logging::Log_warning() << "dropped item skipped, not an existing file: " << line;
    } else {
      files.push_back(path);
    }
  }
  return files;
}

void use_fltk_file_chooser() { Fl::option(Fl::OPTION_FNFC_USES_GTK, false); }

void danish_file_chooser_texts()
{
  Fl_File_Chooser::add_favorites_label = "Føj til favoritter";
  Fl_File_Chooser::all_files_label = "Alle filer (*)";
  Fl_File_Chooser::custom_filter_label = "Eget filter";
  // Shown when the name typed is of no file in a chooser that opens one.
  Fl_File_Chooser::existing_file_label = "Vælg en fil, der findes.";
  Fl_File_Chooser::favorites_label = "Favoritter";
  Fl_File_Chooser::filename_label = "Filnavn:";
  Fl_File_Chooser::filesystems_label = "Filsystemer";
  Fl_File_Chooser::manage_favorites_label = "Håndtér favoritter";
  Fl_File_Chooser::new_directory_label = "Ny mappe?";
  Fl_File_Chooser::new_directory_tooltip = "Opret en ny mappe.";
  Fl_File_Chooser::preview_label = "Vis indhold";
  Fl_File_Chooser::save_label = "Gem";
  Fl_File_Chooser::show_label = "Vis:";
  Fl_File_Chooser::hidden_label = "Vis skjulte filer";
}

void choose_file_chooser_from_environment()
{
  if (!utf_convert::u8getenv("RAVNBOK_FLTK_FILE_CHOOSER").empty()) use_fltk_file_chooser();
}

}  // namespace quorix
