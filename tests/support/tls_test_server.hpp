// TLS peers of the tests' own on 127.0.0.1: certificates made at test time
// with OpenSSL, and a server that runs one session function per
// connection on its own thread. Faults (silence, early close, bad replies)
// are what the session function does.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.hpp"

namespace test_support {

// A certificate and its private key, PEM files.
struct Tls_identity {
  std::filesystem::path certificate;
  std::filesystem::path key;
  std::string serial;  // upper-case hexadecimal
};

class Test_ca {
public:
  Test_ca(std::filesystem::path folder, std::string const& name);

  std::filesystem::path const& certificate() const { return certificate_; }
  // A server certificate for DNS names and IP addresses, with the given
  // serial (hexadecimal, an even number of digits).
  Tls_identity issue(std::string const& stem, std::vector<std::string> const& names, std::string const& serial) const;

private:
  std::filesystem::path folder_;
  std::filesystem::path certificate_;
  std::filesystem::path key_;
};

// The certificates most tests need, made once per test program.
struct Test_pki {
  Test_pki();

  Temp_dir folder;
  Test_ca ca;
  Test_ca other_ca;
  Tls_identity localhost;     // by ca: localhost and 127.0.0.1
  Tls_identity other_name;    // by ca: other.invalid only
  Tls_identity other_issuer;  // by other_ca: localhost and 127.0.0.1
};
Test_pki const& test_pki();

// One accepted connection, seen from the server's session function.
class Tls_test_connection {
public:
  struct Impl;
  explicit Tls_test_connection(Impl& impl) : impl_(impl) {}

  // Up to and including the line feed; at the end of input what came before
  // it, possibly nothing.
  std::string read_line();
  // Fewer bytes only at the end of input.
  std::string read_bytes(std::size_t count);
  void write(std::string_view bytes);
  // The closing alert, then the socket.
  void close();
  // The socket without the closing alert.
  void drop();
  // Holds the connection open without a word until the server stops.
  void stay_silent();

private:
  Impl& impl_;
};

struct Tls_test_server_options {
  bool tls12_only = false;
  // false: accept TCP connections and never answer the handshake.
  bool handshake = true;
};

class Tls_test_server {
public:
  using Session = std::function<void(Tls_test_connection&)>;

  // One connection at a time, each served by `session`; the connection is
  // closed when the session returns.
  Tls_test_server(Tls_identity const& identity, Session session, Tls_test_server_options options = {});
  ~Tls_test_server();
  Tls_test_server(Tls_test_server const&) = delete;
  Tls_test_server& operator=(Tls_test_server const&) = delete;

  std::string port() const;
  // TCP connections accepted so far.
  int accepted() const;
  // Every byte the sessions read, all connections in order.
  std::string received() const;
  // The server name each handshake carried, empty when none was sent.
  std::vector<std::string> server_names() const;
  // What sessions threw, for a failing test to show.
  std::string errors() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

// Reads the request head, sends the bytes, closes.
Tls_test_server::Session http_reply(std::string response);

// A command running beside the test, its standard output read line by line.
class Background_command {
public:
  explicit Background_command(std::string const& command);
  ~Background_command();  // waits for the command's end
  Background_command(Background_command const&) = delete;
  Background_command& operator=(Background_command const&) = delete;

  // Without its line feed; empty at the end of output.
  std::string read_line();
  // The first line that starts with `prefix`, or empty at the end of output.
  std::string read_line_starting(std::string_view prefix);

private:
  FILE* pipe_;
};

}  // namespace test_support
