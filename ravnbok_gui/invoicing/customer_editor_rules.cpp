#include "ravnbok_gui/invoicing/customer_editor_rules.hpp"

#include "quorix/composer.hpp"

namespace quorix {
namespace {

std::u8string clash(std::u8string const& text)
{
  return composer() << "Kunde med navn eller genvej '" << text << "' findes allerede";
}

// Another customer's name or shortcut, in Danish case. The customer's own
// entry is no clash, so a change of letter case alone can be saved.
bool taken_by_another(Customers const& customers, std::u8string const& text, std::string const& own_uuid)
{
  auto const holder = customers.from_name_or_shortcut(text);
  return holder.is_valid() && holder.internal_uuid != own_uuid;
}

}  // namespace

std::optional<std::u8string> customer_save_refusal(Customers const& customers, Customer const& starting,
                                                   Customer const& typed)
{
  if (typed.shortcut.empty()) return u8"Feltet 'Genvej' må ikke være tomt";
  if (typed.name.empty()) return u8"Feltet 'Navn' må ikke være tomt";
  auto const& own = starting.internal_uuid;
  if (typed.name != starting.name && taken_by_another(customers, typed.name, own)) return clash(typed.name);
  if (typed.shortcut != starting.shortcut && taken_by_another(customers, typed.shortcut, own))
    return clash(typed.shortcut);
  return std::nullopt;
}

}  // namespace quorix
