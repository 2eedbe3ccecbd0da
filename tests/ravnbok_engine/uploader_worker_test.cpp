// The uploader's worker and the line protocol it speaks: uploads, refusals,
// failures reported once, and how the worker ends.
#include "ravnbok_engine/uploader.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "tests/ravnbok_engine/uploader_fixture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tls_test_server.hpp"

namespace quorix {

using namespace uploader_fixture;

// Follows one job the whole way: lookup, transfer, a stamp delayed by an open book, and the same
// state queued a second time. The order of the scopes matters, as each open Book keeps the worker
// from stamping.
TEST_F(Uploader_test, ChangedAndDroppedBookIsUploadedAndStampedIntoTheBook)
{
  Log_capture log;
  Protocol_peer peer;
  Tls_test_server server(test_pki().localhost, peer.session());
  // The reply carries the backup server's port, so that server must be started first. The target
  // is localhost and not an IP address, which lets the name sent in the handshake be checked
  // below.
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
    // Read before the worker starts, since it later moves and removes the job. The keys are the
    // protocol's words, so the map can be compared with what the peer received.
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
    // A lock held by the worker counts as "not yet" and is tried again; any other exception leaves
    // the lambda. The Book lives for one try, so the worker gets its turn between tries.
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

  // Checked after the worker has ended, when a second transfer would have been counted.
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
  // "HELLO2\t" is 7 characters long, so the nonce begins at index 7.
  auto const nonce = hello.substr(7, 36);
  auto const logged = log.text();
  // The shared text itself, the uploader's proof over the certificate's serial number, and the
  // server's proof over the nonce.
  for (auto const& secret : {shared_text, md5(shared_text + test_pki().localhost.serial), md5(nonce + shared_text)})
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
  // Shows that the capture did record the upload; with an empty log the checks above would pass
  // for nothing.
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
  // Parameters read from a file have the normal waits, not the fixture's, so they are shortened
  // here.
  short_waits(parameters);
  Uploader uploader(user_files_, parameters, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  std::map<std::string, std::string> const queued = {
      {"META", read_file(job / "m")}, {"LINEAGE", read_file(job / "l")}, {"FILE", read_file(job / "f")}};
  auto const file_name = u8string_to_string(Metadata(job / "m").get_upload_filename());
  uploader.start();
  ASSERT_TRUE(eventually([&] { return fs::is_empty(up("q")) && fs::is_empty(up("d")); })) << server.errors();

  auto const lines = peer.lines();
  // A greeting, one line for each of the three files, and BYE. The bytes between them are not
  // recorded as lines.
  ASSERT_EQ(lines.size(), 5u);
  auto const nonce = lines[0].substr(7, 36);
  EXPECT_TRUE(std::regex_match(nonce, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  // The greeting has four fields parted by tabs: the word, the nonce, the MD5 of the shared text
  // followed by the certificate's serial number, and the upload file name. The serial ties the
  // proof to the server actually connected to.
  EXPECT_EQ(lines[0], "HELLO2\t" + nonce + "\t" + md5(shared_text + test_pki().localhost.serial) + "\t" +
                          file_name + "\n");
  // The numbers are sizes in bytes of the files as they lay in the queue; the peer reads exactly
  // that many.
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
  // The first reply is a well-formed but wrong proof. The second is the right one in upper case:
  // the comparison is exact, so it is refused as well.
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
    // In the second round the job from the first is still queued, so add leaves it as it is and
    // the folder is the same.
    auto const job = queue(uploader, u8"Bog");
    uploader.start();
    // No conclude: the refusal itself ends the worker.
    ASSERT_TRUE(eventually([&] { return uploader.has_concluded(); }));
    EXPECT_EQ(messages(uploader), std::vector<std::string>{refused});
    // Just the greeting was received, so no part of the book was sent before the server had proved
    // itself.
    EXPECT_EQ(peer.lines().size(), 1u);
    ASSERT_TRUE(fs::is_directory(job));
    EXPECT_TRUE(Metadata(job / "m").get_upload_timestamp().empty());
    // messages_ outlives the uploader of this round; without clearing it the next round would find
    // two messages.
    messages_.clear();
  }
}

TEST_F(Uploader_test, RefusedFileKeepsTheJobQueuedAndIsReportedOnce)
{
  Log_capture log;
  Protocol_peer peer;
  // META and LINEAGE are accepted first; the refusal comes at the FILE line, in the middle of a
  // job.
  peer.file_reply = "ERR\n";
  Tls_test_server server(test_pki().localhost, peer.session());
  upload_to(server);
  Uploader uploader(user_files_, parameters_, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  uploader.start();
  // A third connection means that two attempts have already failed, so a single message shows that
  // the repeats are not reported again.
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
  // The upload goes to localhost while the server's certificate is for another name, so the
  // connection is given up before a greeting is sent. The user gets the same message as for a
  // server that cannot be reached.
  upload_to(server, "localhost");
  Uploader uploader(user_files_, parameters_, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  uploader.start();
  ASSERT_TRUE(eventually([&] { return server.accepted() >= 3; }));
  uploader.stop();
  EXPECT_EQ(messages(uploader), std::vector<std::string>{no_connection});
  EXPECT_TRUE(fs::is_directory(job));
  // The connections were accepted but no handshake was completed, and so no name was recorded.
  EXPECT_EQ(server.server_names(), std::vector<std::string>{});
}

TEST_F(Uploader_test, WithoutSharedTextNothingIsConnectedTo)
{
  parameters_.shared_text.clear();
  Tls_test_server web(test_pki().localhost, do_nothing());
  // Without overrides a lookup would come to this server, so zero connections shows that the
  // worker ended before even asking for an address.
  parameters_.website_port = web.port();
  Uploader uploader(user_files_, parameters_, settings_);
  auto const job = queued_book(uploader, u8"Bog");
  uploader.start();
  // The worker ends by itself, with no call to conclude; the job stays queued for a later start.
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
  // Counts the failed attempts by their log lines. text() is a new copy at each call, so the
  // search works on a snapshot while the worker goes on logging.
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
    // A connection is accepted before the worker is waiting for an answer. The pause lets it get
    // into that wait, which is what has to be interrupted.
    std::this_thread::sleep_for(300ms);
    auto const start = std::chrono::steady_clock::now();
    if (stop) {
      uploader.stop();
    } else {
      uploader.conclude();
      // stop returns when the worker has ended, while conclude only asks it to, so the end is
      // polled for. The limit of 10 s lies above the 3 s allowed below, so a slow end is measured
      // and reported as such.
      EXPECT_TRUE(eventually([&] { return uploader.has_concluded(); }, 10s));
    }
    return std::chrono::steady_clock::now() - start;
  };
  {
    SCOPED_TRACE("conclude while the web server is silent");
    Tls_test_server web(test_pki().localhost, [](Tls_test_connection& connection) { connection.stay_silent(); });
    parameters_.website_port = web.port();
    // No job is queued here: the lookup comes first and is what hangs.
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
    auto const job = queue(uploader, u8"Bog");
    EXPECT_LT(time_to_end(uploader, server, true), 3s);
    EXPECT_TRUE(fs::is_directory(job));
  }
  {
    SCOPED_TRACE("stop while the handshake is not answered");
    // The connection is accepted but the TLS handshake gets no answer, so the worker is held
    // before any line of the protocol.
    Tls_test_server server(test_pki().localhost, do_nothing(), {.handshake = false});
    upload_to(server);
    // Nothing is queued here, because the job of the case above is still in "q" and gives the
    // worker a reason to connect.
    Uploader uploader(user_files_, parameters_, settings_);
    EXPECT_LT(time_to_end(uploader, server, true), 3s);
  }
}

// A lost display waits for the worker only so long: a stop that gave up
// leaves it running and the authority held, and a later one ends it.
TEST_F(Uploader_test, AStopWithABoundLeavesTheWorkerStartedUntilItHasEnded)
{
  make_book(u8"Bog");
  // Declared outside the loop because the session in the table points to it; it has to outlive
  // both servers.
  Protocol_peer peer;
  peer.silent_after_hello = true;
  struct Case {
    char const* network;
    Tls_test_server::Session session;
    test_support::Tls_test_server_options options;
  };
  Case const cases[] = {
      {"the backup server is silent", peer.session(), {}},
      {"the handshake is not answered", do_nothing(), {.handshake = false}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.network);
    Tls_test_server server(test_pki().localhost, c.session, c.options);
    upload_to(server);
    Uploader uploader(user_files_, parameters_, settings_);
    queue(uploader, u8"Bog");
    uploader.start();
    EXPECT_TRUE(eventually([&] { return server.accepted() >= 1; }));
    std::this_thread::sleep_for(300ms);
    auto const start = std::chrono::steady_clock::now();
    // The bound is a point in time, and start has already passed, so stop gives up at once. It
    // returns false and the uploader still counts as started.
    EXPECT_FALSE(uploader.stop(start));
    EXPECT_TRUE(uploader.is_started());
    // The second stop waits for the worker that the first one asked to end, and returns true
    // because it has ended within the bound.
    EXPECT_TRUE(uploader.stop(start + 3s));
    EXPECT_FALSE(uploader.is_started());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
}

TEST_F(Uploader_test, FifthFailedPassEndsTheWorker)
{
  Tls_test_server server(test_pki().localhost, do_nothing());
  upload_to(server);
  Uploader uploader(user_files_, parameters_, settings_);
  // Made before the start, so that the line waited for below cannot be missed.
  Log_capture log;
  uploader.start();
  // The first pass is past the clean-ups and waiting for a job.
  ASSERT_TRUE(eventually([&] { return log.text().find("worker thread awake") != std::string::npos; }));
  // Without this folder each pass fails. remove takes away a folder only when it is empty, which
  // "w" is, as no job was queued.
  fs::remove(up("w"));
  ASSERT_TRUE(eventually([&] { return uploader.has_concluded(); }));
  auto const& all = messages(uploader);
  // Five failed passes give one message each, and the fifth adds the final one: 5 + 1 = 6.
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
  // The name is a well-formed uuid, so the job is set aside for its contents and not for its name.
  auto const unreadable = up("q") / "00000000-0000-4000-8000-00000000000a";
  fs::create_directory(unreadable);
  write_file(unreadable / "m", "ikke stamdata\n");
  // Without a file "l" the clean-up at start would take the folder for a job of the older format
  // and delete it, and it would not reach "x". The folder in "w" has one for the same reason.
  write_file(unreadable / "l", "");
  auto const incomplete = up("q") / "00000000-0000-4000-8000-00000000000b";
  // A copy of the good job with its "f" removed: the metadata can be read, but there is no backup
  // to send.
  fs::copy(good, incomplete);
  fs::remove(incomplete / "f");
  fs::create_directory(up("w") / "uden_m");
  write_file(up("w") / "uden_m" / "l", "");
  auto const sent = read_file(good / "m");
  uploader.start();
  // A job passes through several folders on its way, so "q" being empty is not enough; the wait
  // also covers "w" and "d".
  ASSERT_TRUE(eventually([&] { return fs::is_empty(up("q")) && fs::is_empty(up("w")) && fs::is_empty(up("d")); }))
      << server.errors();
  EXPECT_EQ(entries("x"), (std::vector<std::string>{unreadable.filename().string(), incomplete.filename().string(),
                                                    "uden_m"}));
  EXPECT_EQ(peer.files().at("META"), sent);
  // One connection in all: the unusable jobs caused none of their own, and they did not keep the
  // good one from being sent.
  EXPECT_EQ(server.accepted(), 1);
}

}  // namespace quorix
