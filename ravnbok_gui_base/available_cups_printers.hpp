// The printers set up on this computer, as the printing system lists them,
// with the default one. The listing is a replaceable function, so that tests
// give a list of their own without any printing system running.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace quorix {

struct Printer_list {
  std::set<std::string> names;
  std::string default_name;  // empty when there is no default
};

// Throws std::runtime_error "CUPS fejlmelding: " + the printing system's
// text when the listing fails.
using Printer_lister = std::function<Printer_list()>;

// The listing through libcups: only destinations set up here, not ones
// merely seen on the network. No scheduler running gives an empty list.
Printer_list list_cups_printers();

// Installs another listing and returns the one before; an empty function
// installs the libcups listing again. GUI thread only.
Printer_lister set_printer_lister(Printer_lister lister);

class Available_CUPS_Printers {
public:
  Available_CUPS_Printers();

  std::set<std::string> const& printer_names() const { return printers.names; }
  std::string const& default_printer_name() const { return printers.default_name; }

private:
  Printer_list printers;
};

}  // namespace quorix
