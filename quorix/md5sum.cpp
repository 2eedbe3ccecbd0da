/*
 * Turns bytes into an MD5 digest in hex. MD5Update cuts the input into 64-byte blocks,
 * MD5Transform mixes each block into the four state words, and MD5Final pads the tail, adds the
 * length and writes the words out. MD5Sum wraps one such context: update may be called repeatedly
 * until finalize, after which only the stored text can be read. file_checksum drives an MD5Sum
 * with a prefix and then the file's bytes as they are read.
 */
#include "quorix/md5sum.hpp"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <gsl/narrow>

#include "quorix/composer.hpp"
#include "quorix/regular_file.hpp"

namespace quorix {
namespace md5_reference_implementation {
namespace {

using UINT4 = std::uint32_t;

// The RFC's functions in equivalent forms that leave the newest word, the
// first argument, as few steps as they can: the digest of a long file is a
// chain of these steps, and its length is what the digest costs.
constexpr UINT4 F(UINT4 x, UINT4 y, UINT4 z) { return z ^ (x & (y ^ z)); }
// The two halves never share a bit, so adding them is or-ing them, and the
// addition lets the half without x join the sum before x is known.
constexpr UINT4 G(UINT4 x, UINT4 y, UINT4 z) { return (y & ~z) + (x & z); }
constexpr UINT4 H(UINT4 x, UINT4 y, UINT4 z) { return x ^ y ^ z; }
constexpr UINT4 I(UINT4 x, UINT4 y, UINT4 z) { return y ^ (x | ~z); }

// The word and the constant are added first: neither waits for the step
// before.
inline void FF(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac)
{
  a = b + std::rotl(a + (x + ac) + F(b, c, d), s);
}
inline void GG(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac)
{
  a = b + std::rotl(a + (x + ac) + G(b, c, d), s);
}
inline void HH(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac)
{
  a = b + std::rotl(a + (x + ac) + H(b, c, d), s);
}
inline void II(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac)
{
  a = b + std::rotl(a + (x + ac) + I(b, c, d), s);
}

// Reads 64 bytes as sixteen little-endian words: 01 02 03 04 becomes 0x04030201 on every machine.
// Copying, rather than casting the pointer, lets the input start at any address, which MD5Update
// relies on.
void Decode(UINT4 output[16], unsigned char const* input)
{
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(output, input, 64);
  } else {
    for (int i = 0; i < 16; ++i, input += 4)
      output[i] = UINT4(input[0]) | UINT4(input[1]) << 8 | UINT4(input[2]) << 16 | UINT4(input[3]) << 24;
  }
}

// The reverse of Decode, lowest byte first. The length counts output bytes and must be a multiple
// of 4, since whole words are written.
void Encode(unsigned char* output, UINT4 const* input, unsigned length)
{
  for (unsigned i = 0, j = 0; j < length; ++i, j += 4) {
    output[j] = static_cast<unsigned char>(input[i]);
    output[j + 1] = static_cast<unsigned char>(input[i] >> 8);
    output[j + 2] = static_cast<unsigned char>(input[i] >> 16);
    output[j + 3] = static_cast<unsigned char>(input[i] >> 24);
  }
}

// Mixes one 64-byte block into the state in four rounds of sixteen steps. The roles of a, b, c and
// d shift by one each step, so the word just computed is the second argument of the next step; no
// step can be moved.
void MD5Transform(UINT4 state[4], unsigned char const* block)
{
  UINT4 a = state[0], b = state[1], c = state[2], d = state[3];
  UINT4 x[16];
  Decode(x, block);

  FF(a, b, c, d, x[0], 7, 0xd76aa478);
  FF(d, a, b, c, x[1], 12, 0xe8c7b756);
  FF(c, d, a, b, x[2], 17, 0x242070db);
  FF(b, c, d, a, x[3], 22, 0xc1bdceee);
  FF(a, b, c, d, x[4], 7, 0xf57c0faf);
  FF(d, a, b, c, x[5], 12, 0x4787c62a);
  FF(c, d, a, b, x[6], 17, 0xa8304613);
  FF(b, c, d, a, x[7], 22, 0xfd469501);
  FF(a, b, c, d, x[8], 7, 0x698098d8);
  FF(d, a, b, c, x[9], 12, 0x8b44f7af);
  FF(c, d, a, b, x[10], 17, 0xffff5bb1);
  FF(b, c, d, a, x[11], 22, 0x895cd7be);
  FF(a, b, c, d, x[12], 7, 0x6b901122);
  FF(d, a, b, c, x[13], 12, 0xfd987193);
  FF(c, d, a, b, x[14], 17, 0xa679438e);
  FF(b, c, d, a, x[15], 22, 0x49b40821);

  // The second round takes the words in the order (5i + 1) mod 16: 1, 6, 11, 0 and so on.
  GG(a, b, c, d, x[1], 5, 0xf61e2562);
  GG(d, a, b, c, x[6], 9, 0xc040b340);
  GG(c, d, a, b, x[11], 14, 0x265e5a51);
  GG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  GG(a, b, c, d, x[5], 5, 0xd62f105d);
  GG(d, a, b, c, x[10], 9, 0x02441453);
  GG(c, d, a, b, x[15], 14, 0xd8a1e681);
  GG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  GG(a, b, c, d, x[9], 5, 0x21e1cde6);
  GG(d, a, b, c, x[14], 9, 0xc33707d6);
  GG(c, d, a, b, x[3], 14, 0xf4d50d87);
  GG(b, c, d, a, x[8], 20, 0x455a14ed);
  GG(a, b, c, d, x[13], 5, 0xa9e3e905);
  GG(d, a, b, c, x[2], 9, 0xfcefa3f8);
  GG(c, d, a, b, x[7], 14, 0x676f02d9);
  GG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Here the order is (3i + 5) mod 16: 5, 8, 11, 14, 1.
  HH(a, b, c, d, x[5], 4, 0xfffa3942);
  HH(d, a, b, c, x[8], 11, 0x8771f681);
  HH(c, d, a, b, x[11], 16, 0x6d9d6122);
  HH(b, c, d, a, x[14], 23, 0xfde5380c);
  HH(a, b, c, d, x[1], 4, 0xa4beea44);
  HH(d, a, b, c, x[4], 11, 0x4bdecfa9);
  HH(c, d, a, b, x[7], 16, 0xf6bb4b60);
  HH(b, c, d, a, x[10], 23, 0xbebfbc70);
  HH(a, b, c, d, x[13], 4, 0x289b7ec6);
  HH(d, a, b, c, x[0], 11, 0xeaa127fa);
  HH(c, d, a, b, x[3], 16, 0xd4ef3085);
  HH(b, c, d, a, x[6], 23, 0x04881d05);
  HH(a, b, c, d, x[9], 4, 0xd9d4d039);
  HH(d, a, b, c, x[12], 11, 0xe6db99e5);
  HH(c, d, a, b, x[15], 16, 0x1fa27cf8);
  HH(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Here the order is 7i mod 16: 0, 7, 14, 5.
  II(a, b, c, d, x[0], 6, 0xf4292244);
  II(d, a, b, c, x[7], 10, 0x432aff97);
  II(c, d, a, b, x[14], 15, 0xab9423a7);
  II(b, c, d, a, x[5], 21, 0xfc93a039);
  II(a, b, c, d, x[12], 6, 0x655b59c3);
  II(d, a, b, c, x[3], 10, 0x8f0ccc92);
  II(c, d, a, b, x[10], 15, 0xffeff47d);
  II(b, c, d, a, x[1], 21, 0x85845dd1);
  II(a, b, c, d, x[8], 6, 0x6fa87e4f);
  II(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  II(c, d, a, b, x[6], 15, 0xa3014314);
  II(b, c, d, a, x[13], 21, 0x4e0811a1);
  II(a, b, c, d, x[4], 6, 0xf7537e82);
  II(d, a, b, c, x[11], 10, 0xbd3af235);
  II(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  II(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding to the old state, instead of replacing it, chains the blocks and keeps the steps from
  // simply being run backwards.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5_CTX* context)
{
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, unsigned char const* input, std::uint32_t input_length)
{
  // Bytes already waiting in the buffer, 0 to 63. This must be taken before the count moves on.
  unsigned index = (context->count[0] >> 3) & 0x3f;
  // The count is in bits. A sum smaller than what was added has wrapped, so it carries into the
  // high word. The shift by 3 loses the top three bits of the length, which the next line adds:
  // 0x20000001 bytes give 8 low and 1 high.
  if ((context->count[0] += input_length << 3) < (input_length << 3)) ++context->count[1];
  context->count[1] += input_length >> 29;

  unsigned const part_length = 64 - index;
  std::uint32_t i = 0;
  // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 start the next
  // one. Further whole blocks are digested straight from the input, without passing through the
  // buffer.
  if (input_length >= part_length) {
    std::memcpy(&context->buffer[index], input, part_length);
    MD5Transform(context->state, context->buffer);
    for (i = part_length; input_length - i >= 64; i += 64) MD5Transform(context->state, &input[i]);
    index = 0;
  }
  // The test also keeps an empty piece, whose pointer may be null, away from memcpy.
  if (input_length > i) std::memcpy(&context->buffer[index], &input[i], input_length - i);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context)
{
  static constexpr unsigned char padding[64] = {0x80};
  unsigned char bits[8];
  // The length is saved before padding, because MD5Update counts the padding too.
  Encode(bits, context->count, 8);

  unsigned const index = (context->count[0] >> 3) & 0x3f;
  // Padding brings the fill to 56 mod 64, leaving 8 bytes for the length. At 3 waiting bytes it is
  // 53; at 60 it is 60, running into another block. It lies between 1 and 64, so the array
  // suffices.
  unsigned const pad_length = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, padding, pad_length);
  // These 8 bytes complete the last block, so the state is final when it is encoded below.
  MD5Update(context, bits, 8);

  Encode(digest, context->state, 16);
  std::memset(context, 0, sizeof *context);
}

}  // namespace md5_reference_implementation

using namespace md5_reference_implementation;

MD5Sum::MD5Sum() { MD5Init(&context_); }

MD5Sum::MD5Sum(std::string const& text) : MD5Sum(std::string_view(text)) {}

MD5Sum::MD5Sum(std::string_view text) : MD5Sum()
{
  update(text);
  finalize();
}

// A piece whose size does not fit in 32 bits makes gsl::narrow throw before any of it is counted
// or digested.
MD5Sum& MD5Sum::update(std::string_view bytes)
{
  if (finalised_) throw std::runtime_error("MD5Sum: already finalized");
  MD5Update(&context_, reinterpret_cast<unsigned char const*>(bytes.data()),
            gsl::narrow<std::uint32_t>(bytes.size()));
  return *this;
}

std::string MD5Sum::finalize()
{
  // MD5Final zeroes the context, so a second run would digest from a meaningless state; the flag
  // prevents that.
  if (!finalised_) {
    MD5Final(digest_.data(), &context_);
    static constexpr char digits[] = "0123456789abcdef";
    text_.clear();
    for (unsigned char byte : digest_) {
      // High half first, so 0x0f becomes "0f" and the text always has 32 digits.
      text_ += digits[byte >> 4];
      text_ += digits[byte & 0xf];
    }
    finalised_ = true;
  }
  return text_;
}

std::string MD5Sum::fingerprint() const
{
  if (!finalised_) throw std::runtime_error("MD5Sum: not finalized");
  return text_;
}

// Prefix and contents run together with no separator: "ab" before "c" gives the digest of "abc".
std::string file_checksum(std::filesystem::path const& file, std::string_view prefix)
{
  MD5Sum sum;
  if (!prefix.empty()) sum.update(prefix);

  Regular_file in(file);
  in.refuse_other_kinds();
  if (!in.is_open()) throw std::runtime_error(composer() << "Kunne ikke åbne filen " << file.native());

  std::vector<char> buffer(32768);
  for (;;) {
    // Short reads do no harm, as the digest does not depend on how the bytes are cut. Zero ends
    // the file; a negative count throws, so a partly read file never yields a checksum.
    ssize_t const n = in.fd().read_some(buffer.data(), buffer.size());
    if (n < 0) throw std::runtime_error(composer() << "Fejl under læsning af filen \"" << file.native() << '"');
    if (n == 0) break;
    sum.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return sum.finalize();
}

}  // namespace quorix
