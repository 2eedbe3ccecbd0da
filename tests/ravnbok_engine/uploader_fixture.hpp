// What the uploader's tests share: the backup server's side of the line
// protocol, a capture of the log, the messages the uploader shows, and a
// fixture with a home of its own, books made in it and short waits.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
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
#include "ravnbok_engine/uploader.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tls_test_server.hpp"
#include "tests/support/uploader_test_seam.hpp"

namespace quorix::uploader_fixture {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::run_command;
using test_support::Temp_dir;
using test_support::test_pki;
using test_support::Tls_test_connection;
using test_support::Tls_test_server;
using test_support::write_file;

inline std::string const shared_text = "uploader-test-secret22";
// sizeof counts the terminating null too, so 23 means 22 characters. The literal is spelled twice
// and has to be changed in both lines.
static_assert(sizeof("uploader-test-secret22") == 23);

// Tests compare these texts with whole messages, line breaks included, so new wording in the
// uploader must be repeated here.
inline std::string const refused = u8string_to_string(
    u8"Fjernsikkerhedskopiering blev afvist af serveren,\nhvilket tyder på et midlertidigt serverproblem\n"
    u8"- Ravnbok prøver igen næste gang, Ravnbok startes");
inline std::string const no_address = u8string_to_string(
    u8"Det var ikke muligt at finde adressen på serveren til fjernsikkerhedskopiering\n"
    u8"Hvis du ikke er på nettet, er det nok årsagen - Ravnbok prøver igen ved en senere lejlighed\n");
inline std::string const no_connection = u8string_to_string(
    u8"Det var ikke muligt at oprette forbindelse til serveren til fjernsikkerhedskopiering\n"
    u8"Ravnbok prøver igen ved en senere lejlighed\n");
inline std::string const transfer_failed =
    "Fjernsikkerhedskopiering mislykkedes - formentlig et serverproblem\nRavnbok prøver igen senere.";

inline std::string md5(std::string const& text) { return MD5Sum(text).finalize(); }

inline Uploader::Test_seam steps(Uploader& uploader) { return Uploader::Test_seam(uploader); }

inline bool eventually(std::function<bool()> const& condition, std::chrono::seconds limit = 20s)
{
  // The condition is tested before the clock, so it runs at least once, and once more after the
  // last sleep even if the limit passed meanwhile. The limit is checked between calls: a condition
  // that blocks is not interrupted.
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
  // The lines are static because sink is a plain function with no object behind it. Two captures
  // alive at once would share one list, and making the second would empty it for both. Clearing
  // comes before sink is registered, so no line of the new capture is lost.
  Log_capture()
  {
    lines().clear();
    logging::logging_control::control.add_log_function(sink);
    logging::set_log_level(logging::severity_level::debug);
  }
  // The level is set to info, whatever it was before the capture began.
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
  // While this is "OK\n", a FILE line gets the same go-ahead as the other words. With a different
  // text, such as "ERR\n", that text is sent in place of the go-ahead and the session ends without
  // reading the file.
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

  // The session keeps a pointer to this peer, so the peer must outlive the server that runs it:
  // declare the peer first.
  Tls_test_server::Session session()
  {
    return [this](Tls_test_connection& connection) {
      auto const hello = connection.read_line();
      note(hello);
      auto const first = hello.find('\t');
      // "HELLO2\t" puts the first tab at index 6, so the nonce is the 36 characters from index 7.
      // On an empty line find gives npos, first + 1 wraps to 0 and the nonce is empty, so substr
      // does not throw.
      auto const nonce = hello.substr(first + 1, 36);
      if (silent_after_hello) connection.stay_silent();
      // The server proves itself with the MD5 of the nonce followed by the shared text. The proof
      // inside the greeting is not checked here; a test that cares compares lines().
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
        // For "META\t123\n" the tab is at 4, the word is "META" and stoul reads 123, stopping at
        // the line end. Exactly that many bytes follow the go-ahead.
        auto const bytes = connection.read_bytes(std::stoul(line.substr(tab + 1)));
        {
          std::lock_guard lock(mutex_);
          files_[word] = bytes;
        }
        // The receipt goes out after the bytes are stored, so once the uploader has read it,
        // files() already holds them. A later job overwrites the entry of the same word.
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

inline Tls_test_server::Session do_nothing()
{
  return [](Tls_test_connection&) {};
}

inline std::string backup_cfg_reply(std::string const& body)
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

  // Sets both overrides, since one alone is fatal to the constructor. Only the port is read from
  // the server, so a temporary will do when nobody needs to answer. The host is the name the
  // certificate has to match.
  void upload_to(Tls_test_server const& server, std::string const& host = "127.0.0.1")
  {
    parameters_.target_override = host;
    parameters_.port_override = server.port();
  }

  // A committed book: master data, lineage and one data file.
  void make_book(std::u8string const& name)
  {
    // The owner holds the book's lock until this method returns; after that the book can be opened
    // again. Master data and lineage go through the protected writers, which put a .checksum
    // beside each, while kontoplan.csv is written plainly and has none.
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
    // The metadata must be saved first: the copy it returns carries the uuid of the new state,
    // which the lineage then records with the same time.
    auto const now = Simple_date_time::now();
    auto const metadata = save_fingerprint_protected_metadata(owner.get_metadata(), owner.get_metadata_path(), now);
    update_fingerprint_protected_lineage(owner.get_lineage(metadata), now, metadata.get_current_uuid(),
                                         owner.get_lineage_path());
  }

  // A new book with a job queued for it; the job's folder.
  fs::path queued_book(Uploader& uploader, std::u8string const& name)
  {
    make_book(name);
    return queue(uploader, name);
  }

  // A book made before, queued; its job's folder.
  fs::path queue(Uploader& uploader, std::u8string const& name)
  {
    // The folders must exist before add. The book is open just for that statement, and uuid_of
    // opens it again, so the caller must not hold it.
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
    // The uploader is drained once, in the loop's first part; messages pushed meanwhile wait for
    // the next call. The list also grows across uploaders, so a test that uses several in turn
    // clears messages_ between them.
    for (auto pulled = uploader.pull_error_messages(); !pulled.empty(); pulled.pop())
      messages_.push_back(u8string_to_string(pulled.front()));
    return messages_;
  }

  // Declared first and so destroyed last: user_files_ is built on its path.
  Temp_dir home_;
  Ravnbok_user_files user_files_{home_.path(), u8"Ravnbok version 1.0", u8"Ravnbok 1.0"};
  General_settings settings_;
  Temporary_settings temporary_settings_;
  Uploader::Parameters parameters_;
  std::vector<std::string> messages_;
};

}  // namespace quorix::uploader_fixture
