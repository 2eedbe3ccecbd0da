// The program links no OpenSSL: the functions the TLS client calls are
// defined here and forward to the system's libssl (and the libcrypto it
// brings), loaded on the first call of any of them. A start that makes no
// backup connection then pays nothing for the library, and the system's
// security updates still reach it.
#pragma once

namespace quorix {

// Loads the library and resolves every forwarded function, once; later calls
// return at once. Throws std::runtime_error, with the library's name and the
// loader's reason, when the library or a function is missing; the next call
// tries again. Every forwarding function calls this first.
void load_openssl();

}  // namespace quorix
