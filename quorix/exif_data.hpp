// What is known of an image file that may be a JPEG: whether it is one, its
// size, the first frame's pixel size and colour components, and what its EXIF
// block states (pixel sizes, orientation, three date-times). A plain value,
// read in one go from the marker segments before the image data; the
// compressed data itself is never decoded.
#pragma once

#include <cstdint>
#include <filesystem>

#include "quorix/simple_date_time.hpp"

namespace quorix {

class Exif_data {
public:
  Exif_data() = default;
  // A file that is not a JPEG is no error: only is_jpeg and file_size tell.
  // Throws std::runtime_error when the file cannot be opened or read.
  explicit Exif_data(std::filesystem::path const& path);

  bool is_jpeg = false;
  std::uint64_t file_size = 0;
  Simple_date_time date_time_original;
  Simple_date_time date_time_digitized;
  Simple_date_time date_time;  // the time of the last change
  std::int64_t frame_width = 0;
  std::int64_t frame_height = 0;
  int bits_per_sample = 8;
  bool greyscale = false;
  std::int64_t tiff_image_width = 0;
  std::int64_t tiff_image_length = 0;
  std::int64_t pixel_x_dimension = 0;
  std::int64_t pixel_y_dimension = 0;
  int orientation = 1;
};

// Overwrites the file's original date-time string in place (else the
// digitized one, else the last-change one); nothing else in the file changes.
// Throws std::runtime_error when the file has none or cannot be written.
void set_exif_original_date_time(std::filesystem::path const& path, Simple_date_time const& t);

}  // namespace quorix
