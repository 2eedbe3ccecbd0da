#include "ravnbok_engine/invoice_templates.hpp"

#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/must_exist.hpp"

namespace quorix {

void Invoice_templates::verify_files_present(std::filesystem::path folder)
{
  for (auto const name : {header_file, address_file, issuer_file, pay_transfer_file, pay_fik_file, footer_file})
    misc::file_must_exist(folder / name, {});
}

}  // namespace quorix
