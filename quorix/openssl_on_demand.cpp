/*
 * Defines functions under OpenSSL's own names that pass each call on to the real ones in the
 * shared library. One list, QUORIX_OPENSSL_FUNCTIONS, is expanded three times with a different X:
 * as the members of Functions, as the lookups in load(), and as the forwarding definitions at the
 * end, so the three cannot drift apart. A call enters a forwarder, which goes through
 * load_openssl() and then calls the pointer stored in functions. The pointers are written once,
 * under the once_flag, and only read after that.
 */
#include "quorix/openssl_on_demand.hpp"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

// Every OpenSSL function the program calls, an unoptimised build's included:
// name, parameters, arguments.
// The headers above declare each one, so a parameter list that differs from
// the real one does not compile.
#define QUORIX_OPENSSL_FUNCTIONS(X)                                                                        \
  X(ASN1_INTEGER_to_BN, (const ASN1_INTEGER* ai, BIGNUM* bn), (ai, bn))                                    \
  X(BIO_ctrl, (BIO * bp, int cmd, long larg, void* parg), (bp, cmd, larg, parg))                           \
  X(BIO_ctrl_pending, (BIO * b), (b))                                                                      \
  X(BIO_free, (BIO * a), (a))                                                                              \
  X(BIO_new_bio_pair, (BIO * *bio1, size_t writebuf1, BIO** bio2, size_t writebuf2),                       \
    (bio1, writebuf1, bio2, writebuf2))                                                                    \
  X(BIO_read, (BIO * b, void* data, int dlen), (b, data, dlen))                                            \
  X(BIO_write, (BIO * b, const void* data, int dlen), (b, data, dlen))                                     \
  X(BN_bn2hex, (const BIGNUM* a), (a))                                                                     \
  X(BN_free, (BIGNUM * a), (a))                                                                            \
  X(CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))                               \
  X(ERR_clear_error, (void), ())                                                                           \
  X(ERR_get_error, (void), ())                                                                             \
  X(ERR_reason_error_string, (unsigned long e), (e))                                                       \
  X(SSL_CTX_ctrl, (SSL_CTX * ctx, int cmd, long larg, void* parg), (ctx, cmd, larg, parg))                 \
  X(SSL_CTX_free, (SSL_CTX * ctx), (ctx))                                                                  \
  X(SSL_CTX_get_default_passwd_cb_userdata, (SSL_CTX * ctx), (ctx))                                        \
  X(SSL_CTX_get_ex_data, (const SSL_CTX* ssl, int idx), (ssl, idx))                                        \
  X(SSL_CTX_get_verify_callback, (const SSL_CTX* ctx), (ctx))                                              \
  X(SSL_CTX_load_verify_locations, (SSL_CTX * ctx, const char* CAfile, const char* CApath),                \
    (ctx, CAfile, CApath))                                                                                 \
  X(SSL_CTX_new, (const SSL_METHOD* meth), (meth))                                                         \
  X(SSL_CTX_set_default_passwd_cb_userdata, (SSL_CTX * ctx, void* u), (ctx, u))                            \
  X(SSL_CTX_set_default_verify_paths, (SSL_CTX * ctx), (ctx))                                              \
  X(SSL_CTX_set_ex_data, (SSL_CTX * ssl, int idx, void* data), (ssl, idx, data))                           \
  X(SSL_CTX_set_options, (SSL_CTX * ctx, uint64_t op), (ctx, op))                                          \
  X(SSL_CTX_set_verify, (SSL_CTX * ctx, int mode, SSL_verify_cb callback), (ctx, mode, callback))          \
  X(SSL_accept, (SSL * ssl), (ssl))                                                                        \
  X(SSL_connect, (SSL * ssl), (ssl))                                                                       \
  X(SSL_ctrl, (SSL * ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))                         \
  X(SSL_free, (SSL * ssl), (ssl))                                                                          \
  X(SSL_get0_param, (SSL * ssl), (ssl))                                                                    \
  X(SSL_get_error, (const SSL* s, int ret_code), (s, ret_code))                                            \
  X(SSL_get_ex_data, (const SSL* ssl, int idx), (ssl, idx))                                                \
  X(SSL_get_ex_data_X509_STORE_CTX_idx, (void), ())                                                        \
  X(SSL_get_shutdown, (const SSL* ssl), (ssl))                                                             \
  X(SSL_get_verify_mode, (const SSL* s), (s))                                                              \
  X(SSL_get_verify_result, (const SSL* ssl), (ssl))                                                        \
  X(SSL_new, (SSL_CTX * ctx), (ctx))                                                                       \
  X(SSL_read, (SSL * ssl, void* buf, int num), (ssl, buf, num))                                            \
  X(SSL_set1_host, (SSL * s, const char* hostname), (s, hostname))                                         \
  X(SSL_set_bio, (SSL * s, BIO* rbio, BIO* wbio), (s, rbio, wbio))                                         \
  X(SSL_set_ex_data, (SSL * ssl, int idx, void* data), (ssl, idx, data))                                   \
  X(SSL_set_hostflags, (SSL * s, unsigned int flags), (s, flags))                                          \
  X(SSL_set_verify, (SSL * s, int mode, SSL_verify_cb callback), (s, mode, callback))                      \
  X(SSL_shutdown, (SSL * s), (s))                                                                          \
  X(SSL_write, (SSL * ssl, const void* buf, int num), (ssl, buf, num))                                     \
  X(TLS_client_method, (void), ())                                                                         \
  X(TLS_method, (void), ())                                                                                \
  X(TLS_server_method, (void), ())                                                                         \
  X(X509_STORE_CTX_get_current_cert, (const X509_STORE_CTX* ctx), (ctx))                                   \
  X(X509_STORE_CTX_get_error_depth, (const X509_STORE_CTX* ctx), (ctx))                                    \
  X(X509_STORE_CTX_get_ex_data, (const X509_STORE_CTX* ctx, int idx), (ctx, idx))                          \
  X(X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM * param, const char* ipasc), (param, ipasc))         \
  X(X509_get0_serialNumber, (const X509* x), (x))                                                          \
  X(X509_verify_cert_error_string, (long n), (n))

namespace quorix {
namespace {

// The name takes two macros because # turns its argument into text unexpanded:
// QUORIX_TEXT(OPENSSL_VERSION_MAJOR) would give "OPENSSL_VERSION_MAJOR". Passed through
// QUORIX_LIBSSL_NAME the argument is expanded first, so headers with major version 3 give
// "libssl.so." "3", which the compiler joins to "libssl.so.3".
#define QUORIX_TEXT(x) #x
#define QUORIX_LIBSSL_NAME(major) "libssl.so." QUORIX_TEXT(major)
// The library of the headers built against: another major version may
// differ in any of the signatures above.
constexpr char const* library_name = QUORIX_LIBSSL_NAME(OPENSSL_VERSION_MAJOR);

// Takes the return type out of a function pointer type, so that the list need not state it: for
// int (*)(BIO*) the specialisation deduces R as int. This general form is left undefined, so
// anything but such a pointer stops the build.
template <typename Pointer>
struct Result;
template <typename R, typename... Arguments>
struct Result<R (*)(Arguments...)> {
  using type = R;
};

// Plain pointers, never destroyed: a connection closed during the program's
// exit still calls through them.
struct Functions {
// The member bears the name of the function it points to, hence the :: that reaches the global
// declaration. decltype does not evaluate its operand, so the type is had without using the
// function itself.
#define X(name, parameters, arguments) decltype(&::name) name = nullptr;
  QUORIX_OPENSSL_FUNCTIONS(X)
#undef X
};
// Null pointers are constants, so this object is ready before any constructor of a static object
// runs, and a forwarder may be called that early. A pointer may be called only after
// load_openssl() has returned.
Functions functions;
std::once_flag loaded;

// Fetching the message also clears it: a second call in a row would find null and give "ukendt
// fejl". The text is returned as a copy because the loader may reuse its buffer at the next call.
std::string loader_error()
{
  char const* text = dlerror();
  return text ? text : "ukendt fejl";
}

// Opens the library and looks up every function of the list, all or nothing: it either fills
// functions completely or throws and leaves it untouched. After success the handle is dropped
// without dlclose(), on purpose of the pointers, which are valid only while the library stays
// mapped.
void load()
{
  // RTLD_LOCAL: the library's symbols stay out of the program's global scope,
  // so nothing else binds to them by chance.
  void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  // Nothing was opened, so there is nothing to close before the throw.
  if (!library)
    throw std::runtime_error(std::string("Kunne ikke indlæse OpenSSL-biblioteket ") + library_name + ": " +
                             loader_error());
  // The handle's own scope holds libssl and the libcrypto it needs, never
  // the definitions below: each pointer is the library's real function.
  auto const resolve = [&](char const* name) {
    // Clears what an earlier loader call may have left, so that the reason read below belongs to
    // this dlsym().
    dlerror();
    void* const function = dlsym(library, name);
    if (function) return function;
    // Read before dlclose(), which is a loader call too and could replace or clear the message.
    auto const reason = loader_error();
    // Gives back the reference this attempt took, so that repeated failing attempts do not pile
    // them up. Pointers already looked up go with the local found.
    dlclose(library);
    throw std::runtime_error(std::string("Funktionen ") + name + " mangler i OpenSSL-biblioteket " + library_name +
                             ": " + reason);
  };
  // Filled aside and copied to functions in one go at the end: resolve() may throw halfway through
  // the list, and functions must not then hold pointers into a closed library.
  Functions found;
// #name is the symbol looked up and ::name gives its type. dlsym() returns void*, which POSIX lets
// us convert to a function pointer; the cast checks nothing, so the signature rests on the headers
// and the library having the same major version.
#define X(name, parameters, arguments) found.name = reinterpret_cast<decltype(&::name)>(resolve(#name));
  QUORIX_OPENSSL_FUNCTIONS(X)
#undef X
  functions = found;
}

}  // namespace

// Threads that come while load() runs wait for it, and each return from call_once() makes the
// pointers visible to that thread, so the forwarders read them without a lock. When load() throws,
// the flag stays unset and the exception reaches the caller, which is why a later call starts
// afresh.
void load_openssl() { std::call_once(loaded, load); }

}  // namespace quorix

// Hidden: in a program that also links OpenSSL (the tests' own TLS peer) the
// library's internal calls must not land here, which would route its own
// start-up and exit code through the loader above.
#define X(name, parameters, arguments)                                          \
  extern "C" __attribute__((visibility("hidden")))                              \
  quorix::Result<decltype(&::name)>::type name parameters                       \
  {                                                                             \
    quorix::load_openssl();                                                     \
    return quorix::functions.name arguments;                                    \
  }
// For BIO_free this yields int BIO_free(BIO* a) { quorix::load_openssl(); return
// quorix::functions.BIO_free(a); }. The same form serves functions without a result, since C++
// allows returning a void expression. Header macros end up here as well: OPENSSL_free() expands to
// CRYPTO_free(), so the list must name the function behind a macro. A function newly used
// elsewhere needs its entry in the list, or nothing here defines it.
QUORIX_OPENSSL_FUNCTIONS(X)
#undef X
