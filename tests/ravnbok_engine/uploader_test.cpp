/*
 * Checks the uploader step by step, mostly without starting its worker: construction and
 * configuration, the lookup of the server's address, and the life of a job on disk. A job is a
 * folder named by the uuid of the book state it holds, with the files "m", "l" and "f". It is
 * built in "t", waits in "q", and is put in "d" when transferred; from there its time stamp goes
 * into the book, or the job waits in "dd" while the book is in use. Tests create the folders
 * before they queue, and let go of a book before they read its metadata again.
 */
#include "ravnbok_engine/uploader.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "tests/ravnbok_engine/uploader_fixture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tls_test_server.hpp"

namespace quorix {

using namespace uploader_fixture;

// ---- the object

// A window may queue books and read messages, not run the worker's steps.
template <typename U>
concept runs_worker_steps = requires(U& u, Book_owner const& owner) {
  u.upload_processing();
  u.process_done_folder();
  u.push_error_message(u8"");
  u.add(owner, std::filesystem::path());
};
template <typename U>
concept queues_books = requires(U& u, Book const& book) {
  u.add(book);
  u.pull_error_messages();
};
// An inaccessible member makes a requirement false instead of stopping the build, but only where
// the type is a template parameter; that is why both checks are concepts over U.
static_assert(!runs_worker_steps<Uploader> && queues_books<Uploader>);

TEST_F(Uploader_test, UploaderNeverStartedDoesNothingAndKeepsMessagesInOrder)
{
  Uploader uploader(user_files_, parameters_, settings_);
  // An uploader that was not started counts as concluded, so code that waits for has_concluded
  // before closing does not hang on it. Building one and ending it must not create "up" either.
  EXPECT_FALSE(uploader.is_started());
  EXPECT_TRUE(uploader.has_concluded());
  uploader.conclude();
  uploader.stop();
  EXPECT_FALSE(fs::exists(home_ / "up"));

  steps(uploader).push_error_message(u8"første");
  steps(uploader).push_error_message(u8"anden");
  EXPECT_EQ(messages(uploader), (std::vector<std::string>{"første", "anden"}));
  // The messages call above has emptied the uploader's own queue, so a message is shown once.
  EXPECT_TRUE(uploader.pull_error_messages().empty());
}

TEST_F(Uploader_test, ParametersWithoutUserAgentOrWithOneOverrideAreFatal)
{
  struct Case {
    std::string user_agent, target, port, condition;
  };
  // The last field is a regular expression matched against what the dying process prints, hence
  // the escaped parentheses. It quotes the checked condition, so rewording that condition in the
  // uploader means changing it here.
  Case const cases[] = {
      {"", "", "", "!parameters.user_agent_string.empty\\(\\)"},
      {"agent", "backup.example", "", "target_override.empty\\(\\)"},
      {"agent", "", "4711", "target_override.empty\\(\\)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.target + ":" + c.port);
    parameters_.user_agent_string = c.user_agent;
    parameters_.target_override = c.target;
    parameters_.port_override = c.port;
    // The constructor ends the process instead of throwing, so it runs in a child process that has
    // to exit with code 1.
    EXPECT_EXIT(Uploader(user_files_, parameters_, settings_), testing::ExitedWithCode(1), c.condition);
  }
}

TEST_F(Uploader_test, KillableWaitEndsWhenItsConditionHoldsOrItsTimeHasPassed)
{
  Uploader uploader(user_files_, parameters_, settings_);
  auto const timed = [&](float seconds, std::function<bool()> done) {
    auto const start = std::chrono::steady_clock::now();
    steps(uploader).killable_wait(std::chrono::duration<float>(seconds), std::move(done));
    return std::chrono::steady_clock::now() - start;
  };
  // 0.25 is exact as a float, so the wait cannot come out a rounding error short of 250 ms.
  EXPECT_GE(timed(0.25f, [] { return false; }), 250ms);
  EXPECT_LT(timed(30.0f, [] { return true; }), 1s);
  int polls = 0;
  // The condition holds at the third poll. Ending within a second shows that it is polled again
  // during the wait, and often, not just tested once at the start.
  EXPECT_LT(timed(30.0f, [&] { return ++polls > 2; }), 1s);
}

TEST_F(Uploader_test, ConfigurationFileSetsTheParameters)
{
  // Covers the syntax: a comment line, optional blanks around "=", a value that itself contains
  // "=" (the line is split at the first one, giving "abc=def"), and a named section whose keys
  // must not overwrite those above it.
  write_file(home_ / "uploader.cfg", "# remote backup\n"
                                     "website_ip_target = 192.0.2.7\nwebsite_name=www.example\n"
                                     "resource_path=/x.cfg\nuser_agent_string=Test/2\n"
                                     "target_override=backup.example\nport_override=4711\n"
                                     "shared_text=abc=def\nca_file=/etc/ca.pem\nwebsite_port=8443\n"
                                     "[other]\nshared_text=ignored\n");
  Uploader::Parameters parameters;
  parameters.read(home_ / "uploader.cfg");
  EXPECT_EQ(parameters.website_ip_target, "192.0.2.7");
  EXPECT_EQ(parameters.website_name, "www.example");
  EXPECT_EQ(parameters.resource_path, "/x.cfg");
  EXPECT_EQ(parameters.user_agent_string, "Test/2");
  EXPECT_EQ(parameters.target_override, "backup.example");
  EXPECT_EQ(parameters.port_override, "4711");
  EXPECT_EQ(parameters.shared_text, "abc=def");
  EXPECT_EQ(parameters.ca_file, "/etc/ca.pem");
  EXPECT_EQ(parameters.website_port, "8443");

  Uploader::Parameters defaults;
  write_file(home_ / "empty.cfg", "");
  defaults.read(home_ / "empty.cfg");
  EXPECT_EQ(defaults.website_port, "443");
  EXPECT_EQ(defaults.resource_path, "/backup.cfg");
  EXPECT_TRUE(defaults.shared_text.empty());

  // One override without the other is reported here as an exception naming the file, before the
  // parameters reach the constructor, where the same mistake would end the process.
  write_file(home_ / "half.cfg", "target_override=backup.example\n");
  EXPECT_THROW_MSG(defaults.read(home_ / "half.cfg"), std::runtime_error,
                   "Konfigurationsfilen \"" + (home_ / "half.cfg").string() +
                       "\" skal angive både target_override og port_override eller ingen af dem");
}

TEST_F(Uploader_test, OnlyOneUploaderHoldsTheAuthority)
{
  // The server is gone at the end of this statement; just its port number is used, as no job is
  // queued.
  upload_to(Tls_test_server(test_pki().localhost, do_nothing()));
  Uploader first(user_files_, parameters_, settings_);
  steps(first).create_folders();
  fs::create_directory(up("t") / "forladt");
  first.start();
  // Only the holder of the authority cleans up.
  ASSERT_TRUE(eventually([&] { return !fs::exists(up("t") / "forladt"); }));

  Uploader second(user_files_, parameters_, settings_);
  // Made again after the first uploader has finished cleaning, so the folder disappears only if
  // the second one cleans too.
  fs::create_directory(up("t") / "forladt");
  second.start();
  // Longer than the 200 ms authority_wait, so the second uploader has had time for a further try
  // while the first still holds the authority.
  std::this_thread::sleep_for(300ms);
  second.conclude();
  EXPECT_TRUE(eventually([&] { return second.has_concluded(); }, 2s));
  EXPECT_TRUE(fs::exists(up("t") / "forladt"));
  // Concluding the uploader that waits for the authority must not disturb the one that has it.
  EXPECT_FALSE(first.has_concluded());
}

// ---- the server lookup

TEST_F(Uploader_test, LookupTakesTargetAndPortFromTheUnnamedSectionOfTheReply)
{
  struct Case {
    std::string body;
    bool found;
    int attempts;
    std::string logged;
  };
  // Both keys are needed, and they must stand before any section header. Blanks, tabs, comments
  // and unknown keys do no harm. A usable reply ends the lookup at the first attempt; with an
  // unusable one it gives up after five.
  Case const cases[] = {
      {"target = backup.example\nport=4711\n", true, 1, "target 'backup.example', port '4711'"},
      {"# address\ntarget\t=\tbackup.example\nport = 4711\nother = 1\n", true, 1,
       "server address obtained from 127.0.0.1; target: backup.example, port 4711"},
      {"target=backup.example\n", false, 5,
       "find_server_address: target and port not found in server response - 127.0.0.1 responded "
       "'target=backup.example\n'"},
      {"[server]\ntarget=backup.example\nport=4711\n", false, 5, "target and port not found"},
      {"", false, 5, "find_server_address: empty server response"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.body);
    Log_capture log;
    Tls_test_server server(test_pki().localhost, test_support::http_reply(backup_cfg_reply(c.body)));
    parameters_.website_port = server.port();
    Uploader uploader(user_files_, parameters_, settings_);
    steps(uploader).find_server_address();
    EXPECT_EQ(steps(uploader).server_address_found(), c.found);
    EXPECT_EQ(server.accepted(), c.attempts);
    // The connection goes to the IP address, but the name sent in the TLS handshake is
    // website_name.
    EXPECT_EQ(server.server_names().front(), "localhost");
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
  }
}

TEST_F(Uploader_test, LookupTrustsOnlyAWebServerCertifiedForItsName)
{
  test_support::Tls_identity const* const refused_identities[] = {&test_pki().other_issuer,
                                                                  &test_pki().other_name};
  for (auto const* identity : refused_identities) {
    // The reply holds a complete address, so nothing but the certificate can make the lookup fail.
    Tls_test_server server(*identity, test_support::http_reply(backup_cfg_reply("target=a\nport=1\n")));
    parameters_.website_port = server.port();
    Uploader uploader(user_files_, parameters_, settings_);
    steps(uploader).find_server_address();
    EXPECT_FALSE(steps(uploader).server_address_found());
  }
}

TEST_F(Uploader_test, OverridesReplaceTheLookup)
{
  // This server would answer with a usable address, so zero accepted connections shows that the
  // overrides are taken without asking.
  Tls_test_server web(test_pki().localhost, test_support::http_reply(backup_cfg_reply("target=a\nport=1\n")));
  parameters_.website_port = web.port();
  parameters_.target_override = "backup.example";
  parameters_.port_override = "4711";
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).find_server_address();
  EXPECT_TRUE(steps(uploader).server_address_found());
  EXPECT_EQ(web.accepted(), 0);
}

// ---- the jobs

TEST_F(Uploader_test, JobHoldsMasterDataLineageAndBookBackup)
{
  make_book(u8"Café Nord A/S");
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  auto const owner = user_files_.get_book(u8"Café Nord A/S");
  uploader.add(owner);
  auto const job = up("q") / u8string_to_string(owner.get_metadata().get_current_uuid());
  ASSERT_TRUE(fs::is_directory(job));
  // Nothing may remain in "t": the finished job has been moved to "q" as a whole.
  EXPECT_TRUE(fs::is_empty(up("t")));

  Metadata const m(job / "m");
  auto const name = u8string_to_string(m.get_upload_filename());
  // The name starts with 15 characters, with a T at index 8, followed by the book's name. The
  // slash of "A/S" is dropped, as it would split the path; the é stays, and counts as two bytes on
  // both sides of the comparison.
  ASSERT_EQ(name.size(), 15 + std::string(" - Café Nord AS.ravbak").size());
  EXPECT_EQ(name.substr(15), " - Café Nord AS.ravbak");
  EXPECT_EQ(name[8], 'T');
  EXPECT_EQ(m.get_current_uuid(), owner.get_metadata().get_current_uuid());
  // Unlike the book's own master data, the job's copy has no checksum file beside it.
  EXPECT_FALSE(fs::exists(job / "m.checksum"));
  EXPECT_EQ(read_file(job / "l"), read_file(owner.get_lineage_path()));
  auto const f = read_file(job / "f");
  EXPECT_EQ(f.substr(0, 36), "128\nravbak - Ravnbok sikkerhedskopi\n");
  // GNU tar judges the archive behind the preamble.
  EXPECT_EQ(run_command("tail -c +129 '" + (job / "f").string() + "' | tar -tf - 2>/dev/null | sort"),
            "kontoplan.csv\nslægtslinje.csv\nslægtslinje.csv.checksum\nstamdata.csv\nstamdata.csv.checksum\n");

  // The same state again: left as it is, whether queued or sent.
  auto const before = read_file(job / "m");
  // A job is recognised by the uuid in its folder name. While one for this state is in "q" or "d",
  // add neither rewrites it nor queues another; after a change the book has a new uuid and gets a
  // new job.
  uploader.add(owner);
  EXPECT_EQ(read_file(job / "m"), before);
  fs::rename(job, up("d") / job.filename());
  uploader.add(owner);
  EXPECT_TRUE(fs::is_empty(up("q")));
  EXPECT_TRUE(fs::is_empty(up("t")));
}

TEST_F(Uploader_test, UploadFileNameKeepsAtMost100BytesOfTheBookNameWithoutSplittingALetter)
{
  // 99 letters of one byte and an æ of two make 101 bytes. Cutting at 100 would leave half an æ,
  // so the whole letter goes and 99 bytes remain.
  auto const long_name = std::u8string(99, u8'a') + u8"æ";
  make_book(long_name);
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  uploader.add(user_files_.get_book(long_name));
  auto const job = up("q") / uuid_of(long_name);
  EXPECT_EQ(u8string_to_string(Metadata(job / "m").get_upload_filename()).substr(15),
            " - " + std::string(99, 'a') + ".ravbak");
}

TEST_F(Uploader_test, JobNameThatIsNoUuidIsRefused)
{
  make_book(u8"Bog");
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  auto const owner = user_files_.get_book(u8"Bog");
  // The name becomes a folder under "q", so it must not be able to point elsewhere: "../../evil"
  // from there would be "evil" in the home folder, which is looked for below. The others are near
  // misses, with a "g" among the hex digits or a "+" where a dash belongs.
  for (std::string const name : {"../../evil", "..", "abc", "x/00000000-0000-4000-8000-000000000001",
                                 "00000000-0000-4000-8000-00000000000g", "00000000+0000-4000-8000-000000000001",
                                 "0123456789abcdef0123456789abcdeg"}) {
    SCOPED_TRACE(name);
    steps(uploader).add(owner, name);
    EXPECT_TRUE(fs::is_empty(up("q")));
    EXPECT_TRUE(fs::is_empty(up("t")));
  }
  // The count catches a folder created directly in "up", beside the ones create_folders makes.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "up"), fs::directory_iterator()), 5);
  EXPECT_FALSE(fs::exists(home_ / "evil"));
  // Both accepted forms: 32 hex digits without dashes, and the dashed one. Upper case is allowed
  // in either.
  for (std::string const name : {"0123456789abcdef0123456789ABCDEF", "00000000-0000-4000-8000-00000000000A"}) {
    steps(uploader).add(owner, name);
    EXPECT_TRUE(fs::is_directory(up("q") / name)) << name;
  }
}

TEST_F(Uploader_test, QueueRuleSelectsBooksWhoseCurrentStateWasNeverUploaded)
{
  struct Case {
    std::u8string name;
    bool uploaded;
    bool same_uuid;
    std::u8string version;  // empty: no such key
    bool queued;
  };
  // A book is left out only when it has an upload time, its upload uuid equals the current one,
  // and the version is "2". Each of the first four rows breaks one of these conditions; the last
  // row meets them all.
  Case const cases[] = {
      {u8"Aldrig sendt", false, true, u8"2", true}, {u8"Ændret", true, false, u8"2", true},
      {u8"Gammelt format", true, true, u8"1", true}, {u8"Uden format", true, true, u8"", true},
      {u8"Sendt", true, true, u8"2", false},
  };
  for (auto const& c : cases) {
    make_book(c.name);
    auto const owner = user_files_.get_book(c.name);
    auto metadata = owner.get_metadata();
    if (c.uploaded) metadata.set_upload_timestamp(Simple_date_time(2025, 2, 1, 12, 0, 0));
    metadata.set_upload_uuid(c.same_uuid ? metadata.get_current_uuid() : u8"tidligere");
    if (!c.version.empty()) metadata.set_upload_version(c.version);
    save_fingerprint_protected_metadata_no_uuid_update(metadata, owner.get_metadata_path());
  }
  make_book(u8"I brug");
  make_book(u8"Ødelagt");
  // Written past the protected writer, so the file no longer agrees with its checksum and reading
  // it fails.
  write_file(user_files_.get_book(u8"Ødelagt").get_metadata_path(), "Regnskabsnavn;Ødelagt\n");

  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  {
    // Holding the owner keeps the book locked while the others are queued. Such a book is passed
    // over without a message; the single message expected below belongs to the damaged one.
    auto const in_use = user_files_.get_book(u8"I brug");
    uploader.add_books_requiring_upload();
  }
  for (auto const& c : cases)
    EXPECT_EQ(fs::is_directory(up("q") / uuid_of(c.name)), c.queued) << u8string_to_string(c.name);
  EXPECT_FALSE(fs::exists(up("q") / uuid_of(u8"I brug")));
  EXPECT_EQ(entries("q").size(), 4u);
  ASSERT_EQ(messages(uploader).size(), 1u);
  // Reads messages_ directly, which the messages call in the line above has filled.
  EXPECT_TRUE(messages_[0].starts_with("Regnskabet 'Ødelagt' kan ikke fjernsikkerhedskopieres:\nFejl ved læsning"))
      << messages_[0];
}

// The books queued at start are queued behind a wait box: a lost display
// stops the queueing before the next book, and a flag not set stops none.
TEST_F(Uploader_test, QueueingAtStartStopsAtTheCancelFlag)
{
  make_book(u8"A");
  make_book(u8"B");
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  std::atomic<bool> const cancelled = true;
  // The flag is already set, so the queueing stops before the first book. Both books stay
  // eligible, which the second call shows.
  uploader.add_books_requiring_upload(&cancelled);
  EXPECT_TRUE(entries("q").empty());
  std::atomic<bool> const going_on = false;
  uploader.add_books_requiring_upload(&going_on);
  EXPECT_EQ(entries("q").size(), 2u);
}

TEST_F(Uploader_test, DoneJobsAreStampedIntoTheirBooksWithoutANewIdentity)
{
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  // A transferred job of each book, as the worker leaves it.
  auto const transferred = [&](std::u8string const& name) {
    make_book(name);
    uploader.add(user_files_.get_book(name));
    auto const job = up("d") / uuid_of(name);
    fs::rename(up("q") / uuid_of(name), job);
    // The worker's stamp is the upload time in the job's "m"; the book itself is untouched until
    // process_done_folder copies it over.
    Metadata m(job / "m");
    m.set_upload_timestamp(Simple_date_time(2025, 3, 1, 14, 5, 9));
    m.save_no_uuid_update(job / "m");
    return job;
  };
  transferred(u8"Uændret");
  auto const before = metadata_of(u8"Uændret");
  transferred(u8"Ændret bagefter");
  // The book now has a new uuid, so the job describes a state that is no longer current. Stamping
  // it would make the new state look uploaded.
  change_book(user_files_.get_book(u8"Ændret bagefter"));
  auto const in_use_job = transferred(u8"I brug");
  auto const gone_job = transferred(u8"Slettet");
  user_files_.remove_book_folder(u8"Slettet");
  write_file(up("d") / "README", "stray");
  fs::create_directory(up("d") / "ulæselig");
  write_file(up("d") / "ulæselig" / "m", "noget andet\n");
  {
    // While the book is locked its stamp cannot be written, so the job moves to "dd" instead of
    // being lost or holding up the rest.
    auto const in_use = user_files_.get_book(u8"I brug");
    steps(uploader).process_done_folder();
  }

  auto const after = metadata_of(u8"Uændret");
  EXPECT_EQ(after.get_upload_timestamp(), u8"2025-03-01T14:05:09");
  EXPECT_EQ(after.get_upload_uuid(), before.get_current_uuid());
  // Stamping must not count as a change. With a new uuid the book would no longer match its upload
  // uuid and would be queued again.
  EXPECT_EQ(after.get_current_uuid(), before.get_current_uuid());
  EXPECT_EQ(after.get_last_update_time_string(), before.get_last_update_time_string());
  EXPECT_TRUE(after.get_upload_filename().ends_with(u8" - Uændret.ravbak"));
  EXPECT_EQ(after.get_upload_version(), u8"2");
  EXPECT_TRUE(metadata_of(u8"Ændret bagefter").get_upload_timestamp().empty());

  // The stray file is gone too. The unreadable folder is kept in "x", and the job of the deleted
  // book is dropped, as there is nothing left to stamp.
  EXPECT_TRUE(fs::is_empty(up("d")));
  EXPECT_EQ(entries("dd"), (std::vector<std::string>{in_use_job.filename().string()}));
  EXPECT_EQ(entries("x"), (std::vector<std::string>{"ulæselig"}));
  EXPECT_FALSE(fs::exists(gone_job));
}

TEST_F(Uploader_test, FolderInDoneFolderThatCannotBeRemovedIsSkipped)
{
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  make_book(u8"Bog");
  uploader.add(user_files_.get_book(u8"Bog"));
  auto const job = up("d") / uuid_of(u8"Bog");
  fs::rename(up("q") / uuid_of(u8"Bog"), job);
  user_files_.remove_book_folder(u8"Bog");  // so the job is to be removed
  write_file(job / "probe", "");
  // chattr +i makes the folder immutable, which takes the right privileges and file system. The
  // command may fail quietly; removing the probe file afterwards tells whether the flag took hold,
  // and the test is skipped if it did not.
  auto const flag = [&](char sign) { run_command(std::string("chattr ") + sign + "i '" + job.string() + "' 2>&1"); };
  flag('+');
  std::error_code error;
  fs::remove(job / "probe", error);
  if (!error) GTEST_SKIP() << "no way to make a folder unremovable here";

  steps(uploader).process_done_folder();
  // EXPECT and not ASSERT: leaving the test here would skip flag('-') and leave an immutable
  // folder behind.
  EXPECT_TRUE(fs::exists(job / "m"));
  flag('-');
  steps(uploader).process_done_folder();
  EXPECT_TRUE(fs::is_empty(up("d")));
}

TEST_F(Uploader_test, CleanupsRemoveAbandonedBuildsAndJobsOfTheOlderFormat)
{
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  for (auto const* folder : {"t/forladt", "t/under_bygning", "q/gammel", "q/ny", "w/gammel", "d/gammel", "dd/gammel"})
    fs::create_directories(home_ / "up" / folder);
  // The file "l" tells the formats apart: a job folder without it is of the older format and is
  // removed from "q", "w", "d" and "dd" alike.
  write_file(up("q") / "ny" / "l", "");
  // The held sentinel marks the folder as being built, so the clean-up spares it. Its lock file
  // lies beside it in "t" and shows up in the listing.
  Sentinel const building(up("t") / "under_bygning", 1);

  steps(uploader).cleanup_orphaned_files_in_temp();
  steps(uploader).cleanup_old_version_jobs();
  EXPECT_EQ(entries("t"), (std::vector<std::string>{"under_bygning", "~under_bygning.lock"}));
  EXPECT_EQ(entries("q"), (std::vector<std::string>{"ny"}));
  for (auto const* folder : {"w", "d", "dd"}) EXPECT_TRUE(fs::is_empty(up(folder))) << folder;
}

TEST_F(Uploader_test, PurgeClearsTheUploadFieldsOfEveryBookNotInUse)
{
  for (auto const* name : {u8"Fri", u8"I brug"}) {
    make_book(name);
    auto const owner = user_files_.get_book(name);
    auto metadata = owner.get_metadata();
    metadata.set_upload_timestamp(Simple_date_time(2025, 2, 1, 12, 0, 0));
    metadata.set_upload_uuid(metadata.get_current_uuid());
    metadata.set_upload_filename(u8"x.ravbak");
    metadata.set_upload_version(u8"2");
    // Keys that older books may still carry; the purge has to take them out along with the current
    // ones.
    metadata.metadata_map[Metadata::deprecated_generation_label] = u8"3";
    metadata.metadata_map[Metadata::deprecated_upload_generation_label] = u8"3";
    save_fingerprint_protected_metadata_no_uuid_update(metadata, owner.get_metadata_path());
  }
  auto const before = metadata_of(u8"Fri");
  {
    auto const in_use = user_files_.get_book(u8"I brug");
    Uploader::purge_upload_data(user_files_);
  }
  auto const purged = metadata_of(u8"Fri");
  EXPECT_TRUE(purged.get_upload_timestamp().empty());
  EXPECT_TRUE(purged.get_upload_filename().empty());
  // These keys must be gone from the map, not just empty. The version stays, but without an upload
  // time the queue rule picks the book again.
  for (auto const& label : {Metadata::upload_uuid_label, Metadata::deprecated_generation_label,
                            Metadata::deprecated_upload_generation_label})
    EXPECT_FALSE(purged.metadata_map.contains(label)) << u8string_to_string(label);
  EXPECT_EQ(purged.get_upload_version(), u8"2");
  EXPECT_EQ(purged.get_current_uuid(), before.get_current_uuid());
  EXPECT_EQ(purged.get_last_update_time_string(), before.get_last_update_time_string());
  EXPECT_FALSE(metadata_of(u8"I brug").get_upload_timestamp().empty());
}

}  // namespace quorix
