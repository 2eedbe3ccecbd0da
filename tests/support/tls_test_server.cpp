/*
 * Makes throw-away certificate authorities and server certificates, and runs a TLS server on the
 * loopback address for tests to connect to. The server's thread polls the listening socket,
 * accepts one connection, does the handshake and hands the connection to the test's session
 * function, then turns to the next. What happened is gathered in Impl under a mutex, where the
 * test reads it while the thread runs. Destroying the server sets a stop flag, wakes whatever the
 * thread is blocked in and joins it before anything is released. A small reader for commands
 * running beside the test completes the set.
 */
#include "tests/support/tls_test_server.hpp"

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {
namespace {

struct Key_deleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct Certificate_deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, Key_deleter>;
using Certificate = std::unique_ptr<X509, Certificate_deleter>;

[[noreturn]] void fail(std::string const& what) { throw std::runtime_error("test certificate: " + what); }

bool is_address(std::string const& name)
{
  return name.find_first_not_of("0123456789.") == std::string::npos || name.find(':') != std::string::npos;
}

void write_pem(std::filesystem::path const& path, std::function<int(BIO*)> const& write)
{
  BIO* out = BIO_new_file(path.c_str(), "w");
  // `out` is tested first because the file may not have opened. The BIO is freed before fail()
  // throws, so the file is closed on both paths.
  bool const ok = out && write(out) == 1;
  BIO_free(out);
  if (!ok) fail("cannot write " + path.string());
}

// `read` has the signature shared by PEM_read_bio_X509 and PEM_read_bio_PrivateKey, so one
// function loads both kinds. A file that cannot be opened and one that cannot be parsed end in the
// same exception.
template <typename Object, typename Deleter>
std::unique_ptr<Object, Deleter> read_pem(std::filesystem::path const& path,
                                          Object* (*read)(BIO*, Object**, pem_password_cb*, void*))
{
  BIO* in = BIO_new_file(path.c_str(), "r");
  std::unique_ptr<Object, Deleter> object(in ? read(in, nullptr, nullptr, nullptr) : nullptr);
  BIO_free(in);
  if (!object) fail("cannot read " + path.string());
  return object;
}

// A certificate for `key`, signed by the issuer, or by itself without one.
Certificate make_certificate(EVP_PKEY* key, std::string const& common_name, std::string const& serial,
                             X509* issuer, EVP_PKEY* issuer_key,
                             std::vector<std::pair<int, std::string>> const& extensions)
{
  Certificate certificate(X509_new());
  X509* x = certificate.get();
  BIGNUM* number = nullptr;
  // Version numbers count from zero, so 2 means X.509 v3, which extensions need. The steps are
  // chained through `ok`: the first failure skips the later ones, and the single check before
  // signing reports it.
  bool ok = X509_set_version(x, 2) == 1 && BN_hex2bn(&number, serial.c_str()) != 0 &&
            BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x)) != nullptr;
  BN_free(number);
  // Valid from an hour ago, so a slightly slow clock does no harm, until 2 * 86400 = 172800
  // seconds, two days, from now. The subject must be set before the issuer name, because a
  // self-signed certificate copies its own subject there.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(x), -3600) && X509_gmtime_adj(X509_getm_notAfter(x), 2 * 86400) &&
       X509_set_pubkey(x, key) == 1 &&
       X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                                  reinterpret_cast<unsigned char const*>(common_name.c_str()), -1, -1, 0) == 1 &&
       X509_set_issuer_name(x, X509_get_subject_name(issuer ? issuer : x)) == 1;
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The extensions take data from these two certificates: "hash" is computed from the public key
  // of `x`, which must be set by now, and "keyid" is taken from the issuer's subject key
  // identifier.
  X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
  for (auto const& [nid, value] : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added. A
    // value OpenSSL rejects gives null and turns `ok` false.
    ok = ok && extension && X509_add_ext(x, extension, -1) == 1;
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  if (!ok || X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) == 0) fail("cannot make " + common_name);
  return certificate;
}

}  // namespace

// The paths are built from folder_, not from the parameter, which has been moved from by then.
// This relies on folder_ being declared before them.
Test_ca::Test_ca(std::filesystem::path folder, std::string const& name)
    : folder_(std::move(folder)), certificate_(folder_ / (name + ".pem")), key_(folder_ / (name + ".key"))
{
  Key key(EVP_EC_gen("P-256"));
  if (!key) fail("cannot make a key");
  auto const certificate = make_certificate(key.get(), name, "01", nullptr, nullptr,
                                            {{NID_basic_constraints, "critical,CA:TRUE"},
                                             {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                             {NID_subject_key_identifier, "hash"}});
  write_pem(key_, [&](BIO* out) {
    return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  write_pem(certificate_, [&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); });
}

Tls_identity Test_ca::issue(std::string const& stem, std::vector<std::string> const& names,
                            std::string const& serial) const
{
  // The stem names both files, "localhost" giving localhost.pem and localhost.key. A stem used
  // twice in one folder, or equal to an authority's name, overwrites the earlier files.
  Tls_identity identity{folder_ / (stem + ".pem"), folder_ / (stem + ".key"), serial};
  std::string alt_names;
  for (auto const& name : names) {
    if (!alt_names.empty()) alt_names += ',';
    alt_names += (is_address(name) ? "IP:" : "DNS:") + name;
  }
  // The object keeps only paths, so the authority's certificate and key are read back from disk
  // for each certificate issued.
  auto const ca_certificate = read_pem<X509, Certificate_deleter>(certificate_, PEM_read_bio_X509);
  auto const ca_key = read_pem<EVP_PKEY, Key_deleter>(key_, PEM_read_bio_PrivateKey);
  Key key(EVP_EC_gen("P-256"));
  if (!key) fail("cannot make a key");
  // The first name also becomes the common name, so `names` must not be empty.
  auto const certificate = make_certificate(key.get(), names.front(), serial, ca_certificate.get(), ca_key.get(),
                                            {{NID_basic_constraints, "CA:FALSE"},
                                             {NID_subject_alt_name, alt_names},
                                             {NID_ext_key_usage, "serverAuth"},
                                             {NID_authority_key_identifier, "keyid"}});
  write_pem(identity.key, [&](BIO* out) {
    return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  write_pem(identity.certificate, [&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); });
  return identity;
}

// Members are made in the order of their declaration: the folder, then the authorities that write
// into it, then the certificates they issue. Moving a declaration in the struct can break this.
Test_pki::Test_pki()
    : ca(folder.path(), "Test CA"),
      other_ca(folder.path(), "Other CA"),
      localhost(ca.issue("localhost", {"localhost", "127.0.0.1"}, "0A1B2C3D4E5F")),
      other_name(ca.issue("other-name", {"other.invalid"}, "1C")),
      other_issuer(other_ca.issue("other-issuer", {"localhost", "127.0.0.1"}, "2D"))
{
}

Test_pki const& test_pki()
{
  // Made at the first call, so a program that never asks for certificates generates no keys.
  static Test_pki const pki;
  return pki;
}

// The mutex guards stopping, active_fd, accepted, received, server_names and errors. The session,
// options, context, listening socket and port are set before the thread starts and stay unchanged
// until it is joined, so they are read without it.
struct Tls_test_server::Impl {
  void run();
  void serve(int fd);
  void record(char const* data, std::size_t length)
  {
    std::lock_guard lock(mutex);
    received.append(data, length);
  }
  void wait_until_stopping()
  {
    std::unique_lock lock(mutex);
    // The condition is checked before waiting, so a stop that came earlier is not missed.
    stop.wait(lock, [this] { return stopping; });
  }

  Session session;
  Tls_test_server_options options;
  SSL_CTX* context = nullptr;
  int listen_fd = -1;
  std::string port;
  mutable std::mutex mutex;
  std::condition_variable stop;
  bool stopping = false;
  int active_fd = -1;
  int accepted = 0;
  std::string received;
  std::vector<std::string> server_names;
  std::string errors;
  std::thread thread;
};

struct Tls_test_connection::Impl {
  // More bytes into `pending`; false at the end of input.
  bool fill()
  {
    char buffer[4096];
    int const n = SSL_read(ssl, buffer, sizeof buffer);
    // A closing alert, a lost connection and a read error all count as the end of input.
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    server.record(buffer, static_cast<std::size_t>(n));
    return true;
  }
  std::string take(std::size_t count)
  {
    // substr and erase both cut `count` down to what is there, so asking for too much returns the
    // rest.
    auto taken = pending.substr(0, count);
    pending.erase(0, count);
    return taken;
  }

  Tls_test_server::Impl& server;
  SSL* ssl;
  int fd;
  std::string pending;
  bool closed = false;
};

std::string Tls_test_connection::read_line()
{
  for (;;) {
    auto const end = impl_.pending.find('\n');
    if (end != std::string::npos) return impl_.take(end + 1);
    // The input ended without a line feed: the remainder is returned, and the next call returns an
    // empty text.
    if (!impl_.fill()) return impl_.take(impl_.pending.size());
  }
}

std::string Tls_test_connection::read_bytes(std::size_t count)
{
  // One fill may bring more than was asked for; the surplus stays in `pending` for the next read.
  while (impl_.pending.size() < count && impl_.fill()) {
  }
  return impl_.take(count);
}

void Tls_test_connection::write(std::string_view bytes)
{
  while (!bytes.empty()) {
    int const n = SSL_write(impl_.ssl, bytes.data(), static_cast<int>(bytes.size()));
    // A client that has gone away is no error here: the rest is dropped and the session goes on.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Tls_test_connection::close()
{
  if (impl_.closed) return;
  // serve() calls close() after every session, so the flag makes that call do nothing when the
  // session has closed or dropped the connection itself.
  impl_.closed = true;
  SSL_shutdown(impl_.ssl);
  ::shutdown(impl_.fd, SHUT_WR);
}

void Tls_test_connection::drop()
{
  if (impl_.closed) return;
  // Marked as closed so that the later close() from serve() does not send the alert this fault is
  // meant to leave out.
  impl_.closed = true;
  ::shutdown(impl_.fd, SHUT_RDWR);
}

void Tls_test_connection::stay_silent() { impl_.server.wait_until_stopping(); }

Tls_test_server::Tls_test_server(Tls_identity const& identity, Session session, Tls_test_server_options options)
    : impl_(std::make_unique<Impl>())
{
  // A client that goes away mid-write must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  impl_->session = std::move(session);
  impl_->options = options;
  impl_->context = SSL_CTX_new(TLS_server_method());
  // By default TLS 1.3 is the lowest version accepted; with tls12_only both ends of the range are
  // TLS 1.2.
  int const version = options.tls12_only ? TLS1_2_VERSION : TLS1_3_VERSION;
  SSL_CTX_set_min_proto_version(impl_->context, version);
  if (options.tls12_only) SSL_CTX_set_max_proto_version(impl_->context, version);
  if (SSL_CTX_use_certificate_chain_file(impl_->context, identity.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(impl_->context, identity.key.c_str(), SSL_FILETYPE_PEM) != 1) {
    // The destructor does not run when the constructor throws, so the context is freed by hand
    // here and below.
    SSL_CTX_free(impl_->context);
    throw std::runtime_error("test server: cannot load " + identity.certificate.string());
  }

  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the system picks a free one and getsockname tells which. Test programs
  // running side by side do not collide.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (impl_->listen_fd < 0 || ::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(impl_->listen_fd, 8) != 0 ||
      ::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
    SSL_CTX_free(impl_->context);
    throw std::runtime_error(std::string("test server: cannot listen: ") + std::strerror(errno));
  }
  impl_->port = std::to_string(ntohs(address.sin_port));
  // Started last, when all that run() reads is in place. The plain pointer stays valid because the
  // destructor joins the thread before impl_ goes.
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

Tls_test_server::~Tls_test_server()
{
  {
    // The flag and the shutdown share one lock with the check in serve(): either serve() sees
    // `stopping`, or its socket is already in active_fd and is woken here.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    // Wakes a session blocked in a read.
    if (impl_->active_fd >= 0) ::shutdown(impl_->active_fd, SHUT_RDWR);
  }
  impl_->stop.notify_all();
  // The thread uses the listening socket and the context, so both are released only after it has
  // ended.
  impl_->thread.join();
  ::close(impl_->listen_fd);
  SSL_CTX_free(impl_->context);
}

void Tls_test_server::Impl::run()
{
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
    }
    pollfd ready{listen_fd, POLLIN, 0};
    // The wait is limited to 20 milliseconds so that `stopping` is looked at again even when no
    // client comes; a bare accept could block the join for good.
    if (::poll(&ready, 1, 20) <= 0) continue;
    int const fd = ::accept(listen_fd, nullptr, nullptr);
    if (fd >= 0) serve(fd);
  }
}

void Tls_test_server::Impl::serve(int fd)
{
  {
    std::lock_guard lock(mutex);
    // The server may have been stopped between the check in run() and this point.
    if (stopping) {
      ::close(fd);
      return;
    }
    active_fd = fd;
    ++accepted;
  }
  if (!options.handshake) {
    // The thread stays here, so later clients are not accepted while this one is held.
    wait_until_stopping();
  } else {
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    // After a failed handshake the session is not run and no server name is recorded, though the
    // connection is counted in `accepted`.
    if (SSL_accept(ssl) == 1) {
      char const* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
      {
        std::lock_guard lock(mutex);
        server_names.emplace_back(name ? name : "");
      }
      Tls_test_connection::Impl state{*this, ssl, fd, {}};
      Tls_test_connection connection(state);
      try {
        // An exception leaving the thread would end the whole test program, so its text is kept
        // for errors() instead. Sessions must throw types derived from std::exception.
        session(connection);
      } catch (std::exception const& e) {
        std::lock_guard lock(mutex);
        errors += e.what();
        errors += '\n';
      }
      connection.close();
    }
    SSL_free(ssl);
  }
  // Closing and clearing active_fd happen under one lock, so the destructor cannot shut down a
  // descriptor number that has since been given to something else.
  std::lock_guard lock(mutex);
  ::close(fd);
  active_fd = -1;
}

std::string Tls_test_server::port() const { return impl_->port; }

int Tls_test_server::accepted() const
{
  // Returns a copy taken under the lock, as the accessors below do, since the thread may still be
  // adding to it.
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

std::string Tls_test_server::received() const
{
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::vector<std::string> Tls_test_server::server_names() const
{
  std::lock_guard lock(impl_->mutex);
  return impl_->server_names;
}

std::string Tls_test_server::errors() const
{
  std::lock_guard lock(impl_->mutex);
  return impl_->errors;
}

Tls_test_server::Session http_reply(std::string response)
{
  return [response = std::move(response)](Tls_test_connection& connection) {
    for (;;) {
      auto const line = connection.read_line();
      // A blank line ends the head; an empty text means the client stopped sending. A request body
      // is not read, and the response is sent in both cases.
      if (line.empty() || line == "\r\n" || line == "\n") break;
    }
    connection.write(response);
  };
}

Background_command::Background_command(std::string const& command) : pipe_(::popen(command.c_str(), "r"))
{
  if (!pipe_) throw std::runtime_error("cannot run " + command);
}

// pclose waits for the command without a limit, so the command must end by itself.
Background_command::~Background_command() { ::pclose(pipe_); }

std::string Background_command::read_line()
{
  std::string line;
  for (int c = std::fgetc(pipe_); c != EOF && c != '\n'; c = std::fgetc(pipe_)) line += static_cast<char>(c);
  return line;
}

std::string Background_command::read_line_starting(std::string_view prefix)
{
  for (;;) {
    auto line = read_line();
    // read_line() gives an empty text for a blank line too, so only together with the end-of-file
    // mark does it stop the search. A last line without a line feed is still compared.
    if (line.empty() && std::feof(pipe_)) return {};
    if (line.starts_with(prefix)) return line;
  }
}

}  // namespace test_support
