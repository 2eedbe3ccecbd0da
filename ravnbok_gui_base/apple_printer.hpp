// Printing on a printer: the printout is written as a PDF file in a folder
// of the process's own temporary folder and handed to the print spooler
// with lp when it is finished. Apple_printer asks for the printer when it is
// made and prints, shows the spooler's answer and removes its folder when it
// is destroyed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ravnbok_engine/temporary_directory.hpp"
#include "ravnbok_gui_base/pdf_driver.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {

// lp's arguments, each one word as it is, the file after "--": a name or
// path can be neither an option nor a command.
std::vector<std::string> lp_arguments(std::string const& printer_name, std::filesystem::path const& pdf_file,
                                      Text_printer::Orientation orientation);

class Apple_printer_driver : public Pdf_driver {
public:
  // An empty printer name writes the file only.
  Apple_printer_driver(std::filesystem::path const& pdf_path, std::string const& printer_name,
                       int characters_per_line, Text_printer::Orientation orientation);

  // Finishes the file, then prints it and shows the spooler's answer: a
  // message when lp succeeded, the alert "Fejl ved udskrift" when it failed
  // or could not be started.
  void end_doc() override;

private:
  void print_file() const;

  std::filesystem::path pdf_path;
  std::string printer_name;
  Text_printer::Orientation orientation;
  bool ended = false;
};

class Apple_printer : public Text_printer {
public:
  static constexpr char const* print_file_name = "ravnbok_udskrift.pdf";

  // Runs the printer dialogue; cancelled, the text printer prints nothing.
  Apple_printer(int characters_per_line, Orientation orientation);
  ~Apple_printer() override;

  std::filesystem::path folder() const { return print_folder.get_path(); }

private:
  temporary_directory print_folder;
};

}  // namespace quorix
