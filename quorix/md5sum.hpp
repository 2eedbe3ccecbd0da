// The system's one digest: MD5 as 32 lower-case hex digits, over bytes fed
// in pieces (MD5Sum) or over a prefix followed by a whole file
// (file_checksum). A fingerprint against accidents, not a security measure.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix {

// The salt the ".checksum" siblings of the book files are computed with. It is
// part of the file format: every stored checksum depends on it, so it never
// changes.
inline constexpr std::string_view file_checksum_salt{"RAVNBOK:v1"};
static_assert(file_checksum_salt.size() == 10);

// The digest with the interface and names of its defining RFC 1321; only
// MD5Sum uses it.
namespace md5_reference_implementation {

struct MD5_CTX {
  std::uint32_t state[4];
  std::uint32_t count[2];  // length in bits, low word first
  unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, unsigned char const* input, std::uint32_t input_length);
// Writes the digest and wipes the context.
void MD5Final(unsigned char digest[16], MD5_CTX* context);

}  // namespace md5_reference_implementation

class MD5Sum {
public:
  MD5Sum();
  // These digest the text at once: the sum is finished on return.
  explicit MD5Sum(std::string const& text);
  explicit MD5Sum(std::string_view text);
  explicit MD5Sum(char const* text) : MD5Sum(std::string_view(text)) {}

  MD5Sum& update(std::string_view bytes);
  // Completes the digest on the first call; later calls return the same text.
  std::string finalize();
  std::string fingerprint() const;

private:
  bool finalised_ = false;
  md5_reference_implementation::MD5_CTX context_;
  std::array<unsigned char, 16> digest_{};
  std::string text_;
};

// The digest of the prefix's bytes followed by every byte of the file; a
// folder, a pipe or a device is refused unread, naming it.
std::string file_checksum(std::filesystem::path const& file, std::string_view prefix);

}  // namespace quorix
