#include "ravnbok_engine/uploader.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/logging.hpp"
#include "quorix/md5sum.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/lineage.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tls_test_server.hpp"
#include "tests/support/uploader_test_seam.hpp"

namespace quorix {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::run_command;
using test_support::Temp_dir;
using test_support::test_pki;
using test_support::Tls_test_connection;
using test_support::Tls_test_server;
using test_support::write_file;

std::string const shared_text = "uploader-test-secret22";
static_assert(sizeof("uploader-test-secret22") == 23);

std::string const refused = u8string_to_string(
    u8"Fjernsikkerhedskopiering blev afvist af serveren,\nhvilket tyder på et midlertidigt serverproblem\n"
    u8"- Ravnbok prøver igen næste gang, Ravnbok startes");
std::string const no_address = u8string_to_string(
    u8"Det var ikke muligt at finde adressen på serveren til fjernsikkerhedskopiering\n"
    u8"Hvis du ikke er på nettet, er det nok årsagen - Ravnbok prøver igen ved en senere lejlighed\n");
std::string const no_connection = u8string_to_string(
    u8"Det var ikke muligt at oprette forbindelse til serveren til fjernsikkerhedskopiering\n"
    u8"Ravnbok prøver igen ved en senere lejlighed\n");
std::string const transfer_failed =
    "Fjernsikkerhedskopiering mislykkedes - formentlig et serverproblem\nRavnbok prøver igen senere.";

std::string md5(std::string const& text) { return MD5Sum(text).finalize(); }

Uploader::Test_seam steps(Uploader& uploader) { return Uploader::Test_seam(uploader); }

bool eventually(std::function<bool()> const& condition, std::chrono::seconds limit = 20s)
{
  auto const deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Every log line written while it lives, at every level.
class Log_capture {
public:
  Log_capture()
  {
    lines().clear();
    logging::logging_control::control.add_log_function(sink);
    logging::set_log_level(logging::severity_level::debug);
  }
  ~Log_capture()
  {
    logging::logging_control::control.remove_log_function(sink);
    logging::set_log_level(logging::severity_level::info);
  }
  std::string text() const
  {
    std::lock_guard lock(mutex());
    std::string all;
    for (auto const& line : lines()) all += line + "\n";
    return all;
  }

private:
  static std::mutex& mutex()
  {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines()
  {
    static std::vector<std::string> captured;
    return captured;
  }
  static void sink(std::string const& line, logging::severity_level)
  {
    std::lock_guard lock(mutex());
    lines().push_back(line);
  }
};

// The backup server's side of the line protocol, recording what it gets.
class Protocol_peer {
public:
  // What it answers HELLO2 with, given the right proof.
  std::function<std::string(std::string const&)> hello_reply = [](std::string const& proof) {
    return proof + "\r\n";
  };
  std::string file_reply = "OK\n";
  bool silent_after_hello = false;

  std::vector<std::string> lines() const
  {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::map<std::string, std::string> files() const
  {
    std::lock_guard lock(mutex_);
    return files_;
  }

  Tls_test_server::Session session()
  {
    return [this](Tls_test_connection& connection) {
      auto const hello = connection.read_line();
      note(hello);
      auto const first = hello.find('\t');
      auto const nonce = hello.substr(first + 1, 36);
      if (silent_after_hello) connection.stay_silent();
      connection.write(hello_reply(md5(nonce + shared_text)));
      for (;;) {
        auto const line = connection.read_line();
        if (line.empty()) return;
        note(line);
        if (line == "BYE\n") {
          connection.write("OK\n");
          return;
        }
        auto const tab = line.find('\t');
        auto const word = line.substr(0, tab);
        if (word == "FILE" && file_reply != "OK\n") {
          connection.write(file_reply);
          return;
        }
        connection.write("OK\r\n");
        auto const bytes = connection.read_bytes(std::stoul(line.substr(tab + 1)));
        {
          std::lock_guard lock(mutex_);
          files_[word] = bytes;
        }
        connection.write("OK\n");
      }
    };
  }

private:
  void note(std::string const& line)
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::map<std::string, std::string> files_;
};

Tls_test_server::Session do_nothing()
{
  return [](Tls_test_connection&) {};
}

std::string backup_cfg_reply(std::string const& body)
{
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class Uploader_test : public testing::Test {
protected:
  Uploader_test()
  {
    parameters_.shared_text = shared_text;
    parameters_.ca_file = test_pki().ca.certificate();
    parameters_.website_ip_target = "127.0.0.1";
    parameters_.website_name = "localhost";
    short_waits(parameters_);
  }

  static void short_waits(Uploader::Parameters& parameters)
  {
    parameters.authority_wait = parameters.idle_wait = parameters.lookup_retry_wait =
        parameters.connection_retry_wait = parameters.parked_move_interval = 200ms;
  }

  void upload_to(Tls_test_server const& server, std::string const& host = "127.0.0.1")
  {
    parameters_.target_override = host;
    parameters_.port_override = server.port();
  }

  // A committed book: master data, lineage and one data file.
  void make_book(std::u8string const& name)
  {
    auto owner = user_files_.new_book_folder(name);
    Metadata const metadata(name, Simple_date_time(2025, 1, 2, 3, 4, 5), Simple_date(2025, 1, 1),
                            Simple_date(2025, 12, 31), 4, u8"Ravnbok 1.0", false, false, false, Invoice_number());
    save_fingerprint_protected_metadata_no_uuid_update(metadata, owner.get_metadata_path());
    fingerprint_protected_ofile out(owner.get_lineage_path(), std::ios::binary);
    Lineage(metadata).save(out);
    out.commit();
    write_file(owner.get_book_folder() / "kontoplan.csv", "konto;navn\n1000;Salg\n");
    owner.commit();
  }

  // A new state of the book, as saving it makes one.
  static void change_book(Book_owner const& owner)
  {
    auto const now = Simple_date_time::now();
    auto const metadata = save_fingerprint_protected_metadata(owner.get_metadata(), owner.get_metadata_path(), now);
    update_fingerprint_protected_lineage(owner.get_lineage(metadata), now, metadata.get_current_uuid(),
                                         owner.get_lineage_path());
  }

  // A new book with a job queued for it; the job's folder.
  fs::path queued_book(Uploader& uploader, std::u8string const& name)
  {
    make_book(name);
    steps(uploader).create_folders();
    uploader.add(user_files_.get_book(name));
    return up("q") / uuid_of(name);
  }

  // A new book as the program creates one, open and locked.
  Book new_book(std::u8string const& name)
  {
    std::istringstream chart("Kontonummer;Tekst;Kontotype;Genvej;Momskode\n1000;Salg;i;;S\n5820;Bank;a;b\n"
                             "6000;Salgsmoms;p\n");
    std::istringstream vat("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                           "S;6000;2020-01-01;25;1;Salgsmoms\n");
    return Book(user_files_, settings_, temporary_settings_, name, Simple_date(2025, 1, 1), Simple_date(2025, 12, 31),
                Layout(chart), Vat_codes(vat), {}, Customers(), {}, {}, {}, {});
  }

  Metadata metadata_of(std::u8string const& name) { return user_files_.get_book(name).get_metadata(); }
  std::string uuid_of(std::u8string const& name) { return u8string_to_string(metadata_of(name).get_current_uuid()); }
  fs::path up(std::string const& folder) const { return home_ / "up" / folder; }

  std::vector<std::string> entries(std::string const& folder) const
  {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(up(folder))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // All messages pulled so far.
  std::vector<std::string> const& messages(Uploader& uploader)
  {
    for (auto pulled = uploader.pull_error_messages(); !pulled.empty(); pulled.pop())
      messages_.push_back(u8string_to_string(pulled.front()));
    return messages_;
  }

  Temp_dir home_;
  Ravnbok_user_files user_files_{home_.path(), u8"Ravnbok version 1.0", u8"Ravnbok 1.0"};
  General_settings settings_;
  Temporary_settings temporary_settings_;
  Uploader::Parameters parameters_;
  std::vector<std::string> messages_;
};

}  // namespace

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
static_assert(!runs_worker_steps<Uploader> && queues_books<Uploader>);

TEST_F(Uploader_test, UploaderNeverStartedDoesNothingAndKeepsMessagesInOrder)
{
  Uploader uploader(user_files_, parameters_, settings_);
  EXPECT_FALSE(uploader.is_started());
  EXPECT_TRUE(uploader.has_concluded());
  uploader.conclude();
  uploader.stop();
  EXPECT_FALSE(fs::exists(home_ / "up"));

  steps(uploader).push_error_message(u8"første");
  steps(uploader).push_error_message(u8"anden");
  EXPECT_EQ(messages(uploader), (std::vector<std::string>{"første", "anden"}));
  EXPECT_TRUE(uploader.pull_error_messages().empty());
}

TEST_F(Uploader_test, ParametersWithoutUserAgentOrWithOneOverrideAreFatal)
{
  struct Case {
    std::string user_agent, target, port, condition;
  };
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
  EXPECT_GE(timed(0.25f, [] { return false; }), 250ms);
  EXPECT_LT(timed(30.0f, [] { return true; }), 1s);
  int polls = 0;
  EXPECT_LT(timed(30.0f, [&] { return ++polls > 2; }), 1s);
}

TEST_F(Uploader_test, ConfigurationFileSetsTheParameters)
{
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

  write_file(home_ / "half.cfg", "target_override=backup.example\n");
  EXPECT_THROW_MSG(defaults.read(home_ / "half.cfg"), std::runtime_error,
                   "Konfigurationsfilen \"" + (home_ / "half.cfg").string() +
                       "\" skal angive både target_override og port_override eller ingen af dem");
}

TEST_F(Uploader_test, OnlyOneUploaderHoldsTheAuthority)
{
  upload_to(Tls_test_server(test_pki().localhost, do_nothing()));
  Uploader first(user_files_, parameters_, settings_);
  steps(first).create_folders();
  fs::create_directory(up("t") / "forladt");
  first.start();
  // Only the holder of the authority cleans up.
  ASSERT_TRUE(eventually([&] { return !fs::exists(up("t") / "forladt"); }));

  Uploader second(user_files_, parameters_, settings_);
  fs::create_directory(up("t") / "forladt");
  second.start();
  std::this_thread::sleep_for(300ms);
  second.conclude();
  EXPECT_TRUE(eventually([&] { return second.has_concluded(); }, 2s));
  EXPECT_TRUE(fs::exists(up("t") / "forladt"));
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
    EXPECT_EQ(server.server_names().front(), "localhost");
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
  }
}

TEST_F(Uploader_test, LookupTrustsOnlyAWebServerCertifiedForItsName)
{
  test_support::Tls_identity const* const refused_identities[] = {&test_pki().other_issuer,
                                                                  &test_pki().other_name};
  for (auto const* identity : refused_identities) {
    Tls_test_server server(*identity, test_support::http_reply(backup_cfg_reply("target=a\nport=1\n")));
    parameters_.website_port = server.port();
    Uploader uploader(user_files_, parameters_, settings_);
    steps(uploader).find_server_address();
    EXPECT_FALSE(steps(uploader).server_address_found());
  }
}

TEST_F(Uploader_test, OverridesReplaceTheLookup)
{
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
  EXPECT_TRUE(fs::is_empty(up("t")));

  Metadata const m(job / "m");
  auto const name = u8string_to_string(m.get_upload_filename());
  ASSERT_EQ(name.size(), 15 + std::string(" - Café Nord AS.ravbak").size());
  EXPECT_EQ(name.substr(15), " - Café Nord AS.ravbak");
  EXPECT_EQ(name[8], 'T');
  EXPECT_EQ(m.get_current_uuid(), owner.get_metadata().get_current_uuid());
  EXPECT_FALSE(fs::exists(job / "m.checksum"));
  EXPECT_EQ(read_file(job / "l"), read_file(owner.get_lineage_path()));
  auto const f = read_file(job / "f");
  EXPECT_EQ(f.substr(0, 36), "128\nravbak - Ravnbok sikkerhedskopi\n");
  // GNU tar judges the archive behind the preamble.
  EXPECT_EQ(run_command("tail -c +129 '" + (job / "f").string() + "' | tar -tf - 2>/dev/null | sort"),
            "kontoplan.csv\nslægtslinje.csv\nslægtslinje.csv.checksum\nstamdata.csv\nstamdata.csv.checksum\n");

  // The same state again: left as it is, whether queued or sent.
  auto const before = read_file(job / "m");
  uploader.add(owner);
  EXPECT_EQ(read_file(job / "m"), before);
  fs::rename(job, up("d") / job.filename());
  uploader.add(owner);
  EXPECT_TRUE(fs::is_empty(up("q")));
  EXPECT_TRUE(fs::is_empty(up("t")));
}

TEST_F(Uploader_test, UploadFileNameKeepsAtMost100BytesOfTheBookNameWithoutSplittingALetter)
{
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
  for (std::string const name : {"../../evil", "..", "abc", "x/00000000-0000-4000-8000-000000000001",
                                 "00000000-0000-4000-8000-00000000000g", "00000000+0000-4000-8000-000000000001",
                                 "0123456789abcdef0123456789abcdeg"}) {
    SCOPED_TRACE(name);
    steps(uploader).add(owner, name);
    EXPECT_TRUE(fs::is_empty(up("q")));
    EXPECT_TRUE(fs::is_empty(up("t")));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "up"), fs::directory_iterator()), 5);
  EXPECT_FALSE(fs::exists(home_ / "evil"));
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
  write_file(user_files_.get_book(u8"Ødelagt").get_metadata_path(), "Regnskabsnavn;Ødelagt\n");

  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  {
    auto const in_use = user_files_.get_book(u8"I brug");
    // Stopped before the first book, as a lost display stops it.
    std::atomic<bool> const stopped = true;
    uploader.add_books_requiring_upload(&stopped);
    EXPECT_TRUE(entries("q").empty());
    uploader.add_books_requiring_upload();
  }
  for (auto const& c : cases)
    EXPECT_EQ(fs::is_directory(up("q") / uuid_of(c.name)), c.queued) << u8string_to_string(c.name);
  EXPECT_FALSE(fs::exists(up("q") / uuid_of(u8"I brug")));
  EXPECT_EQ(entries("q").size(), 4u);
  ASSERT_EQ(messages(uploader).size(), 1u);
  EXPECT_TRUE(messages_[0].starts_with("Regnskabet 'Ødelagt' kan ikke fjernsikkerhedskopieres:\nFejl ved læsning"))
      << messages_[0];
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
    Metadata m(job / "m");
    m.set_upload_timestamp(Simple_date_time(2025, 3, 1, 14, 5, 9));
    m.save_no_uuid_update(job / "m");
    return job;
  };
  transferred(u8"Uændret");
  auto const before = metadata_of(u8"Uændret");
  transferred(u8"Ændret bagefter");
  change_book(user_files_.get_book(u8"Ændret bagefter"));
  auto const in_use_job = transferred(u8"I brug");
  auto const gone_job = transferred(u8"Slettet");
  user_files_.remove_book_folder(u8"Slettet");
  write_file(up("d") / "README", "stray");
  fs::create_directory(up("d") / "ulæselig");
  write_file(up("d") / "ulæselig" / "m", "noget andet\n");
  {
    auto const in_use = user_files_.get_book(u8"I brug");
    steps(uploader).process_done_folder();
  }

  auto const after = metadata_of(u8"Uændret");
  EXPECT_EQ(after.get_upload_timestamp(), u8"2025-03-01T14:05:09");
  EXPECT_EQ(after.get_upload_uuid(), before.get_current_uuid());
  EXPECT_EQ(after.get_current_uuid(), before.get_current_uuid());
  EXPECT_EQ(after.get_last_update_time_string(), before.get_last_update_time_string());
  EXPECT_TRUE(after.get_upload_filename().ends_with(u8" - Uændret.ravbak"));
  EXPECT_EQ(after.get_upload_version(), u8"2");
  EXPECT_TRUE(metadata_of(u8"Ændret bagefter").get_upload_timestamp().empty());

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
  auto const flag = [&](char sign) { run_command(std::string("chattr ") + sign + "i '" + job.string() + "' 2>&1"); };
  flag('+');
  std::error_code error;
  fs::remove(job / "probe", error);
  if (!error) GTEST_SKIP() << "no way to make a folder unremovable here";

  steps(uploader).process_done_folder();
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
  write_file(up("q") / "ny" / "l", "");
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
  for (auto const& label : {Metadata::upload_uuid_label, Metadata::deprecated_generation_label,
                            Metadata::deprecated_upload_generation_label})
    EXPECT_FALSE(purged.metadata_map.contains(label)) << u8string_to_string(label);
  EXPECT_EQ(purged.get_upload_version(), u8"2");
  EXPECT_EQ(purged.get_current_uuid(), before.get_current_uuid());
  EXPECT_EQ(purged.get_last_update_time_string(), before.get_last_update_time_string());
  EXPECT_FALSE(metadata_of(u8"I brug").get_upload_timestamp().empty());
}

// ---- the worker and the protocol

TEST_F(Uploader_test, ChangedAndDroppedBookIsUploadedAndStampedIntoTheBook)
{
  Log_capture log;
  Protocol_peer peer;
  Tls_test_server server(test_pki().localhost, peer.session());
  Tls_test_server web(test_pki().localhost,
                      test_support::http_reply(backup_cfg_reply("target=localhost\nport=" + server.port() + "\n")));
  parameters_.website_port = web.port();
  Uploader uploader(user_files_, parameters_, settings_);
  steps(uploader).create_folders();
  std::map<std::string, std::string> queued;
  {
    auto book = new_book(u8"Café Nord");
    book.add_journal_comment(u8"Rettelse", Transaction_or_invoice_number());
    book.save(book.cget_journal());
    book.save_metadata_and_update_lineage();
    // What the main window does when it drops a changed book.
    uploader.add(book);
    auto const job = up("q") / u8string_to_string(book.get_metadata().get_current_uuid());
    queued = {{"META", read_file(job / "m")}, {"LINEAGE", read_file(job / "l")}, {"FILE", read_file(job / "f")}};
    EXPECT_EQ(queued["LINEAGE"], read_file(book.cget_owner().get_lineage_path()));
  }
  {
    // Opened again before the upload is stamped: the stamp waits in "dd".
    Book const reopened(user_files_, settings_, temporary_settings_, std::u8string(u8"Café Nord"));
    uploader.start();
    ASSERT_TRUE(eventually([&] { return !fs::is_empty(up("dd")); })) << server.errors();
  }
  // The worker takes the book's lock as well; the test waits its turn.
  auto const with_book = [&](std::function<bool(Book const&)> const& work) {
    return eventually([&] {
      try {
        return work(Book(user_files_, settings_, temporary_settings_, std::u8string(u8"Café Nord")));
      } catch (Sentinel::lock_failed const&) {
        return false;
      }
    });
  };
  ASSERT_TRUE(with_book([](Book const& book) { return !book.get_metadata().get_upload_uuid().empty(); }));
  // The same state queued again is not sent again.
  ASSERT_TRUE(with_book([&](Book const& book) {
    uploader.add(book);
    return true;
  }));
  ASSERT_TRUE(eventually([&] { return fs::is_empty(up("q")); }));
  uploader.conclude();
  ASSERT_TRUE(eventually([&] { return uploader.has_concluded(); }));

  EXPECT_EQ(server.accepted(), 1);
  EXPECT_EQ(peer.files(), queued);
  auto const book = metadata_of(u8"Café Nord");
  EXPECT_EQ(book.get_upload_uuid(), book.get_current_uuid());
  std::istringstream sent(queued["META"]);
  EXPECT_EQ(book.get_upload_filename(), Metadata(sent).get_upload_filename());
  EXPECT_EQ(book.get_upload_version(), u8"2");
  EXPECT_FALSE(book.get_upload_timestamp().empty());
  for (auto const* folder : {"t", "q", "d", "dd"}) EXPECT_TRUE(fs::is_empty(up(folder))) << folder;
  EXPECT_EQ(web.server_names(), std::vector<std::string>{"localhost"});
  EXPECT_EQ(server.server_names(), std::vector<std::string>{"localhost"});
  EXPECT_TRUE(messages(uploader).empty());

  // Neither the shared text nor a proof reaches the log.
  auto const hello = peer.lines().at(0);
  auto const nonce = hello.substr(7, 36);
  auto const logged = log.text();
  for (auto const& secret : {shared_text, md5(shared_text + test_pki().localhost.serial), md5(nonce + shared_text)})
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
  EXPECT_NE(logged.find("upload completed"), std::string::npos);
}

TEST_F(Uploader_test, ConfigurationFileDrivesAnUploadOverTheLineProtocolWithoutLookup)
{
  Protocol_peer peer;
  Tls_test_server server(test_pki().localhost, peer.session());
  Tls_test_server web(test_pki().localhost, do_nothing());
  write_file(home_ / "uploader.cfg", "website_ip_target=127.0.0.1\nwebsite_port=" + web.port() +
                                         "\ntarget_override=127.0.0.1\nport_override=" + server.port() +
                                         "\nca_file=" + test_pki().ca.certificate().string() +
                                         "\nshared_text=" + shared_text + "\n");
  Uploader::Parameters parameters;
  parameters.read(home_ / "uploader.cfg");
  short_waits(parameters);
  Uploader uploader(user_files_, parameters, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  std::map<std::string, std::string> const queued = {
      {"META", read_file(job / "m")}, {"LINEAGE", read_file(job / "l")}, {"FILE", read_file(job / "f")}};
  auto const file_name = u8string_to_string(Metadata(job / "m").get_upload_filename());
  uploader.start();
  ASSERT_TRUE(eventually([&] { return fs::is_empty(up("q")) && fs::is_empty(up("d")); })) << server.errors();

  auto const lines = peer.lines();
  ASSERT_EQ(lines.size(), 5u);
  auto const nonce = lines[0].substr(7, 36);
  EXPECT_TRUE(std::regex_match(nonce, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(lines[0], "HELLO2\t" + nonce + "\t" + md5(shared_text + test_pki().localhost.serial) + "\t" +
                          file_name + "\n");
  EXPECT_EQ(lines[1], "META\t" + std::to_string(queued.at("META").size()) + "\n");
  EXPECT_EQ(lines[2], "LINEAGE\t" + std::to_string(queued.at("LINEAGE").size()) + "\n");
  EXPECT_EQ(lines[3], "FILE\t" + std::to_string(queued.at("FILE").size()) + "\n");
  EXPECT_EQ(lines[4], "BYE\n");
  EXPECT_EQ(peer.files(), queued);
  EXPECT_EQ(web.accepted(), 0);
  EXPECT_EQ(metadata_of(u8"Bog").get_upload_uuid(), metadata_of(u8"Bog").get_current_uuid());
}

TEST_F(Uploader_test, WrongServerProofStopsTheUploadsAndKeepsTheJob)
{
  std::function<std::string(std::string const&)> const replies[] = {
      [](std::string const&) { return std::string(32, '0') + "\n"; },
      [](std::string proof) {
        std::transform(proof.begin(), proof.end(), proof.begin(), [](char c) { return std::toupper(c); });
        return proof + "\n";
      },
  };
  make_book(u8"Bog");
  for (auto const& reply : replies) {
    Protocol_peer peer;
    peer.hello_reply = reply;
    Tls_test_server server(test_pki().localhost, peer.session());
    upload_to(server);
    Uploader uploader(user_files_, parameters_, settings_);
    steps(uploader).create_folders();
    uploader.add(user_files_.get_book(u8"Bog"));
    uploader.start();
    // No conclude: the refusal itself ends the worker.
    ASSERT_TRUE(eventually([&] { return uploader.has_concluded(); }));
    EXPECT_EQ(messages(uploader), std::vector<std::string>{refused});
    EXPECT_EQ(peer.lines().size(), 1u);
    auto const job = up("q") / uuid_of(u8"Bog");
    ASSERT_TRUE(fs::is_directory(job));
    EXPECT_TRUE(Metadata(job / "m").get_upload_timestamp().empty());
    messages_.clear();
  }
}

TEST_F(Uploader_test, RefusedFileKeepsTheJobQueuedAndIsReportedOnce)
{
  Log_capture log;
  Protocol_peer peer;
  peer.file_reply = "ERR\n";
  Tls_test_server server(test_pki().localhost, peer.session());
  upload_to(server);
  Uploader uploader(user_files_, parameters_, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  uploader.start();
  ASSERT_TRUE(eventually([&] { return server.accepted() >= 3; }));
  uploader.stop();
  EXPECT_EQ(messages(uploader), std::vector<std::string>{transfer_failed});
  EXPECT_TRUE(Metadata(job / "m").get_upload_timestamp().empty());
  EXPECT_NE(log.text().find("Uploader: job failed: unexpected server response; expected \"OK\", received \"ERR\""),
            std::string::npos);
}

TEST_F(Uploader_test, ServerWithoutACertificateForItsNameIsNotUploadedToAndReportedOnce)
{
  Tls_test_server server(test_pki().other_name, do_nothing());
  upload_to(server, "localhost");
  Uploader uploader(user_files_, parameters_, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  uploader.start();
  ASSERT_TRUE(eventually([&] { return server.accepted() >= 3; }));
  uploader.stop();
  EXPECT_EQ(messages(uploader), std::vector<std::string>{no_connection});
  EXPECT_TRUE(fs::is_directory(job));
  EXPECT_EQ(server.server_names(), std::vector<std::string>{});
}

TEST_F(Uploader_test, WithoutSharedTextNothingIsConnectedTo)
{
  parameters_.shared_text.clear();
  Tls_test_server web(test_pki().localhost, do_nothing());
  parameters_.website_port = web.port();
  Uploader uploader(user_files_, parameters_, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  uploader.start();
  ASSERT_TRUE(eventually([&] { return uploader.has_concluded(); }));
  EXPECT_EQ(messages(uploader), std::vector<std::string>{u8string_to_string(
                                    u8"Fjernsikkerhedskopiering er ikke sat op på denne maskine\n"
                                    u8"- kopierne af regnskaberne gemmes og sendes, når den er sat op")});
  EXPECT_EQ(web.accepted(), 0);
  EXPECT_TRUE(fs::is_directory(job));
}

TEST_F(Uploader_test, MissingServerAddressIsReportedOncePerPass)
{
  // Nothing listens on the port: every attempt fails at once.
  parameters_.website_port = Tls_test_server(test_pki().localhost, do_nothing()).port();
  Log_capture log;
  auto const attempts = [&] {
    auto const text = log.text();
    int count = 0;
    for (auto at = text.find("find_server_address: "); at != std::string::npos;
         at = text.find("find_server_address: ", at + 1))
      ++count;
    return count;
  };
  Uploader uploader(user_files_, parameters_, settings_);
  uploader.start();
  // Into the third round of five attempts.
  ASSERT_TRUE(eventually([&] { return attempts() >= 11; }));
  uploader.conclude();
  ASSERT_TRUE(eventually([&] { return uploader.has_concluded(); }, 3s));
  EXPECT_EQ(messages(uploader), std::vector<std::string>{no_address});
}

TEST_F(Uploader_test, StopAndConcludeEndTheWorkerPromptlyWhateverTheNetworkDoes)
{
  make_book(u8"Bog");
  auto const time_to_end = [&](Uploader& uploader, Tls_test_server const& server, bool stop) {
    uploader.start();
    EXPECT_TRUE(eventually([&] { return server.accepted() >= 1; }));
    std::this_thread::sleep_for(300ms);
    auto const start = std::chrono::steady_clock::now();
    if (stop) {
      // A lost display waits for it only so long: here not at all, then enough.
      EXPECT_FALSE(uploader.stop(start));
      EXPECT_TRUE(uploader.stop(start + 3s));
    } else {
      uploader.conclude();
      EXPECT_TRUE(eventually([&] { return uploader.has_concluded(); }, 10s));
    }
    return std::chrono::steady_clock::now() - start;
  };
  {
    SCOPED_TRACE("conclude while the web server is silent");
    Tls_test_server web(test_pki().localhost, [](Tls_test_connection& connection) { connection.stay_silent(); });
    parameters_.website_port = web.port();
    Uploader uploader(user_files_, parameters_, settings_);
    EXPECT_LT(time_to_end(uploader, web, false), 3s);
  }
  {
    SCOPED_TRACE("stop while the backup server is silent");
    Protocol_peer peer;
    peer.silent_after_hello = true;
    Tls_test_server server(test_pki().localhost, peer.session());
    upload_to(server);
    Uploader uploader(user_files_, parameters_, settings_);
    steps(uploader).create_folders();
    uploader.add(user_files_.get_book(u8"Bog"));
    EXPECT_LT(time_to_end(uploader, server, true), 3s);
    EXPECT_TRUE(fs::is_directory(up("q") / uuid_of(u8"Bog")));
  }
  {
    SCOPED_TRACE("stop while the handshake is not answered");
    Tls_test_server server(test_pki().localhost, do_nothing(), {.handshake = false});
    upload_to(server);
    Uploader uploader(user_files_, parameters_, settings_);
    EXPECT_LT(time_to_end(uploader, server, true), 3s);
  }
}

TEST_F(Uploader_test, FifthFailedPassEndsTheWorker)
{
  Tls_test_server server(test_pki().localhost, do_nothing());
  upload_to(server);
  Uploader uploader(user_files_, parameters_, settings_);
  Log_capture log;
  uploader.start();
  // The first pass is past the clean-ups and waiting for a job.
  ASSERT_TRUE(eventually([&] { return log.text().find("worker thread awake") != std::string::npos; }));
  fs::remove(up("w"));
  ASSERT_TRUE(eventually([&] { return uploader.has_concluded(); }));
  auto const& all = messages(uploader);
  ASSERT_EQ(all.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(all[i].starts_with("Problem ved fjernkopiering:\n")) << all[i];
  EXPECT_EQ(all[5], "Fjernsikkerhedskopiering mislykkedes\n- forsøger igen næste gang, Ravnbok startes");
}

TEST_F(Uploader_test, UnusableJobsAreMovedAsideAndTheOthersSent)
{
  Protocol_peer peer;
  Tls_test_server server(test_pki().localhost, peer.session());
  upload_to(server);
  Uploader uploader(user_files_, parameters_, settings_);
  auto const good = queued_book(uploader, u8"Bog");
  auto const unreadable = up("q") / "00000000-0000-4000-8000-00000000000a";
  fs::create_directory(unreadable);
  write_file(unreadable / "m", "ikke stamdata\n");
  write_file(unreadable / "l", "");
  auto const incomplete = up("q") / "00000000-0000-4000-8000-00000000000b";
  fs::copy(good, incomplete);
  fs::remove(incomplete / "f");
  fs::create_directory(up("w") / "uden_m");
  write_file(up("w") / "uden_m" / "l", "");
  auto const sent = read_file(good / "m");
  uploader.start();
  ASSERT_TRUE(eventually([&] { return fs::is_empty(up("q")) && fs::is_empty(up("w")) && fs::is_empty(up("d")); }))
      << server.errors();
  EXPECT_EQ(entries("x"), (std::vector<std::string>{unreadable.filename().string(), incomplete.filename().string(),
                                                    "uden_m"}));
  EXPECT_EQ(peer.files().at("META"), sent);
  EXPECT_EQ(server.accepted(), 1);
}

}  // namespace quorix
