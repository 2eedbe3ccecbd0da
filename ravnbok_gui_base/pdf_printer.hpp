// The program's own writer of PDF 1.4 files: lines of text in the standard
// Type 1 fonts (nothing embedded, Windows-1252 text) and JPEG images. Page
// contents go to the file as they are made; the shared objects, the
// cross-reference table and the trailer are written when the document ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ravnbok_gui_base/paper.hpp"

namespace quorix {

class Pdf_printer {
public:
  struct Font_entry {
    std::string name;
    int object_number = 0;
    bool used = false;
  };

  class Xref {
  public:
    Xref();
    // One 20-byte line of the cross-reference table.
    static std::string make_xref_entry(long long offset, int generation, bool in_use);
    // The header of the next object, recorded at this file offset.
    std::string add_object(long long offset);
    int current_object() const;
    int next_object() const { return size(); }
    int size() const { return static_cast<int>(entries.size()); }
    std::string xref_section() const;

  private:
    std::vector<std::string> entries;
  };

  struct Image {
    std::string name;
    std::filesystem::path file;
    std::int64_t length = 0;
    // The frame's own size, as the JPEG data holds it.
    std::int64_t width = 1;
    std::int64_t height = 1;
    // The shown width over the shown height, after the EXIF orientation.
    double aspect_ratio = 1.0;
    bool gray = false;
    int bits_per_component = 8;
    bool cmyk = false;
    // CMYK written the Adobe way stores every sample inverted.
    bool inverted = false;
    int orientation = 1;
  };

  Pdf_printer(std::filesystem::path const& file, Paper paper);
  Pdf_printer(Pdf_printer const&) = delete;
  Pdf_printer& operator=(Pdf_printer const&) = delete;
  // Closes the file; a document not ended stays unfinished.
  ~Pdf_printer() = default;

  bool is_open() const { return file.is_open(); }
  void close() { file.close(); }
  bool document_begun() const { return document_started; }

  void start_doc();
  void start_page();
  void end_page();
  void start_text_points(double x, double y, std::string const& font, double font_size, double line_spacing);
  void start_text_mm(double x_mm, double y_mm, std::string const& font, double font_size, double line_spacing);
  void line_out(std::u8string_view text);
  void end_text();
  void graphics_out_points(double x, double y, std::filesystem::path jpeg, double height);
  void graphics_out_mm(double x_mm, double y_mm, std::filesystem::path jpeg, double height_mm);
  void end_doc();

private:
  void write(std::string_view bytes);
  std::string add_object();
  Image read_image(std::filesystem::path const& jpeg) const;
  void write_image(Image const& image);

  std::map<std::string, Font_entry> fonts;
  std::filesystem::path path;
  std::ofstream file;
  long long offset = 0;
  Xref xref;
  Paper paper;
  bool document_started = false;
  bool page_open = false;
  bool text_open = false;
  int procset_object = 0;
  int first_content_object = 0;
  long long stream_start = 0;
  std::vector<Image> images;
};

}  // namespace quorix
