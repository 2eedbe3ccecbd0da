/*
 * Runs a TLS 1.3 client connection for line and byte-count protocols, and a small HTTPS download
 * on top of it. TLS_client forwards to Impl, which starts asynchronous operations but waits for
 * them on the caller's thread, turning the io_context in short slices and looking at the cancel
 * callback and the watchdog between slices. Constructing a client resolves, connects and shakes
 * hands, so sending and reading can follow at once. Once shutdown has marked the connection, later
 * sends do nothing and readline throws. The destructor finishes the outstanding handlers, because
 * they refer to the Impl.
 */
#include "quorix/tls_client.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <openssl/bn.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "quorix/composer.hpp"
#include "quorix/configuration_file.hpp"
#include "quorix/ignore_error.hpp"
#include "quorix/normalize.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"

namespace quorix {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using error_code = boost::system::error_code;

// One read takes at most this much. What arrives beyond the current line or count stays in the
// buffer for the next call.
constexpr std::size_t receive_buffer_size = 16384;
// A stream is sent in pieces of this size, and each piece gets a full timeout of its own.
constexpr std::size_t send_chunk_size = 262144;
// What a peer may make us hold: one line, one body.
constexpr std::size_t max_line_bytes = 64 * 1024;
// https_get applies this to the collected header too, and to the sum of the chunks rather than to
// each chunk.
constexpr std::uint64_t max_body_bytes = 64 * 1024;
// How often a wait looks at the cancel callback: a silent peer must not
// delay a cancel until the watchdog fires.
constexpr auto poll_interval = std::chrono::milliseconds(20);

// Builds the context before the stream that uses it. Throws when TLS 1.3 can't be set as the
// minimum or when a named CA file can't be loaded.
ssl::context make_context(int verify_mode, TLS_options const& options)
{
  ssl::context context(ssl::context::tls_client);
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::no_tlsv1_2);
  // The option bits alone leave TLS 1.0 enabled, and then no higher version
  // is offered; the floor must be set itself.
  if (SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_3_VERSION) != 1)
    throw std::runtime_error("handshake failed: TLS 1.3 is not available");
  // The caller's flags are only added, so a verify_mode of 0 still checks the peer's certificate.
  context.set_verify_mode(ssl::verify_peer | verify_mode);
  error_code ignored;
  // A system without a default CA store is no error here, since options.ca_file may supply the CA.
  // With no usable CA at all, the handshake fails at verification.
  context.set_default_verify_paths(ignored);
  if (!options.ca_file.empty()) {
    error_code error;
    context.load_verify_file(options.ca_file.string(), error);
    if (error)
      throw std::runtime_error(composer() << "Kunne ikke indlæse CA-filen \"" << options.ca_file.u8string()
                                          << "\": " << error.message());
  }
  return context;
}

// Gives the serial number in hexadecimal, for instance "1234" for 4660, or an empty text when the
// conversion fails. Both the number and the hex string are allocated by OpenSSL and must be freed
// here.
std::string serial_text(X509* certificate)
{
  BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
  if (!number) return {};
  char* hex = BN_bn2hex(number);
  std::string text = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(number);
  return text;
}

// Runs the lookup on a thread of its own: a resolver that hangs then holds
// only that thread, never the caller or the client's destruction.
struct Resolution {
  // Guards the members below. The error and results have meaning only once done is true.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  error_code error;
  tcp::resolver::results_type results;
};

// The thread gets copies of the host and service and a share of the state. A caller that gives up
// on a timeout or a cancel can therefore go away while the lookup still runs.
std::shared_ptr<Resolution> start_resolution(std::string const& host, std::string const& service)
{
  auto state = std::make_shared<Resolution>();
  std::thread([state, host, service] {
    // The lookup has its own io_context, so the detached thread never touches one belonging to a
    // client.
    asio::io_context io;
    tcp::resolver resolver(io);
    error_code error;
    // The error code carries a failed lookup back to the waiting side. An exception leaving this
    // thread would end the whole process instead.
    auto results = resolver.resolve(host, service, tcp::resolver::address_configured, error);
    // Taken only after the lookup, so that the waiting side can keep polling while the resolver is
    // busy.
    std::lock_guard lock(state->mutex);
    state->error = error;
    state->results = std::move(results);
    state->done = true;
    state->finished.notify_all();
  }).detach();
  return state;
}

[[noreturn]] void fail_session_read() { throw std::runtime_error("session read failure"); }

}  // namespace

// Holds the connection state and the handlers' data. The handlers capture this, so the object must
// neither be copied nor die before they have run. The io_context and the SSL context are declared
// before the stream and the timer that use them, and so are destroyed after them.
class TLS_client::Impl {
public:
  Impl(std::string const& target, std::string const& port, std::function<void()> cancel, int verify_mode,
       TLS_options const& options);
  ~Impl();
  Impl(Impl const&) = delete;
  Impl& operator=(Impl const&) = delete;

  void connect();

  void check_cancel()
  {
    // The callback returns nothing, so it can stop an operation only by throwing. An empty
    // callback means that there is no cancel.
    if (cancel_) cancel_();
  }

  void send(std::string_view bytes);
  void send(std::istream& in);
  std::u8string readline();
  void read_bytes(std::size_t count, std::ostream& out);
  void shutdown();

  std::u8string target_info() const
  {
    return composer() << " " << target_ << ", port " << port_ << " ";
  }
  logging::Log_object log(logging::severity_level level) const { return logging::Log_object(level, log_tag_); }

  // Filled by the verify callback during the handshake, and empty until then.
  std::string server_certificate_serial_;

private:
  tcp::resolver::results_type resolve();
  void configure_peer_check();
  void start_watchdog_timer(std::chrono::steady_clock::duration duration);
  void check_watchdog_timer() const;
  void kill_watchdog_timer();
  void watchdog_fired();
  void init_read_some();
  std::size_t line_content_length() const;
  void run_one_handler();
  void wait_for_step();
  void wait_for_pending_write();
  void close_socket();

  std::function<void()> cancel_;
  TLS_options options_;
  asio::io_context io_;
  ssl::context ssl_context_;
  ssl::stream<tcp::socket> stream_;
  asio::steady_timer watchdog_;
  bool watchdog_armed_ = false;
  // Never goes back to false: after one expiry, each later look at the watchdog throws "timeout".
  bool watchdog_expired_ = false;
  // Counts the waits started, so that a late handler can be told from the current one.
  unsigned watchdog_generation_ = 0;
  // Set by shutdown, for an orderly close as well as for an error, and never cleared.
  bool connection_failed_ = false;
  bool handshake_done_ = false;
  // One step of the connection (connect, handshake) and its outcome.
  bool step_done_ = false;
  error_code step_error_;
  std::array<char, receive_buffer_size> receive_buffer_;
  // The unread bytes lie from read_position_ up to fill_end_. Both return to 0 when they meet, so
  // that the next receive has the whole buffer.
  std::size_t read_position_ = 0;
  std::size_t fill_end_ = 0;
  // While true, the receive buffer belongs to the pending read and must not be consumed or reset.
  // A cancel can leave it true after the call has ended; the next reading call then waits for that
  // same read.
  bool read_in_progress_ = false;
  std::u8string line_;
  // What read_bytes has yet to deliver, counted down as buffered bytes are written out.
  std::uint64_t bytes_remaining_ = 0;
  std::u8string log_tag_ = u8"TLS_client";
  // A pending write refers to this, so it lives as long as the client.
  std::string send_buffer_;
  bool write_in_progress_ = false;
  std::string target_;
  std::string port_;
};

// Opens no connection yet. TLS_client calls connect once this object is complete, so a connect
// that throws still gets the cleanup in the destructor.
TLS_client::Impl::Impl(std::string const& target, std::string const& port, std::function<void()> cancel,
                       int verify_mode, TLS_options const& options)
    : cancel_(std::move(cancel)),
      options_(options),
      ssl_context_(make_context(verify_mode, options)),
      stream_(io_, ssl_context_),
      watchdog_(io_),
      target_(target),
      port_(port)
{
  log(logging::severity_level::trace) << "target: " << target_ << ", port " << port_;
}

// Resolves, connects and shakes hands in that order. Each step has the full timeout, so a timeout
// of 10 seconds can add up to about 30.
void TLS_client::Impl::connect()
{
  auto const endpoints = resolve();
  check_cancel();

  // Must be cleared before the operation starts. The handler runs only when wait_for_step turns
  // the io_context, and sets it then.
  step_done_ = false;
  asio::async_connect(stream_.lowest_layer(), endpoints, [this](error_code const& error, tcp::endpoint const&) {
    step_error_ = error;
    step_done_ = true;
  });
  wait_for_step();
  if (step_error_) throw boost::system::system_error(step_error_);
  check_cancel();

  error_code ignored;
  // Sends small commands without waiting for more data to join them. A refusal costs only speed,
  // so the error is dropped.
  stream_.lowest_layer().set_option(tcp::no_delay(true), ignored);

  // Must come before the handshake, which sends the server name and checks the certificate against
  // it.
  configure_peer_check();
  stream_.set_verify_callback([this](bool preverified, ssl::verify_context& context) {
    // Depth 0 is the server's own certificate; the chain above it is the CA's.
    X509_STORE_CTX* store = context.native_handle();
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    // The serial is kept even when the certificate is refused. The verdict itself passes through
    // unchanged.
    if (certificate && X509_STORE_CTX_get_error_depth(store) == 0)
      server_certificate_serial_ = serial_text(certificate);
    return preverified;
  });

  step_done_ = false;
  stream_.async_handshake(ssl::stream_base::client, [this](error_code const& error) {
    step_error_ = error;
    step_done_ = true;
  });
  wait_for_step();
  if (step_error_) {
    // The handshake error alone is general; the verify result tells why a certificate was refused,
    // such as an expired date or an unknown issuer.
    long const verify_result = SSL_get_verify_result(stream_.native_handle());
    if (verify_result != X509_V_OK)
      log(logging::severity_level::warning)
          << target_info() << "certificate refused: " << X509_verify_cert_error_string(verify_result);
    throw std::runtime_error("handshake failed: " + step_error_.message());
  }
  handshake_done_ = true;
  check_cancel();
  log(logging::severity_level::trace) << "handshake done";
}

// Polls the lookup thread's state instead of joining the thread, so a cancel or the deadline ends
// the wait while the resolver may still hang.
tcp::resolver::results_type TLS_client::Impl::resolve()
{
  auto const resolution = start_resolution(target_, port_);
  auto const deadline = std::chrono::steady_clock::now() + options_.timeout;
  std::unique_lock lock(resolution->mutex);
  while (!resolution->finished.wait_for(lock, poll_interval, [&] { return resolution->done; })) {
    // The callback may take long or throw. Without the lock, the lookup thread can store its
    // result meanwhile.
    lock.unlock();
    check_cancel();
    if (std::chrono::steady_clock::now() >= deadline) {
      // The io_context isn't turned during the lookup, so no timer could fire. Calling these two
      // by hand gives the same log line and "timeout" exception as an expired watchdog.
      watchdog_fired();
      check_watchdog_timer();
    }
    lock.lock();
  }
  if (resolution->error) throw boost::system::system_error(resolution->error);
  return resolution->results;
}

// Ties the certificate to the expected name or address; a valid chain alone would let any
// certificate from a known CA pass.
void TLS_client::Impl::configure_peer_check()
{
  SSL* ssl = stream_.native_handle();
  // A given server name takes the place of the target, so one can connect to an address and still
  // check the certificate against the host name.
  auto const& name = options_.server_name.empty() ? target_ : options_.server_name;
  error_code not_an_address;
  asio::ip::make_address(name, not_an_address);
  bool const ok = not_an_address
                      // A server name is sent for host names only, never for an address.
                      ? SSL_set_tlsext_host_name(ssl, name.c_str()) == 1 && SSL_set1_host(ssl, name.c_str()) == 1
                      : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str()) == 1;
  if (!ok) throw std::runtime_error("handshake failed: unusable server name '" + name + "'");
  // Keeps "*.example.org" usable but refuses a wildcard that is part of a label, such as
  // "w*.example.org".
  if (not_an_address) SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
}

void TLS_client::Impl::start_watchdog_timer(std::chrono::steady_clock::duration duration)
{
  // Setting a new expiry cancels the earlier wait, whose handler then normally comes with an error
  // and is ignored below.
  watchdog_.expires_after(duration);
  watchdog_armed_ = true;
  // A wait that completed just before being re-armed or disarmed may still
  // be queued; the generation tells it apart from the current one.
  watchdog_.async_wait([this, generation = ++watchdog_generation_](error_code const& error) {
    // If wait 4 has just completed when wait 5 starts, its handler comes without an error, but 4
    // is no longer the current generation and the handler does nothing.
    if (error || !watchdog_armed_ || generation != watchdog_generation_) return;
    watchdog_fired();
  });
}

// Runs inside a handler, so it only sets the flag. The waiting loops turn it into an exception
// through check_watchdog_timer.
void TLS_client::Impl::watchdog_fired()
{
  log(logging::severity_level::warning) << target_info() << "watchdog timer expired";
  watchdog_expired_ = true;
}

void TLS_client::Impl::check_watchdog_timer() const
{
  if (watchdog_expired_) throw std::runtime_error("timeout");
}

void TLS_client::Impl::kill_watchdog_timer()
{
  // After an expiry there is nothing left to cancel, and the expired state must remain visible to
  // the waiting loops.
  if (watchdog_armed_ && !watchdog_expired_) {
    watchdog_.cancel();
    watchdog_armed_ = false;
  }
}

// Runs at most one handler and returns after one poll interval at the latest, so that the loops
// can look at the cancel callback and the watchdog.
void TLS_client::Impl::run_one_handler()
{
  // An io_context that ran out of work stays stopped, and running it would return at once without
  // executing any handler.
  if (io_.stopped()) io_.restart();
  io_.run_one_for(poll_interval);
}

// Waits for the step started just before. A throw leaves that step pending, and the destructor
// ends it.
void TLS_client::Impl::wait_for_step()
{
  start_watchdog_timer(options_.timeout);
  while (!step_done_) {
    run_one_handler();
    check_cancel();
    check_watchdog_timer();
  }
  kill_watchdog_timer();
}

// A write left pending by a cancel must end before the next one starts: two
// writes at once would interleave on the stream.
void TLS_client::Impl::wait_for_pending_write()
{
  while (write_in_progress_ && !connection_failed_) {
    run_one_handler();
    check_cancel();
    check_watchdog_timer();
  }
}

void TLS_client::Impl::send(std::string_view bytes)
{
  // Must come before send_buffer_ is assigned, because a pending write still reads from that
  // buffer.
  wait_for_pending_write();
  check_watchdog_timer();
  // The bytes are dropped without an exception; the caller learns of the failure from the next
  // readline.
  if (connection_failed_) return;
  // Copied because a cancel can throw out of this call while the write still needs the bytes, and
  // the caller's storage may be gone by then.
  send_buffer_.assign(bytes);
  write_in_progress_ = true;
  asio::async_write(stream_, asio::buffer(send_buffer_), [this](error_code const& error, std::size_t) {
    write_in_progress_ = false;
    // After a shutdown the write ends because the socket was closed, which isn't worth a second
    // message.
    if (connection_failed_) return;
    if (error) {
      log(logging::severity_level::warning) << "transmit error" << error.message();
      shutdown();
    }
  });
  start_watchdog_timer(options_.timeout);
  do {
    run_one_handler();
    check_cancel();
    check_watchdog_timer();
  } while (!connection_failed_ && write_in_progress_);
  kill_watchdog_timer();
}

// Sends in blocks, so 600000 bytes go out as 262144, 262144 and 75712. The stream is never held in
// memory as a whole.
void TLS_client::Impl::send(std::istream& in)
{
  std::vector<char> chunk(send_chunk_size);
  while (in.good()) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last, short read sets the fail and eof bits though it delivered data, so the count
    // decides what is sent. A count of 0 sends nothing.
    auto const length = static_cast<std::size_t>(in.gcount());
    if (length > 0) send(std::string_view(chunk.data(), length));
  }
  // Only a real read error counts, since the fail bit is normal at the end of the stream.
  if (in.bad()) throw std::runtime_error("error reading file");
}

// Starts a read unless one is pending. Callers come here only with the buffer fully consumed, so
// the receive area is never empty in size.
void TLS_client::Impl::init_read_some()
{
  if (read_in_progress_ || connection_failed_) return;
  stream_.async_read_some(asio::buffer(receive_buffer_.data() + fill_end_, receive_buffer_.size() - fill_end_),
                          [this](error_code const& error, std::size_t received) {
                            // Each read has its own timeout, which therefore limits the peer's
                            // silence and not the time for a whole line or body.
                            kill_watchdog_timer();
                            read_in_progress_ = false;
                            if (error) {
                              if (error != asio::error::operation_aborted)
                                log(logging::severity_level::debug) << "receive error: " << error.message();
                              // The peer closing the connection arrives here as an error too. The
                              // waiting reader then sees connection_failed_ and throws.
                              shutdown();
                            } else {
                              fill_end_ += received;
                            }
                          });
  // The handler can't run before the io_context is next turned, so the timer and the flag may be
  // set after the read was started.
  start_watchdog_timer(options_.timeout);
  read_in_progress_ = true;
}

// The line's length without its line end, LF or CR LF.
std::size_t TLS_client::Impl::line_content_length() const
{
  // "OK\r\n" counts 2, a lone "\n" counts 0, and a line still without its end counts in full.
  auto length = line_.size();
  if (length > 0 && line_[length - 1] == u8'\n') --length;
  if (length > 0 && line_[length - 1] == u8'\r') --length;
  return length;
}

// Collects buffered bytes in line_ and reads more until a LF has come. Throws on a lost
// connection, a timeout, a cancel or a line over the limit.
std::u8string TLS_client::Impl::readline()
{
  line_.clear();
  auto complete = [this] { return !line_.empty() && line_.back() == u8'\n'; };
  for (;;) {
    if (!read_in_progress_) {
      std::string_view const unconsumed(receive_buffer_.data() + read_position_, fill_end_ - read_position_);
      auto const end = unconsumed.find('\n');
      // With "OK\r\nabc" in the buffer, the LF is at 3 and 4 bytes are taken, so "abc" stays for
      // the next call. Without a LF everything is taken.
      auto const taken = end == unconsumed.npos ? unconsumed.size() : end + 1;
      line_.append(to_u8string_view(unconsumed.substr(0, taken)));
      read_position_ += taken;
      if (read_position_ == fill_end_) read_position_ = fill_end_ = 0;
      // Checked after each piece, so a peer that never ends its line can't make line_ grow without
      // bound. The line end is left out: 65536 bytes plus CR LF still pass.
      if (line_content_length() > max_line_bytes) {
        log(logging::severity_level::warning) << target_info() << "line longer than " << max_line_bytes << " bytes";
        shutdown();
        fail_session_read();
      }
      if (!complete()) init_read_some();
    }
    if (read_in_progress_) run_one_handler();
    check_cancel();
    if (connection_failed_) fail_session_read();
    check_watchdog_timer();
    if (!read_in_progress_ && complete()) break;
  }
  // line_ goes in with its line end. Callers such as verify_response and https_get compare the
  // result with text that has none.
  return sanitize::general(std::u8string_view(line_), 256);
}

// Writes exactly count bytes to out, or throws. With a count of 0, or a connection already shut
// down, it returns without writing.
void TLS_client::Impl::read_bytes(std::size_t count, std::ostream& out)
{
  if (count == 0 || connection_failed_) return;
  bytes_remaining_ = count;
  for (;;) {
    if (!read_in_progress_) {
      // With 100 bytes wanted and 40 buffered, 40 are written and 60 remain for further reads.
      // With more buffered than wanted, the surplus stays for the next call.
      auto const available = std::min<std::uint64_t>(bytes_remaining_, fill_end_ - read_position_);
      out.write(receive_buffer_.data() + read_position_, static_cast<std::streamsize>(available));
      read_position_ += available;
      bytes_remaining_ -= available;
      if (read_position_ == fill_end_) read_position_ = fill_end_ = 0;
      if (bytes_remaining_ > 0) init_read_some();
    }
    if (read_in_progress_) run_one_handler();
    check_cancel();
    if (connection_failed_) fail_session_read();
    check_watchdog_timer();
    if (!read_in_progress_ && bytes_remaining_ == 0) break;
  }
}

// Pending operations end with an error, but their handlers run only when the io_context is turned
// again.
void TLS_client::Impl::close_socket()
{
  error_code ignored;
  stream_.lowest_layer().close(ignored);
}

// Can be called repeatedly; only the first call acts. It starts the close without waiting for the
// peer's answer, which is left to the destructor.
void TLS_client::Impl::shutdown()
{
  if (connection_failed_) return;
  // Set first, so that handlers ending because of the close see it and don't begin another
  // shutdown.
  connection_failed_ = true;
  kill_watchdog_timer();
  // No TLS session to close, or one whose state is unknown: a read or write
  // still pending, or a peer that stopped answering.
  if (!handshake_done_ || read_in_progress_ || write_in_progress_ || watchdog_expired_) {
    close_socket();
    return;
  }
  stream_.async_shutdown([this](error_code const& error) {
    if (error)
      log(logging::severity_level::warning) << target_info() << "shutdown error: " << error.message();
    else
      log(logging::severity_level::trace) << "session shutdown completed";
  });
  log(logging::severity_level::trace) << "session shutdown initiated";
}

TLS_client::Impl::~Impl()
{
  // An exception leaving a destructor would end the process, so the cleanup goes through
  // ignore_error.
  ignore_error([this] {
    shutdown();
    if (io_.stopped()) io_.restart();
    // A peer that never answers the close is given one timeout, then cut off.
    io_.run_for(options_.timeout);
    // Still not stopped after the timeout means that some operation is pending, such as a close
    // the peer hasn't answered.
    if (!io_.stopped()) {
      log(logging::severity_level::warning) << target_info() << "watchdog timer expired";
      close_socket();
      // A timer still waiting would keep run() from returning until it expired.
      watchdog_.cancel();
      // Returns only when the last handler has run, as each of them refers to members about to be
      // destroyed.
      io_.run();
    }
    log(logging::severity_level::debug) << "~TLS_client exit";
  });
}

std::ostream& operator<<(std::ostream& out, stream_writer const& writer)
{
  if (writer) writer(out);
  return out;
}

// Returns with a connected client after a completed handshake, or throws.
TLS_client::TLS_client(std::string const& target, std::string const& port, std::function<void()> cancel,
                       int verify_mode, TLS_options const& options)
    : impl_(std::make_unique<Impl>(target, port, std::move(cancel), verify_mode, options))
{
  impl_->connect();
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
TLS_client::~TLS_client() = default;

void TLS_client::check_cancel() { impl_->check_cancel(); }

void TLS_client::send(std::string const& text) { impl_->send(text); }

void TLS_client::send(char const* data, std::size_t length) { impl_->send(std::string_view(data, length)); }

void TLS_client::send(std::istream& in) { impl_->send(in); }

// Adds the file name to the message of a failed transfer. An exception from the cancel callback is
// reworded too if it derives from std::exception.
void TLS_client::send(std::filesystem::path const& file)
{
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(composer() << "Kunne ikke åbne filen \"" << file.u8string() << '"');
  try {
    impl_->send(in);
  } catch (std::exception const& e) {
    throw std::runtime_error(composer() << "Fejl under overførsel af \"" << file.u8string() << "\": " << e.what());
  }
}

void TLS_client::send_command(std::string const& command) { impl_->send(command + "\n"); }

std::u8string TLS_client::readline() { return impl_->readline(); }

// Reads nothing yet: the bytes are taken from the connection when the writer is put into a stream.
// The client must still exist then, and each use of the writer takes another count bytes.
stream_writer TLS_client::read(std::size_t count)
{
  return [this, count](std::ostream& out) { read_bytes(count, out); };
}

void TLS_client::read_bytes(std::size_t count, std::ostream& out) { impl_->read_bytes(count, out); }

void TLS_client::verify_response(std::u8string_view expected)
{
  auto const line = readline();
  if (line != expected)
    throw std::runtime_error(composer() << "unexpected server response; expected \"" << expected << "\", received \""
                                        << line << '"');
}

void TLS_client::verify_ok_response() { verify_response(u8"OK"); }

std::string TLS_client::get_server_certificate_serial_number() const { return impl_->server_certificate_serial_; }

std::u8string TLS_client::target_info() const { return impl_->target_info(); }

void TLS_client::shutdown() { impl_->shutdown(); }

logging::Log_object TLS_client::Log_trace() const { return impl_->log(logging::severity_level::trace); }
logging::Log_object TLS_client::Log_debug() const { return impl_->log(logging::severity_level::debug); }
logging::Log_object TLS_client::Log_warning() const { return impl_->log(logging::severity_level::warning); }
logging::Log_object TLS_client::Log_error() const { return impl_->log(logging::severity_level::error); }

namespace {

// Closes the connection so that the rest needn't be read, then throws. The size is a lower bound
// when it comes from chunk_size, which stops at the first digit over the limit.
[[noreturn]] void refuse_body(TLS_client& client, std::uint64_t size)
{
  client.Log_warning() << client.target_info() << "response of " << size << " bytes or more refused; limit "
                       << max_body_bytes;
  client.shutdown();
  fail_session_read();
}

// The size at the start of a chunk's line; a chunk extension after ";" is
// ignored, and a line without digits is the last chunk.
std::uint64_t chunk_size(TLS_client& client, std::u8string const& line, std::uint64_t limit)
{
  // "1a;name=x" gives 1, then 1 * 16 + 10 = 26, and stops at the semicolon.
  std::uint64_t size = 0;
  for (char8_t const c : line) {
    int digit = 0;
    if (c >= u8'0' && c <= u8'9')
      digit = c - u8'0';
    else if (c >= u8'a' && c <= u8'f')
      digit = c - u8'a' + 10;
    else if (c >= u8'A' && c <= u8'F')
      digit = c - u8'A' + 10;
    else
      break;
    size = size * 16 + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so size is at most the limit before the next multiplication. With
    // a limit of 65536 the largest value formed is 1048591, which can't overflow however many
    // digits come.
    if (size > limit) refuse_body(client, size);
  }
  return size;
}

}  // namespace

// Sends one GET, reads the status line and header, then copies the body to out. A status without
// "200 OK" ends in an exception, so redirects aren't followed.
void https_get(std::string const& target, std::string const& website_name, std::string const& resource_path,
               std::string const& user_agent, std::ostream& out, std::string port, std::function<void()> cancel,
               TLS_options const& options)
{
  TLS_options checked = options;
  // The certificate is checked against the site's name by default, not against the target, which
  // may be a bare address.
  if (checked.server_name.empty()) checked.server_name = website_name;
  TLS_client client(target, port, std::move(cancel), 0, checked);
  client.Log_debug() << "https get '" << resource_path << "' from '" << website_name << "', user agent '"
                     << user_agent << "'";
  // The body is written out as received, so a compressed one must not be offered. The client is
  // used for one request only, hence the close.
  client.send("GET " + resource_path + " HTTP/1.1\r\nHost: " + website_name + "\r\nUser-Agent: " + user_agent +
              "\r\nAccept: *.*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");

  auto const status = client.readline();
  if (status.empty()) throw std::runtime_error("empty http response");
  // A refused answer isn't thrown at once: its header lines are read and logged first, to help in
  // finding the cause.
  bool const accepted = status.find(u8"200 OK") != std::u8string::npos;
  if (!accepted) client.Log_error() << "response: '" << status << "'";
  std::u8string header;
  for (;;) {
    auto const line = client.readline();
    if (!accepted) client.Log_error() << "response: '" << line << "'";
    // The empty line divides the header from the body, which begins with the next byte in the
    // buffer.
    if (line.empty()) break;
    header += line;
    header += u8'\n';
    if (header.size() > max_body_bytes) refuse_body(client, header.size());
  }
  if (!accepted) throw std::runtime_error(composer() << "unexpected http response: " << status);

  std::istringstream header_stream(u8string_to_string(header));
  Configuration_file const fields(header_stream, u8"HTTP response header", u8':');
  if (fields.get(u8"", u8"Transfer-Encoding", u8"").value == u8"chunked") {
    std::uint64_t total = 0;
    for (;;) {
      // The limit passed is what is left of the total: after 60000 bytes, a chunk may hold at most
      // 5536.
      auto const size = chunk_size(client, client.readline(), max_body_bytes - total);
      if (size == 0) break;
      total += size;
      out << client.read(size);
      // The data of a chunk is followed by a line end of its own, which must be consumed before
      // the next size line.
      client.readline();
    }
  } else {
    auto const length = fields.get(u8"", u8"Content-Length", u8"0").interpret<unsigned long>();
    // Refused before any of the body is written, whereas the chunked branch may already have
    // passed earlier chunks to out.
    if (length > max_body_bytes) refuse_body(client, length);
    out << client.read(length);
  }
}

void https_get(std::string const& target, std::string const& website_name, std::string const& resource_path,
               std::string const& user_agent, std::ostream& out, std::function<void()> cancel,
               TLS_options const& options)
{
  https_get(target, website_name, resource_path, user_agent, out, "443", std::move(cancel), options);
}

// The file is opened and emptied before the connection is made, so an exception during the
// download leaves it empty or incomplete.
void https_get(std::string const& target, std::string const& website_name, std::string const& resource_path,
               std::string const& user_agent, std::filesystem::path const& file, std::string port,
               std::function<void()> cancel, TLS_options const& options)
{
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(composer() << "Kunne ikke åbne filen '" << file.u8string() << "'");
  https_get(target, website_name, resource_path, user_agent, out, std::move(port), std::move(cancel), options);
  // Writes out what is still buffered, so the stream's state must be checked after it and not
  // before.
  out.close();
  // A full disk must not pass for a complete download.
  if (!out) throw std::runtime_error(composer() << "Fejl under skrivning af filen '" << file.u8string() << "'");
}

https_address_split::https_address_split(std::string address)
{
  auto rest = normalize::simple_trimmed_lowercase(address);
  if (rest.starts_with("http:")) throw std::runtime_error("only https supported");
  if (rest.starts_with("https:")) rest.erase(0, 6);
  if (rest.starts_with("//")) rest.erase(0, 2);

  auto const slash = rest.find('/');
  std::string const host = slash == rest.npos ? rest : rest.substr(0, slash);
  // An address without a path asks for the root, since a request line needs one.
  resource_path = slash == rest.npos ? "/" : rest.substr(slash);
  auto const colon = host.find(':');
  ip_target = host.substr(0, colon);
  // Without a port, or with a colon and nothing after it, port_number keeps its initial value.
  if (colon != host.npos && colon + 1 < host.size()) port_number = host.substr(colon + 1);
  website_name = ip_target;

  if (ip_target.empty()) throw std::runtime_error("no target");
  // Keeps blanks, line breaks and the like out of the host name, which goes into the request. IPv6
  // addresses in brackets are refused as well.
  if (ip_target.find_first_not_of(".-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
      std::string::npos)
    throw std::runtime_error("target '" + ip_target + "' has illegal characters");
  if (port_number.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error("port number '" + port_number + "' has illegal characters");

  logging::Log_debug() << "https_address_split url: " << address;
  logging::Log_debug() << "https_address_split ip_target: " << ip_target;
  logging::Log_debug() << "https_address_split port_number: " << port_number;
  logging::Log_debug() << "https_address_split website_name: " << website_name;
  logging::Log_debug() << "https_address_split resource_path: " << resource_path;
}

// Returns the first IPv4 address found, or an empty text when the name has none; a failed lookup
// throws. It blocks the caller for as long as the resolver takes, without the timeout and cancel
// that Impl::resolve has.
std::string ip4_dns_lookup(std::string const& name)
{
  asio::io_context io;
  tcp::resolver resolver(io);
  error_code error;
  auto const results = resolver.resolve(name, "", error);
  if (error) throw std::runtime_error("resolve of " + name + " failed: " + error.message());
  for (auto const& entry : results) {
    auto const address = entry.endpoint().address();
    if (address.is_v4()) return address.to_string();
  }
  return {};
}

}  // namespace quorix
