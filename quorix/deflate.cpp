/*
 * Each free function builds a temporary Deflator or Inflator around a z_stream and hands it the
 * input as bytes. Both classes pass a lambda to run_over_whole_input, which offers zlib the whole
 * input at once, drains the window into a string after each call and reports the last zlib result.
 * The lambdas and their callers turn unwelcome results into std::runtime_error. An object serves
 * one input, as its stream is not reset after the end.
 */
#include "quorix/deflate.hpp"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gsl/narrow>
#include <zlib.h>

#include "quorix/composer.hpp"

namespace quorix {
namespace {

constexpr int window_size = 131072;

std::span<Bytef const> as_bytes(std::string const& text)
{
  return {reinterpret_cast<Bytef const*>(text.data()), text.size()};
}

struct Run_result {
  std::string output;
  int last_result;
};

// Calls zlib with Z_FINISH once per window until a call leaves room in its
// window; the caller decides what the results mean.
template <typename Call>
Run_result run_over_whole_input(z_stream& stream, std::vector<Bytef>& buffer, std::span<Bytef const> input,
                                Call call)
{
  // zlib's interface is not const-correct; it never writes through next_in.
  stream.next_in = const_cast<Bytef*>(input.data());
  // zlib counts input in uInt, so a text too long for that type makes gsl::narrow throw instead of
  // being cut short.
  stream.avail_in = gsl::narrow<uInt>(input.size());
  Run_result run{{}, Z_OK};
  // For 300000 bytes of output the windows yield 131072, 131072 and 37856 bytes; the third leaves
  // room and ends the loop.
  do {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    run.last_result = call(stream);
    run.output.append(reinterpret_cast<char const*>(buffer.data()), buffer.size() - stream.avail_out);
  } while (stream.avail_out == 0);
  return run;
}

class Deflator {
public:
  explicit Deflator(int buffer_size) : buffer_(gsl::narrow<std::size_t>(buffer_size))
  {
    int const result = deflateInit(&stream_, Z_DEFAULT_COMPRESSION);
    if (result != Z_OK)
      throw std::runtime_error((composer() << "deflateInit failed, zreturn is " << result).to_string());
  }
  ~Deflator() { deflateEnd(&stream_); }
  // The stream's internal state points back to its z_stream, so a copy would break that link and
  // end the same state twice.
  Deflator(Deflator const&) = delete;
  Deflator& operator=(Deflator const&) = delete;

  std::string deflate(std::span<Bytef const> input)
  {
    auto run = run_over_whole_input(stream_, buffer_, input, [](z_stream& stream) {
      int const result = ::deflate(&stream, Z_FINISH);
      if (result != Z_OK && result != Z_STREAM_END)
        throw std::runtime_error((composer() << "deflate failed: " << (stream.msg ? stream.msg : "no message")
                                             << ", zreturn is " << result)
                                     .to_string());
      return result;
    });
    if (run.last_result != Z_STREAM_END) throw std::runtime_error("deflate failed - no Z_STREAM_END");
    return std::move(run.output);
  }

private:
  z_stream stream_{};
  std::vector<Bytef> buffer_;
};

class Inflator {
public:
  explicit Inflator(int buffer_size) : buffer_(gsl::narrow<std::size_t>(buffer_size))
  {
    if (inflateInit(&stream_) != Z_OK) throw std::runtime_error("inflateInit failed");
  }
  ~Inflator() { inflateEnd(&stream_); }
  Inflator(Inflator const&) = delete;
  Inflator& operator=(Inflator const&) = delete;

  std::string inflate(std::span<Bytef const> input)
  {
    auto run = run_over_whole_input(stream_, buffer_, input, [](z_stream& stream) {
      int const result = ::inflate(&stream, Z_FINISH);
      // Under Z_FINISH zlib answers Z_BUF_ERROR when the window fills before the stream ends or
      // the input is cut off, and that lands here.
      if (result != Z_OK && result != Z_STREAM_END) throw std::runtime_error("inflate failed");
      return result;
    });
    if (run.last_result != Z_STREAM_END) throw std::runtime_error("inflate failed - no Z_STREAM_END");
    return std::move(run.output);
  }

private:
  z_stream stream_{};
  std::vector<Bytef> buffer_;
};

}  // namespace

std::string deflate(std::string const& text) { return Deflator(window_size).deflate(as_bytes(text)); }

std::string inflate(std::string const& compressed) { return Inflator(window_size).inflate(as_bytes(compressed)); }

}  // namespace quorix
