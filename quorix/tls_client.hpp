// One synchronous client connection over TLS on TCP, made for one exchange,
// and the one-request HTTPS download built on it. Every step waits under a
// watchdog and polls the owner's cancel callback; the server's certificate is
// always verified. Not a general HTTP client: one GET, one body, then close.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "quorix/logging.hpp"

namespace quorix {

struct TLS_options {
  // Trusted besides the system's store; empty: the system's store alone.
  std::filesystem::path ca_file;
  // The name (or IP address) the server's certificate must carry, also sent
  // as the server name; empty: the target dialled.
  std::string server_name;
  // Per step: resolve, connect, handshake, each write, each read, the close.
  std::chrono::milliseconds timeout = std::chrono::seconds(10);
};

// Copies received bytes to the stream it is given: out << client.read(n).
using stream_writer = std::function<void(std::ostream&)>;
std::ostream& operator<<(std::ostream& out, stream_writer const& writer);

class TLS_client {
public:
  // Resolves, connects and completes the handshake. `cancel` may be empty; it
  // cancels by throwing. `verify_mode` holds OpenSSL verify bits added to peer
  // verification, which is always on. Throws boost::system::system_error when
  // resolving or connecting fails, std::runtime_error "handshake failed: ..."
  // or "timeout" otherwise.
  TLS_client(std::string const& target, std::string const& port, std::function<void()> cancel, int verify_mode,
             TLS_options const& options = {});
  virtual ~TLS_client();
  TLS_client(TLS_client const&) = delete;
  TLS_client& operator=(TLS_client const&) = delete;

  void check_cancel();

  // A failed write does not throw: the connection is closed and the next
  // read fails with "session read failure".
  void send(std::string const& text);
  void send(char const* data, std::size_t length);
  void send(std::istream& in);
  void send(std::filesystem::path const& file);
  void send_command(std::string const& command);

  // The next line without control characters, trimmed, at most 256 code
  // points; a line of more than 64 KiB ends the session.
  std::u8string readline();
  stream_writer read(std::size_t count);
  void read_bytes(std::size_t count, std::ostream& out);
  void verify_response(std::u8string_view expected);
  void verify_ok_response();

  // Upper-case hexadecimal serial of the server's own certificate.
  std::string get_server_certificate_serial_number() const;
  std::u8string target_info() const;

  void shutdown();

  logging::Log_object Log_trace() const;
  logging::Log_object Log_debug() const;
  logging::Log_object Log_warning() const;
  logging::Log_object Log_error() const;

private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Downloads one resource with GET and writes its body to `out`. The
// certificate must carry `website_name` (options.server_name, when set,
// instead); bodies over 64 KiB are refused.
void https_get(std::string const& target, std::string const& website_name, std::string const& resource_path,
               std::string const& user_agent, std::ostream& out, std::string port, std::function<void()> cancel,
               TLS_options const& options = {});
// The same on port 443.
void https_get(std::string const& target, std::string const& website_name, std::string const& resource_path,
               std::string const& user_agent, std::ostream& out, std::function<void()> cancel,
               TLS_options const& options = {});
// The body goes to a file, truncated first.
void https_get(std::string const& target, std::string const& website_name, std::string const& resource_path,
               std::string const& user_agent, std::filesystem::path const& file, std::string port,
               std::function<void()> cancel, TLS_options const& options = {});

// An "https://host[:port]/path" address taken apart; host and path are
// lower-cased.
struct https_address_split {
  explicit https_address_split(std::string address);

  std::string ip_target;
  std::string port_number = "443";
  std::string website_name;
  std::string resource_path;
};

// The first IPv4 address of the name in dotted form; empty when it has none.
std::string ip4_dns_lookup(std::string const& name);

}  // namespace quorix
