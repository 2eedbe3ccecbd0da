// The text of a change's intent record: the lines naming the files of the
// change, the states it is marked with and their checks, the fingerprint
// that ends it, and the reading back of a record of any form a program has
// written, with how far it can be trusted. Writing it to disk and acting on
// what it names are the change's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::internal::intent_record {

// The form written now, renamed into place or kept in place alike, holds
// any kind of line. Its first line holds its state, a check of the state
// and a number of its own. A state is marked by one write of the state and
// its check, so that damage cannot make one: a state that does not check is
// no state. A program that knows only the older forms refuses it rather
// than misread it.
inline constexpr std::string_view checked_heading = "ravnbok intent 5";
// Where the state is marked: the state, a space and the check.
inline constexpr std::size_t state_at = checked_heading.size() + 1;
inline constexpr std::size_t nonce_size = 16;
inline constexpr std::size_t tag_size = 8;
inline constexpr std::size_t state_size = 2 + tag_size;
// The first line, without its line end.
inline constexpr std::size_t heading_size = state_at + state_size + 1 + nonce_size;

// Written and synced, not yet armed: no file may have changed.
inline constexpr char written_state = 'w';
// Any file may have changed since.
inline constexpr char armed_state = 'a';
// The change is made: the record undoes nothing.
inline constexpr char done_state = 'd';

// A file of the change as the record names it.
struct Recorded_file {
  std::filesystem::path target;
  // Empty for a removal.
  std::filesystem::path staged;
  // The old target's second name; empty while it has none.
  std::filesystem::path kept;
  bool existed = false;
  // A file that grows in place: its old length and fingerprint.
  bool append = false;
  // A small file written over in place: its old bytes.
  bool overwrite = false;
  std::string old_bytes;
  std::uint64_t old_size = 0;
  std::string old_fingerprint;
};

// A new number for a record, which tells its lines from those of a record
// written before it.
std::string new_nonce();

// What marking a state writes at state_at: the state and its check, a tag
// of the record's number and the state.
std::string state_mark(std::string_view nonce, char state);

// Whether a record, or its first line, is of the form written now and
// marked done by a mark that checks.
bool proven_done(std::string_view text);

// A record of the form written now, its lines added one by one: every line
// ends in a tag of the record's number and the line, and the last line is
// "end" and the fingerprint of all before it, the state read as written, so
// that arming and marking done leave it true.
class Text {
public:
  Text(std::string_view nonce, char state);
  // A line that names the file; its names are taken relative to the
  // record's folder.
  void add(std::filesystem::path const& folder, Recorded_file const& file);
  // The whole record, once every file is added.
  std::string finish();

private:
  std::string nonce_;
  std::string text_;
};

// A record as read back: the files it names, whether it is whole (its
// fingerprint and every line check) and whether it was armed.
struct Reading {
  std::vector<Recorded_file> files;
  bool whole = true;
  bool armed = true;
  // One of the form written now that was never armed may name no file: it
  // was torn while it was written, before anything changed.
  bool may_name_nothing = false;
  // A state that does not check, or a done mark of a form that had no
  // check: counted as armed unless every file it names shows the change
  // made.
  bool state_unproven = false;
  // The state byte reads done.
  bool reads_done = false;
  // One of the first three forms, which hold no fingerprint: the old bytes
  // it holds must agree with the checksums before it counts as whole.
  bool holds_no_fingerprint = false;
  // Why it is not whole.
  std::string damage;
};

// The record's text, its names below `folder`, the record's own: nothing
// when the record undoes nothing, as one kept in place that is done.
std::optional<Reading> read(std::string_view text, std::filesystem::path const& folder);

}  // namespace quorix::internal::intent_record
