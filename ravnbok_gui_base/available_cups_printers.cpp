/*
 * Lists the printers through libcups, which is opened with dlopen at the first listing.
 * Available_CUPS_Printers calls the current lister; unless replaced, that is list_cups_printers,
 * which has cupsEnumDests call on_destination for the destinations and collects them in an
 * Enumeration. The lister and the table of loaded functions are function-local statics shared by
 * all callers.
 */
#include "ravnbok_gui_base/available_cups_printers.hpp"

#include <dlfcn.h>

#include <stdexcept>

#include <cups/cups.h>

#include "quorix/logging.hpp"

namespace quorix {
namespace {

constexpr int enumeration_timeout_ms = 2000;

struct Enumeration {
  Printer_list printers;
  bool failed = false;
};

// Called by cupsEnumDests: returning 1 continues the enumeration, 0 stops it. An error is only
// noted here; list_cups_printers throws once the C library has returned.
int on_destination(void* data, unsigned flags, cups_dest_t* destination)
{
  auto& enumeration = *static_cast<Enumeration*>(data);
  if (flags & CUPS_DEST_FLAGS_ERROR) {
    enumeration.failed = true;
    return 0;
  }
  if (!destination || !destination->name) return 1;
  std::string const name = destination->name;
  if (flags & CUPS_DEST_FLAGS_REMOVED) {
    logging::Log_debug() << "Cups_printers: CUPS_DEST_FLAGS_REMOVED set for " << name;
    return 1;
  }
  // A destination reported twice is kept and logged once.
  if (enumeration.printers.names.insert(name).second)
    logging::Log_debug() << "Cups printers enumeration: '" << name << "'";
  if (destination->is_default) enumeration.printers.default_name = name;
  return 1;
}

// libcups and the dozens of libraries under it are loaded when a printer is
// first listed, not at every start of the program.
struct Cups_library {
  decltype(&cupsEnumDests) enum_dests = nullptr;
  decltype(&cupsLastErrorString) last_error_string = nullptr;
};

Cups_library const& cups_library()
{
  // Loaded once. If the lambda throws, the static stays uninitialised and the next call tries
  // again. The handle is left open, because the function pointers are valid only while the library
  // is loaded.
  static Cups_library const library = [] {
    void* const handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(std::string("CUPS fejlmelding: ") + dlerror());
    Cups_library functions;
    functions.enum_dests = reinterpret_cast<decltype(&cupsEnumDests)>(dlsym(handle, "cupsEnumDests"));
    functions.last_error_string =
        reinterpret_cast<decltype(&cupsLastErrorString)>(dlsym(handle, "cupsLastErrorString"));
    if (!functions.enum_dests || !functions.last_error_string)
      throw std::runtime_error("CUPS fejlmelding: libcups mangler cupsEnumDests");
    return functions;
  }();
  return library;
}

Printer_lister& current_lister()
{
  static Printer_lister lister = list_cups_printers;
  return lister;
}

}  // namespace

Printer_list list_cups_printers()
{
  auto const& cups = cups_library();
  Enumeration enumeration;
  // Type 0 under the mask CUPS_PRINTER_DISCOVERED selects the destinations that do not have the
  // discovered bit.
  cups.enum_dests(CUPS_DEST_FLAGS_NONE, enumeration_timeout_ms, nullptr, 0, CUPS_PRINTER_DISCOVERED, on_destination,
                  &enumeration);
  if (enumeration.failed) throw std::runtime_error(std::string("CUPS fejlmelding: ") + cups.last_error_string());
  return std::move(enumeration.printers);
}

Printer_lister set_printer_lister(Printer_lister lister)
{
  // The moved-from function has no specified content, so the next line must assign it again.
  auto previous = std::move(current_lister());
  current_lister() = lister ? std::move(lister) : Printer_lister(list_cups_printers);
  return previous;
}

// The list is taken once, here; an exception from the lister leaves the constructor.
Available_CUPS_Printers::Available_CUPS_Printers() : printers(current_lister()()) {}

}  // namespace quorix
