/*
 * Tests HTTPS downloads, the splitting of addresses and the IPv4 lookup. Most download tests start
 * a local TLS server with a canned reply, call https_get with the test CA as trust anchor, and
 * compare the delivered body or the error text. One test fetches from Python's own HTTP server
 * instead, so that the client also meets a reply not written by hand here. The address and lookup
 * tests need no server.
 */
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "quorix/tls_client.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tls_test_server.hpp"

using namespace std::chrono_literals;
using namespace std::string_literals;
using quorix::https_get;
using quorix::TLS_options;
using test_support::test_pki;
using test_support::Tls_test_server;

namespace {

// The two-second limit keeps a test short when a reply never completes.
TLS_options trusting_test_ca() { return {test_pki().ca.certificate(), "", 2s}; }

// The body https_get delivers for a response, or the error it throws.
std::string download(std::string const& response)
{
  Tls_test_server server(test_pki().localhost, test_support::http_reply(response));
  std::ostringstream body;
  try {
    https_get("127.0.0.1", "localhost", "/backup.cfg", "agent", body, server.port(), {}, trusting_test_ca());
  } catch (std::exception const& e) {
    // The prefix lets one expected string stand for either outcome, so a table can mix bodies and
    // failures. Bytes written to the body before the throw are dropped.
    return std::string("error: ") + e.what();
  }
  return body.str();
}

}  // namespace

TEST(https_get, sends_one_request_for_the_site_and_returns_the_counted_body)
{
  // The address dialled differs from the site; the certificate names the site.
  Tls_test_server server(test_pki().localhost,
                         test_support::http_reply("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nhe\0llo\n"s));
  std::ostringstream body;
  https_get("127.0.0.1", "localhost", "/backup.cfg", "Ravnbok 1.0", body, server.port(), {}, trusting_test_ca());
  // The s suffix keeps the embedded NUL, which a plain literal would end at: 2 + 1 + 3 + 1 bytes
  // make the 7 announced.
  EXPECT_EQ(body.str(), "he\0llo\n"s);
  // The whole request is compared as one text, so a change in header order, spacing or the closing
  // blank line also fails here.
  EXPECT_EQ(server.received(),
            "GET /backup.cfg HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Ravnbok 1.0\r\nAccept: *.*\r\n"
            "Accept-Encoding: identity\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(server.server_names(), (std::vector<std::string>{"localhost"}));
}

TEST(https_get, accepts_only_status_200_OK)
{
  struct Case {
    std::string response;
    std::string result;
  };
  // Both HTTP versions pass, but the reason OK is required along with 200. A blank header block
  // and a connection without any bytes give different errors, and a length with trailing letters
  // such as 12x is refused instead of being read as 12.
  Case const cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", "error: unexpected http response: HTTP/1.1 200"},
      {"HTTP/1.1 404 Not Found\r\n\r\n", "error: unexpected http response: HTTP/1.1 404 Not Found"},
      {"\r\n\r\n", "error: empty http response"},
      {"", "error: session read failure"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n",
       "error: fejl i [], \"Content-Length\" linje 1, værdi \"12x\": ugyldig"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.response);
    EXPECT_EQ(download(c.response), c.result);
  }
}

TEST(https_get, reads_chunked_and_counted_bodies)
{
  std::string const a26(26, 'a');
  struct Case {
    std::string response;
    std::string body;
  };
  // Chunk sizes are hexadecimal in either case, so 1a and 1A both mean 26, and text after a
  // semicolon is skipped. A reply with neither header recognised gives an empty body without an
  // error. The last case sits exactly on the limit of 65536 bytes.
  Case const cases[] = {
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\n" + a26 + "\r\n5\r\nbbbbb\r\n0\r\n\r\n",
       a26 + "bbbbb"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1A;name=value\r\n" + a26 + "\r\n0\r\n\r\n", a26},
      // Header names match with their case.
      {"HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nabc", ""},
      {"HTTP/1.1 200 OK\r\nServer: test\r\n\r\nnot read", ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 65536\r\n\r\n" + std::string(65536, 'c'), std::string(65536, 'c')},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.response.substr(0, 60));
    EXPECT_EQ(download(c.response), c.body);
  }
}

TEST(https_get, refuses_a_body_over_64_KiB)
{
  std::string const chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each reply breaks the 64 KiB limit in its own way: a counted body one byte over, a single
  // chunk of hex 10001 = 65537, two chunks that pass alone but add up to 32768 + 32769 = 65537, a
  // chunk size too large for 64 bits, and an oversized header.
  std::string const responses[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n" + std::string(65537, 'c'),
      chunked + "10001\r\n" + std::string(65537, 'c') + "\r\n0\r\n\r\n",
      chunked + "8000\r\n" + std::string(32768, 'c') + "\r\n8001\r\n" + std::string(32769, 'c') + "\r\n0\r\n\r\n",
      chunked + "FFFFFFFFFFFFFFFFFFFFFFFF\r\n",
      "HTTP/1.1 200 OK\r\n" + std::string(70000, 'h') + "\r\n\r\n",
  };
  for (auto const& response : responses) {
    SCOPED_TRACE(response.substr(0, 70));
    EXPECT_EQ(download(response), "error: session read failure");
  }
}

TEST(https_get, writes_the_body_to_a_file)
{
  test_support::Temp_dir folder;
  Tls_test_server server(test_pki().localhost,
                         test_support::http_reply("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
  // The old content is longer than the new body, so leftover bytes would show if the file were not
  // truncated.
  test_support::write_file(folder / "target", "older and longer");
  https_get("localhost", "localhost", "/", "agent", folder / "target", server.port(), {}, trusting_test_ca());
  EXPECT_EQ(test_support::read_file(folder / "target"), "body");

  // A folder cannot be opened for writing, so the error must name the path.
  EXPECT_THROW_MSG(https_get("localhost", "localhost", "/", "agent", folder.path(), server.port(), {},
                             trusting_test_ca()),
                   std::runtime_error, "Kunne ikke åbne filen '" + folder.path().string() + "'");
}

TEST(https_get, downloads_a_file_from_python_http_server)
{
  auto const& pki = test_pki();
  test_support::Temp_dir folder;
  std::filesystem::create_directory(folder / "site");
  std::string content;
  // Because 31 is odd, the products run through all 256 byte values before repeating, so the body
  // includes NUL, CR and LF.
  for (int i = 0; i < 5000; ++i) content += static_cast<char>(i * 31 % 256);
  test_support::write_file(folder / "site" / "backup.cfg", content);
  // Port 0 lets the system pick a free port. The script prints it only once the socket is
  // listening and wrapped in TLS, so reading that line also tells the test that it may connect. It
  // serves one request, or gives up after 20 seconds.
  test_support::write_file(folder / "serve.py", R"(import functools, http.server, ssl, sys
site, certificate, key = sys.argv[1:4]
server = http.server.HTTPServer(("127.0.0.1", 0),
    functools.partial(http.server.SimpleHTTPRequestHandler, directory=site))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.timeout = 20
print(server.server_address[1], flush=True)
server.handle_request()
)");
  test_support::Background_command server("python3 '" + (folder / "serve.py").string() + "' '" +
                                          (folder / "site").string() + "' '" + pki.localhost.certificate.string() +
                                          "' '" + pki.localhost.key.string() + "' 2>/dev/null");
  auto const port = server.read_line();
  // Without a port line the script did not start, and going on would only blur the cause.
  ASSERT_FALSE(port.empty());
  std::ostringstream body;
  https_get("localhost", "localhost", "/backup.cfg", "agent", body, port, {}, trusting_test_ca());
  EXPECT_EQ(body.str(), content);
}

TEST(https_address_split, takes_an_address_apart)
{
  struct Case {
    std::string address, target, port, path;
  };
  // Scheme and slashes are optional, outer blanks are trimmed, and letters are lowered in the path
  // as well as the host. A missing port, or a colon with nothing after it, gives 443, and a
  // missing path gives a single slash.
  Case const cases[] = {
      {"HTTPS://Srv-1.Local:8443/Backup.CFG", "srv-1.local", "8443", "/backup.cfg"},
      {"  example.dk\t", "example.dk", "443", "/"},
      {"https:example.dk:", "example.dk", "443", "/"},
      {"//10.0.0.1:444", "10.0.0.1", "444", "/"},
      {"example.dk:/a/b?c", "example.dk", "443", "/a/b?c"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.address);
    quorix::https_address_split const split(c.address);
    EXPECT_EQ(split.ip_target, c.target);
    EXPECT_EQ(split.website_name, c.target);
    EXPECT_EQ(split.port_number, c.port);
    EXPECT_EQ(split.resource_path, c.path);
  }

  struct Refused {
    std::string address, message;
  };
  // The scheme is matched without regard to case, and a port must be all digits, so 44a is refused
  // whole and not cut to 44.
  Refused const refused[] = {
      {"http://example.dk/", "only https supported"},
      {"HTTP:example.dk", "only https supported"},
      {"https:///backup.cfg", "no target"},
      {"https://:443", "no target"},
      {"my_host.dk", "target 'my_host.dk' has illegal characters"},
      {"example.dk:44a/", "port number '44a' has illegal characters"},
  };
  for (auto const& r : refused) {
    SCOPED_TRACE(r.address);
    EXPECT_THROW_MSG(quorix::https_address_split{r.address}, std::runtime_error, r.message);
  }
}

TEST(ip4_dns_lookup, gives_the_first_ipv4_address_or_nothing)
{
  EXPECT_EQ(quorix::ip4_dns_lookup("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(quorix::ip4_dns_lookup("localhost"), "127.0.0.1");
  // An IPv6 address has no IPv4 form, and the answer is then an empty string, not an exception, so
  // callers must test for it.
  EXPECT_EQ(quorix::ip4_dns_lookup("::1"), "");
}
