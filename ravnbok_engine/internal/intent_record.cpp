#include "ravnbok_engine/internal/intent_record.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "quorix/md5sum.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"

namespace quorix::internal::intent_record {

namespace fs = std::filesystem;

namespace {

// The forms a record has had, read still: a stopped change of an older
// program may have left one. The first three were renamed into place whole
// and hold no fingerprint: the first replaces and removes files, the second
// also appends to them, the third also writes small files over, their old
// bytes in hex.
constexpr std::string_view record_heading = "ravnbok intent 1";
constexpr std::string_view appending_record_heading = "ravnbok intent 2";
constexpr std::string_view overwriting_record_heading = "ravnbok intent 3";
// The fourth was kept in place, written over by each change, and ended by
// the fingerprint of all that goes before its last line; a change done wrote
// over the heading's last character with '-'.
constexpr std::string_view in_place_record_heading = "ravnbok intent 4";
constexpr std::string_view in_place_done_heading = "ravnbok intent -";
// Records of the form written now that were written before the state had
// its check hold the state alone.
constexpr std::size_t unchecked_heading_size = state_at + 2 + nonce_size;
constexpr std::string_view record_end = "end";

// Tabs, line ends and backslashes escaped: a name holds any other byte.
std::string escaped(std::string const& text)
{
  std::string out;
  out.reserve(text.size());
  for (char const c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescaped(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) throw std::runtime_error("ufuldstændig linje");
    if (text[i] == '\\')
      out += '\\';
    else if (text[i] == 't')
      out += '\t';
    else if (text[i] == 'n')
      out += '\n';
    else
      throw std::runtime_error("ukendt tegn");
  }
  return out;
}

std::string hex_of(std::string_view bytes)
{
  constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char const c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string bytes_of_hex(std::string_view hex)
{
  auto const value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::runtime_error("ugyldig linje");
  };
  if (hex.size() % 2 != 0) throw std::runtime_error("ugyldig linje");
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
  return out;
}

std::vector<std::string_view> fields_of(std::string_view line)
{
  std::vector<std::string_view> fields;
  for (;;) {
    auto const tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// A name in the record: below the record's folder and nowhere else, so that
// a record can only ever touch the folder it lies in. No name holds a NUL:
// the system would be given the name up to it, not the one checked here.
fs::path inside(fs::path const& folder, std::string_view field, bool scratch)
{
  auto const name = unescaped(field);
  if (name.find('\0') != std::string::npos) throw std::runtime_error("ugyldigt filnavn");
  fs::path const relative(name);
  if (relative.empty() || relative.is_absolute()) throw std::runtime_error("ugyldigt filnavn");
  for (auto const& part : relative)
    if (part.empty() || part == "." || part == "..") throw std::runtime_error("ugyldigt filnavn");
  if (scratch && !internal::is_scratch_name(relative.filename().native()))
    throw std::runtime_error("ugyldigt filnavn");
  return folder / relative;
}

std::string relative_to(fs::path const& folder, fs::path const& path)
{
  return escaped(path.lexically_relative(folder).generic_string());
}

// The tag that ends a line of a record: a line of another record, or one
// torn or changed, does not carry it.
std::string line_tag(std::string_view nonce, std::string_view line)
{
  return MD5Sum().update(nonce).update("\t").update(line).finalize().substr(0, tag_size);
}

// The fingerprint at a record's end, of all before its last line with the
// state as it was written, so that arming and marking done leave it true.
std::string record_sum(std::string_view text, std::string_view written)
{
  auto const after = state_at + written.size();
  if (text.size() <= after) return {};
  return MD5Sum().update(text.substr(0, state_at)).update(written).update(text.substr(after)).finalize();
}

bool is_hex(std::string_view text)
{
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Where a line ending in "end", a tab and a fingerprint of all before it
// begins, the first such line; npos when there is none.
template <typename Sum>
std::size_t checked_end(std::string_view text, Sum&& sum)
{
  std::string_view const end = "\nend\t";
  for (auto at = text.find(end); at != std::string_view::npos; at = text.find(end, at + 1)) {
    auto const line_end = at + end.size() + 32;
    if (line_end >= text.size() || text[line_end] != '\n') continue;
    if (sum(text.substr(0, at + 1)) == text.substr(at + end.size(), 32)) return at + 1;
  }
  return std::string_view::npos;
}

// The whole lines of the text, each without its line end; a last line
// without one is left out.
std::vector<std::string_view> lines_of(std::string_view text)
{
  std::vector<std::string_view> lines;
  for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A line of a record, its tag taken off: a line of the forms that append
// or write over may name a file that grows or is written over.
Recorded_file file_of(std::string_view line, fs::path const& folder, bool appends, bool overwrites)
{
  auto const fields = fields_of(line);
  Recorded_file file;
  if (overwrites && fields.size() == 3 && fields[0] == "o") {
    file.overwrite = true;
    file.existed = true;
    file.target = inside(folder, fields[1], false);
    file.old_bytes = bytes_of_hex(fields[2]);
    return file;
  }
  if (appends && fields.size() == 4 && fields[0] == "a") {
    file.append = true;
    file.existed = true;
    file.target = inside(folder, fields[1], false);
    auto const size = fields[2];
    auto const [end, error] = std::from_chars(size.data(), size.data() + size.size(), file.old_size);
    if (size.empty() || error != std::errc() || end != size.data() + size.size()) throw std::runtime_error("ugyldig linje");
    if (fields[3].size() != 32 || !is_hex(fields[3])) throw std::runtime_error("ugyldig linje");
    file.old_fingerprint = std::string(fields[3]);
    return file;
  }
  if (fields.size() != 4 || (fields[0] != "0" && fields[0] != "1")) throw std::runtime_error("ugyldig linje");
  file.existed = fields[0] == "1";
  file.target = inside(folder, fields[1], false);
  if (!fields[2].empty()) file.staged = inside(folder, fields[2], true);
  if (!fields[3].empty()) file.kept = inside(folder, fields[3], true);
  if (file.existed != !file.kept.empty()) throw std::runtime_error("ugyldig linje");
  return file;
}

}  // namespace

std::string new_nonce()
{
  std::random_device device;
  auto const high = static_cast<std::uint64_t>(device());
  std::uint64_t const number = high << 32 | static_cast<std::uint64_t>(device());
  std::string bytes(8, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(number >> (8 * i));
  return hex_of(bytes);
}

std::string state_mark(std::string_view nonce, char state)
{
  std::string const what = std::string("state\t") + state;
  return std::string(1, state) + ' ' + line_tag(nonce, what);
}

bool proven_done(std::string_view text)
{
  if (text.size() <= heading_size || !text.starts_with(checked_heading) || text[state_at - 1] != ' ' ||
      text[state_at + state_size] != ' ' || text[heading_size] != '\n')
    return false;
  auto const nonce = text.substr(heading_size - nonce_size, nonce_size);
  return text.substr(state_at, state_size) == state_mark(nonce, done_state);
}

Text::Text(std::string_view nonce, char state)
    : nonce_(nonce), text_(std::string(checked_heading) + ' ' + state_mark(nonce, state) + ' ' + nonce_ + '\n')
{
}

void Text::add(fs::path const& folder, Recorded_file const& file)
{
  std::string line;
  if (file.overwrite) {
    line = "o\t" + relative_to(folder, file.target) + '\t' + hex_of(file.old_bytes);
  } else if (file.append) {
    line = "a\t" + relative_to(folder, file.target) + '\t' + std::to_string(file.old_size) + '\t' +
           file.old_fingerprint;
  } else {
    line = file.existed ? "1" : "0";
    line += '\t' + relative_to(folder, file.target);
    line += '\t' + (file.staged.empty() ? std::string() : relative_to(folder, file.staged));
    line += '\t' + (file.kept.empty() ? std::string() : relative_to(folder, file.kept));
  }
  text_ += line + '\t' + line_tag(nonce_, line) + '\n';
}

std::string Text::finish()
{
  text_ += std::string(record_end) + '\t' + record_sum(text_, state_mark(nonce_, written_state)) + '\n';
  return std::move(text_);
}

std::optional<Reading> read(std::string_view all, fs::path const& folder)
{
  if (proven_done(all)) return std::nullopt;
  auto const heading_end = all.find('\n');
  auto const heading = all.substr(0, heading_end);
  auto const body = heading_end == std::string_view::npos ? std::string_view() : all.substr(heading_end + 1);
  // Up to a checked end, or all that follows the heading when there is none.
  auto const lines_up_to = [&](std::size_t end) {
    return lines_of(end == std::string_view::npos ? body : all.substr(heading_end + 1, end - heading_end - 1));
  };
  Reading found;
  // A line that does not read leaves the record not whole: it names only
  // the files of the lines that read.
  auto const not_whole = [&](std::string_view why) {
    if (found.whole) found.damage = why;
    found.whole = false;
  };
  auto const take = [&](std::string_view line, bool appends, bool overwrites) {
    try {
      found.files.push_back(file_of(line, folder, appends, overwrites));
    } catch (std::exception const& e) {
      not_whole(e.what());
    }
  };
  // A done mark of a form without a check proves nothing, but for the
  // record made once, done, and holding nothing but its heading.
  bool const heading_alone = body.empty() && heading_end != std::string_view::npos;
  // Such a mark on any other record: the files it names must tell.
  auto const note_done_unproven = [&] {
    found.state_unproven = true;
    found.reads_done = true;
  };

  if (all.starts_with(checked_heading)) {
    char const state = all.size() > state_at ? all[state_at] : armed_state;
    found.armed = state != written_state;
    found.may_name_nothing = !found.armed;
    bool const checked = heading.size() == heading_size;
    auto const nonce = heading.substr(heading.size() - std::min(heading.size(), nonce_size));
    if ((!checked && heading.size() != unchecked_heading_size) || heading[state_at - 1] != ' ' ||
        heading[state_at + 1] != ' ' || heading[heading.size() - nonce_size - 1] != ' ' || !is_hex(nonce)) {
      not_whole("ugyldig første linje");
      return found;
    }
    std::string written(1, written_state);
    if (checked) {
      written = state_mark(nonce, written_state);
      // Damaged, or marked by a write that was torn: whichever state the
      // record was in, the files it names must tell.
      if (heading.substr(state_at, state_size) != state_mark(nonce, state)) {
        found.state_unproven = true;
        found.reads_done = state == done_state;
      }
    } else if (state == done_state) {
      if (heading_alone) return std::nullopt;
      note_done_unproven();
    }
    if (found.state_unproven) {
      found.armed = true;
      found.may_name_nothing = false;
    }
    auto const end = checked_end(all, [&](std::string_view before) { return record_sum(before, written); });
    if (end == std::string_view::npos) not_whole("ufuldstændig eller ændret");
    for (auto const line : lines_up_to(end)) {
      auto const tab = line.rfind('\t');
      if (tab == std::string_view::npos || line.substr(tab + 1) != line_tag(nonce, line.substr(0, tab)))
        not_whole("ugyldig linje");
      else
        take(line.substr(0, tab), true, true);
    }
    return found;
  }

  found.armed = false;
  if (heading == in_place_record_heading || heading == in_place_done_heading) {
    if (heading == in_place_done_heading) {
      if (heading_alone) return std::nullopt;
      note_done_unproven();
      found.armed = true;
    }
    // Fingerprinted before it was marked done.
    auto const end = checked_end(all, [](std::string_view before) {
      return MD5Sum().update(in_place_record_heading).update(before.substr(in_place_record_heading.size())).finalize();
    });
    if (end == std::string_view::npos) not_whole("ufuldstændig eller ændret");
    for (auto const line : lines_up_to(end)) take(line, true, true);
    return found;
  }

  // The older forms, renamed into place whole, hold no fingerprint: what
  // follows their end is no part of them, and the old bytes they hold are
  // left to the change to check against the checksums.
  if (heading != record_heading && heading != appending_record_heading && heading != overwriting_record_heading) {
    not_whole("ukendt indhold");
    return found;
  }
  found.holds_no_fingerprint = true;
  bool ended = false;
  for (auto const line : lines_of(body)) {
    if (line == record_end) {
      ended = true;
      break;
    }
    take(line, heading != record_heading, heading == overwriting_record_heading);
  }
  if (!ended) not_whole("ufuldstændig fil");
  return found;
}

}  // namespace quorix::internal::intent_record
