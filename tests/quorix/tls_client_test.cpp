/*
 * Exercises the TLS client against a scripted local peer: reading, sending, trust, timeouts,
 * cancelling and lost connections. Each server takes a callback that plays the peer's side, while
 * the test drives the client and afterwards inspects what the server recorded. Constructing a
 * client already dials and completes the handshake, so connection and trust failures surface from
 * the constructor. The last test swaps the scripted peer for openssl s_server to check the
 * protocol version against an independent implementation.
 */
#include "quorix/tls_client.hpp"

#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"
#include "tests/support/tls_test_server.hpp"

using namespace std::chrono_literals;
using quorix::TLS_client;
using quorix::TLS_options;
using test_support::test_pki;
using test_support::Tls_test_connection;
using test_support::Tls_test_server;

namespace {

using clock_type = std::chrono::steady_clock;

// The timeout is a parameter because the tests of silence need a short one and the cancel test
// needs one long enough not to fire.
TLS_options trusting_test_ca(std::chrono::milliseconds timeout = 2s)
{
  return {test_pki().ca.certificate(), "", timeout};
}

// Returning a pointer lets a test end the session at a chosen point with reset(). Dialling and
// handshake happen in here, so their exceptions leave this function.
std::unique_ptr<TLS_client> connect(Tls_test_server const& server, TLS_options const& options = trusting_test_ca(),
                                     std::function<void()> cancel = {}, std::string const& target = "localhost")
{
  return std::make_unique<TLS_client>(target, server.port(), std::move(cancel), 0, options);
}

// The text of what the statement throws, or "" when it returns.
template <typename Statement>
std::string error_of(Statement&& statement)
{
  try {
    statement();
  } catch (std::exception const& e) {
    return e.what();
  }
  return {};
}

double seconds_since(clock_type::time_point start)
{
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

}  // namespace

TEST(TLS_client, reads_lines_and_bytes_as_they_arrive)
{
  // Longer than the 256 characters readline returns, so the cut can be seen.
  std::u8string const long_line(300, u8'x');
  Tls_test_server server(test_pki().localhost, [&](Tls_test_connection& peer) {
    peer.read_line();
    // All in one write: a further read by the client would wait for BYE.
    peer.write("OK\r\nOK\n\r\nfirst\nsecond\n0123456789" + std::string(long_line.begin(), long_line.end()) +
               "\nERR\n");
    peer.read_line();
  });
  auto client = connect(server);

  client->send_command("HELLO\tworld");
  // This takes the first OK line and the next readline takes the second, which shows that CRLF and
  // bare LF both end a line and that neither is left in the text.
  client->verify_ok_response();
  EXPECT_EQ(client->readline(), u8"OK");
  EXPECT_EQ(client->readline(), u8"");
  EXPECT_EQ(client->readline(), u8"first");
  EXPECT_EQ(client->readline(), u8"second");
  std::ostringstream bytes;
  {
    using quorix::operator<<;
    bytes << client->read(4);
  }
  // A count of zero adds nothing and must not consume input; the next call then takes the
  // remaining six digits.
  client->read_bytes(0, bytes);
  client->read_bytes(6, bytes);
  EXPECT_EQ(bytes.str(), "0123456789");
  // The other 44 characters are discarded with the line, as the next line read is ERR and not the
  // rest of the x's.
  EXPECT_EQ(client->readline(), long_line.substr(0, 256));
  EXPECT_THROW_MSG(client->verify_ok_response(), std::runtime_error,
                   "unexpected server response; expected \"OK\", received \"ERR\"");
  client->send_command("BYE");

  EXPECT_EQ(client->get_server_certificate_serial_number(), test_pki().localhost.serial);
  EXPECT_EQ(client->target_info(), u8" localhost, port " + quorix::string_to_u8string(server.port()) + u8" ");
  // Shutting down twice must be harmless. A read afterwards reports a failed session.
  client->shutdown();
  client->shutdown();
  EXPECT_THROW_MSG(client->readline(), std::runtime_error, "session read failure");
  client.reset();
  // send_command adds the newline itself, since the commands above are passed without one.
  EXPECT_EQ(server.received(), "HELLO\tworld\nBYE\n");
  EXPECT_EQ(server.errors(), "");
}

TEST(TLS_client, sends_texts_streams_and_files_whole)
{
  test_support::Temp_dir folder;
  std::string large(600000, '\0');
  // The pattern repeats every 251 bytes, a prime, so a lost, doubled or swapped block of a
  // power-of-two size would change the content. At 600000 bytes the text also needs many TLS
  // records, which hold at most 16 KiB each.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  test_support::write_file(folder / "file", std::string("file\0bytes", 10));
  std::string const expected = "text" + std::string("da\0ta", 5) + large + test_support::read_file(folder / "file");

  Tls_test_server server(test_pki().localhost, [&](Tls_test_connection& peer) {
    // The peer answers only after the full count has arrived, so a short send ends in a timeout at
    // verify_ok_response instead of passing.
    peer.read_bytes(expected.size());
    peer.write("OK\n");
  });
  auto client = connect(server);
  client->send(std::string("text"));
  // The explicit length carries the bytes past the embedded NUL.
  client->send("da\0ta", 5);
  std::istringstream stream(large);
  client->send(stream);
  client->send(folder / "file");
  client->verify_ok_response();
  EXPECT_EQ(server.received(), expected);

  auto const missing = folder / "missing";
  EXPECT_THROW_MSG(client->send(missing), std::runtime_error, "Kunne ikke åbne filen \"" + missing.string() + "\"");
}

TEST(TLS_client, trusts_the_name_or_address_it_dials_and_sends_the_name)
{
  auto const& pki = test_pki();
  Tls_test_server trusted(pki.localhost, [](Tls_test_connection&) {});
  // The returned client is a temporary and is closed at the end of the statement, so the two
  // sessions follow one another.
  connect(trusted, trusting_test_ca(), {}, "localhost");
  connect(trusted, trusting_test_ca(), {}, "127.0.0.1");

  // A fixed address may be dialled for a named site; the certificate must
  // then carry the site's name.
  Tls_test_server named(pki.other_name, [](Tls_test_connection&) {});
  auto options = trusting_test_ca();
  // This name replaces the dialled address both in the certificate check and in the name sent to
  // the server.
  options.server_name = "other.invalid";
  connect(named, options, {}, "127.0.0.1");

  // The second entry is empty because a bare IP address is not sent as a server name.
  EXPECT_EQ(trusted.server_names(), (std::vector<std::string>{"localhost", ""}));
  EXPECT_EQ(named.server_names(), (std::vector<std::string>{"other.invalid"}));
}

TEST(TLS_client, refuses_a_peer_it_cannot_trust)
{
  auto const& pki = test_pki();
  struct Case {
    char const* what;
    test_support::Tls_identity const& identity;
    bool tls12_only;
    bool with_ca_file;
  };
  // Each row spoils one thing and leaves the rest valid, so a refusal can be traced to that one
  // cause. In the last row the certificate is good and only the CA file is left out of the
  // options.
  Case const cases[] = {
      {"certificate from another CA", pki.other_issuer, false, true},
      {"certificate for another name", pki.other_name, false, true},
      {"TLS 1.2 only", pki.localhost, true, true},
      {"CA known to nobody but the tests", pki.localhost, false, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Tls_test_server server(c.identity, [](Tls_test_connection&) {}, {.tls12_only = c.tls12_only});
    auto const options = c.with_ca_file ? trusting_test_ca() : TLS_options{};
    auto const error = error_of([&] { connect(server, options); });
    // Only the prefix is compared, leaving the detail after it free to differ between the causes.
    EXPECT_TRUE(error.starts_with("handshake failed: ")) << error;
  }
}

TEST(TLS_client, reports_an_unusable_ca_file_and_a_closed_port)
{
  test_support::Temp_dir folder;
  test_support::write_file(folder / "ca.pem", "not a certificate");
  TLS_options options;
  options.ca_file = folder / "ca.pem";
  // The error must be about the CA file and not about port 1, so an unusable file has to be
  // reported ahead of any connection failure.
  auto const error = error_of([&] { TLS_client("localhost", "1", {}, 0, options); });
  EXPECT_TRUE(error.starts_with("Kunne ikke indlæse CA-filen \"" + (folder / "ca.pem").string() + "\": ")) << error;

  std::string port;
  {
    // The server only lends its port number: it is destroyed at the end of the block, and the
    // number is then dialled with nobody listening.
    Tls_test_server gone(test_pki().localhost, [](Tls_test_connection&) {});
    port = gone.port();
  }
  EXPECT_THROW(TLS_client("127.0.0.1", port, {}, 0, trusting_test_ca()), boost::system::system_error);
}

TEST(TLS_client, silent_peer_times_out_and_the_client_stays_timed_out)
{
  enum Phase { handshake, read, close };
  // The peer falls silent at three stages: before the handshake, when a line is awaited, and when
  // the client closes. In the first the server accepts the connection but does not answer the
  // handshake, so the constructor itself must time out.
  for (Phase const phase : {handshake, read, close}) {
    SCOPED_TRACE(phase);
    Tls_test_server server(
        test_pki().localhost, [](Tls_test_connection& peer) { peer.stay_silent(); }, {.handshake = phase != handshake});
    auto const options = trusting_test_ca(300ms);
    if (phase == handshake) {
      auto const start = clock_type::now();
      EXPECT_THROW_MSG(connect(server, options), std::runtime_error, "timeout");
      EXPECT_GE(seconds_since(start), 0.3);
      // The constructor threw, so there is no client to read from or close.
      continue;
    }
    auto client = connect(server, options);
    auto const start = clock_type::now();
    if (phase == read) {
      EXPECT_THROW_MSG(client->readline(), std::runtime_error, "timeout");
      EXPECT_GE(seconds_since(start), 0.3);
      // A timeout is final: later reads and even a write fail with the same message, so a caller
      // cannot carry on with a session that is out of step.
      EXPECT_THROW_MSG(client->readline(), std::runtime_error, "timeout");
      std::ostringstream out;
      EXPECT_THROW_MSG(client->read_bytes(1, out), std::runtime_error, "timeout");
      EXPECT_THROW_MSG(client->send_command("BYE"), std::runtime_error, "timeout");
    }
    // The peer never answers the closing alert: closing takes one timeout at most.
    client.reset();
    EXPECT_LT(seconds_since(start), 3.0);
  }
}

TEST(TLS_client, times_out_after_ten_seconds_by_default)
{
  Tls_test_server server(test_pki().localhost, [](Tls_test_connection& peer) { peer.stay_silent(); });
  // The timeout is left at its default here, which makes this test really wait about ten seconds.
  TLS_options options;
  options.ca_file = test_pki().ca.certificate();
  auto client = connect(server, options);
  auto const start = clock_type::now();
  EXPECT_THROW_MSG(client->readline(), std::runtime_error, "timeout");
  EXPECT_NEAR(seconds_since(start), 10.0, 1.0);
}

TEST(TLS_client, cancel_ends_a_wait_at_once)
{
  for (bool const handshake : {false, true}) {
    SCOPED_TRACE(handshake ? "waiting for a line" : "waiting for the handshake");
    Tls_test_server server(
        test_pki().localhost, [](Tls_test_connection& peer) { peer.stay_silent(); }, {.handshake = handshake});
    // Both values are written by the stopper thread while the main thread may be using them, hence
    // the atomics.
    std::atomic<bool> stop = false;
    std::atomic<clock_type::time_point> stopped_at;
    // The callback cancels by throwing, and its own message must reach the caller unchanged.
    auto cancel = [&stop] {
      if (stop) throw std::runtime_error("job stopped");
    };
    // With ten seconds allowed, an end within one second can only come from the cancel callback
    // and not from the timeout.
    auto const options = trusting_test_ca(10s);
    std::unique_ptr<TLS_client> client;
    if (handshake) client = connect(server, options, cancel);
    std::thread stopper([&] {
      // Polls for up to 1000 x 5 ms = 5 s until the server has accepted, then allows 100 ms more
      // so that the client is waiting when the flag is set.
      for (int i = 0; i < 1000 && server.accepted() == 0; ++i) std::this_thread::sleep_for(5ms);
      std::this_thread::sleep_for(100ms);
      // The time is stored before the flag, so the measured span includes the whole delay from the
      // stop request.
      stopped_at = clock_type::now();
      stop = true;
    });
    EXPECT_THROW_MSG(handshake ? (void)client->readline() : (void)connect(server, options, cancel),
                     std::runtime_error, "job stopped");
    client.reset();
    // The join must come before stopped_at is read, and a thread still joinable at the end of the
    // scope would terminate the program.
    stopper.join();
    EXPECT_LT(seconds_since(stopped_at), 1.0);
  }
}

TEST(TLS_client, peer_that_closes_fails_the_read_and_later_writes_are_dropped)
{
  // The peer ends the session either with a closing alert or by just dropping the connection; the
  // client must behave alike in both.
  for (bool const with_alert : {true, false}) {
    SCOPED_TRACE(with_alert ? "closed" : "dropped");
    Tls_test_server server(test_pki().localhost, [&](Tls_test_connection& peer) {
      peer.read_line();
      if (with_alert)
        peer.close();
      else
        peer.drop();
    });
    auto client = connect(server);
    client->send_command("HELLO");
    EXPECT_THROW_MSG(client->readline(), std::runtime_error, "session read failure");
    std::ostringstream out;
    // Unlike readline, read_bytes returns quietly with nothing once the session has failed, so the
    // caller has to check how much it got.
    client->read_bytes(5, out);
    EXPECT_EQ(out.str(), "");
    // This write does not throw, and META is missing from what the server received. The failure
    // shows only when an answer is read.
    client->send_command("META\t5");
    EXPECT_THROW_MSG(client->verify_ok_response(), std::runtime_error, "session read failure");
    client.reset();
    EXPECT_EQ(server.received(), "HELLO\n");
  }
}

TEST(TLS_client, line_over_64_KiB_ends_the_session)
{
  // The limit counts the text without its line ending: 65536 characters pass and are cut to 256,
  // while one more fails the read. The failure lasts, since the second readline does not reach the
  // OK that follows.
  for (std::size_t const length : {65536u, 65537u}) {
    SCOPED_TRACE(length);
    Tls_test_server server(test_pki().localhost, [&](Tls_test_connection& peer) {
      peer.write(std::string(length, 'x') + "\r\nOK\n");
      // No line is sent by the client, so this wait keeps the connection open while it reads.
      peer.read_line();
    });
    auto client = connect(server);
    if (length == 65536) {
      EXPECT_EQ(client->readline(), std::u8string(256, u8'x'));
      client->verify_ok_response();
    } else {
      EXPECT_THROW_MSG(client->readline(), std::runtime_error, "session read failure");
      EXPECT_THROW_MSG(client->readline(), std::runtime_error, "session read failure");
    }
  }
}

TEST(TLS_client, handshake_with_openssl_s_server_needs_tls_1_3)
{
  auto const& pki = test_pki();
  for (std::string const version : {"-tls1_3", "-tls1_2"}) {
    SCOPED_TRACE(version);
    test_support::Background_command server("timeout 20 openssl s_server -accept 127.0.0.1:0 -naccept 1 -www " +
                                            version + " -cert '" + pki.localhost.certificate.string() + "' -key '" +
                                            pki.localhost.key.string() + "' 2>&1");
    // The system picks the port, and openssl reports it in this line. The port is what follows the
    // last colon.
    auto const accept = server.read_line_starting("ACCEPT ");
    ASSERT_FALSE(accept.empty());
    auto const port = accept.substr(accept.rfind(':') + 1);
    // With TLS 1.2 the constructor throws and the serial check is not reached. With TLS 1.3 a
    // wrong serial is reported by the check itself and leaves the error text empty.
    auto const error = error_of([&] {
      TLS_client client("localhost", port, {}, 0, trusting_test_ca());
      EXPECT_EQ(client.get_server_certificate_serial_number(), pki.localhost.serial);
    });
    if (version == "-tls1_3")
      EXPECT_EQ(error, "");
    else
      EXPECT_TRUE(error.starts_with("handshake failed: ")) << error;
  }
}
