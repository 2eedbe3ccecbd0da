#include "ravnbok_engine/internal/intent_record.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace intent_record = quorix::internal::intent_record;
using intent_record::Recorded_file;

// One file of each kind a record names, in a folder below the record's, the
// names holding what the text escapes.
std::vector<Recorded_file> change_files(fs::path const& folder)
{
  std::vector<Recorded_file> files(5);
  files[0].target = folder / "a\tb.csv";
  files[0].staged = folder / "~a\tb.csv.1-1.tmp";
  files[0].kept = folder / "~a\tb.csv.1-2.keep";
  files[0].existed = true;
  files[1].target = folder / "under" / "ny\\n\n.csv";
  files[1].staged = folder / "under" / "~ny.csv.1-3.tmp";
  files[2].target = folder / "7";
  files[2].kept = folder / "~7.1-4.keep";
  files[2].existed = true;
  files[3].target = folder / "posteringer.csv";
  files[3].existed = true;
  files[3].append = true;
  files[3].old_size = 123456789012;
  files[3].old_fingerprint = "0123456789abcdef0123456789abcdef";
  files[4].target = folder / "posteringer.csv.checksum";
  files[4].existed = true;
  files[4].overwrite = true;
  files[4].old_bytes = std::string("\0\xff\n\t gl", 7);
  return files;
}

std::vector<std::string> described(std::vector<Recorded_file> const& files)
{
  std::vector<std::string> lines;
  for (auto const& file : files)
    lines.push_back(file.target.native() + '|' + file.staged.native() + '|' + file.kept.native() + '|' +
                    std::to_string(file.existed) + std::to_string(file.append) + std::to_string(file.overwrite) +
                    '|' + file.old_bytes + '|' + std::to_string(file.old_size) + '|' + file.old_fingerprint);
  return lines;
}

// A record written, then marked armed and done in place as a change kept in
// place marks it: each mark leaves the record whole, naming the same files,
// armed once marked so, and once done it proves itself done and undoes
// nothing.
TEST(Intent_record, AWrittenRecordReadsBackWholeInEveryStateItIsMarkedWith)
{
  fs::path const folder = "/bøger/Min bog";
  auto const files = change_files(folder);
  auto const nonce = intent_record::new_nonce();
  intent_record::Text text(nonce, intent_record::written_state);
  for (auto const& file : files) text.add(folder, file);
  auto const written = text.finish();

  struct Case {
    char state;
    bool armed;
    bool done;
  };
  constexpr Case cases[] = {{intent_record::written_state, false, false},
                            {intent_record::armed_state, true, false},
                            {intent_record::done_state, true, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.state);
    auto marked = written;
    marked.replace(intent_record::state_at, intent_record::state_size, intent_record::state_mark(nonce, c.state));
    EXPECT_EQ(marked.size(), written.size());
    EXPECT_EQ(intent_record::proven_done(marked), c.done);
    auto const read = intent_record::read(marked, folder);
    if (c.done) {
      EXPECT_FALSE(read.has_value());
      continue;
    }
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->whole) << read->damage;
    EXPECT_EQ(read->armed, c.armed);
    EXPECT_FALSE(read->state_unproven);
    EXPECT_FALSE(read->holds_no_fingerprint);
    EXPECT_EQ(described(read->files), described(files));
  }
}

}  // namespace
