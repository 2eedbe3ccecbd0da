// The book's debtor module: switching it on, the next invoice number, the
// company's own data, and the only road by which the customer and product
// registers change; the invoice list with what the journal holds on each.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/book_change.hpp"
#include "ravnbok_engine/internal/book_edit.hpp"

namespace quorix {

namespace {

// Every change here first passes its preconditions and guards. Most then open a Change, alter its
// copies of the parts, add journal comments to its copy of the journal where one is wanted, and
// commit; an exception before the commit leaves the members alone. Activation instead swaps a
// prepared chart into the members inside an Edit, since the debtor flag and account belong to the
// frame. The calls for one customer or product pass a list of one to the calls for many, so both
// obey the same checks. The invoice list joins invoices, journal balances and customer names in
// one pass, with a small hash table for the names.
Transaction_or_invoice_number no_voucher() { return Transaction_or_invoice_number(); }

// The customers' names by uuid for one invoice list, each looked up in the
// register once: a customer has many invoices. One array with open
// addressing, where a hash map's node per customer and its hash of every
// byte cost more than the lookups they saved.
class Names_by_uuid {
public:
  // The register must outlive the table and stay unchanged meanwhile, since the slots keep
  // pointers to its names. The 64 slots are a power of two, as the mask in slot_of requires.
  explicit Names_by_uuid(Customers const& customers) : customers(customers), slots(64) {}

  // The uuid must outlive the table: its slot keeps a view of it.
  std::u8string const& operator[](std::string const& uuid)
  {
    auto& slot = slots[slot_of(uuid)];
    if (slot.name != nullptr) return *slot.name;
    // Only the first request for a uuid gets here. A uuid the register does not know is stored
    // too, pointing at no_name, so a miss is also looked up just once.
    auto const* const found = customers.name_of_uuid(uuid);
    auto const& name = found == nullptr ? no_name : *found;
    slot = {uuid, &name};
    // The slot is filled before this, so that growing moves it along with the others. With 64
    // slots the 33rd uuid gives 66 > 64 and doubles the table. After that the reference slot
    // dangles, but name refers to a string outside the slots and can still be returned.
    if (++used * 2 > slots.size()) grow();
    return name;
  }

private:
  // A null name marks a free slot. The uuid cannot serve as the mark, since an empty uuid is a key
  // like any other.
  struct Slot {
    std::string_view uuid;
    std::u8string const* name = nullptr;
  };

  // Eight bytes at a time; the last word may overlap the one before.
  static std::uint64_t hash(std::string_view text)
  {
    // Multiplying by an odd number modulo 2^64 maps different words to different results, so this
    // step loses nothing.
    constexpr std::uint64_t odd = 0x9e3779b97f4a7c15;
    auto const mix = [&](std::uint64_t h, std::uint64_t word) {
      h = (h ^ word) * odd;
      // A multiplication carries only upwards, while slot_of uses the lowest bits; folding the
      // upper half down lets the whole word influence the slot.
      return h ^ (h >> 32);
    };
    // Starting from the length separates short texts that look alike once padded with zero bytes.
    std::uint64_t h = text.size();
    std::uint64_t word = 0;
    if (text.size() < sizeof word) {
      std::memcpy(&word, text.data(), text.size());
      return mix(h, word);
    }
    // The strict comparison leaves one to eight bytes for the final word. For 36 bytes the loop
    // reads at 0, 8, 16 and 24, and the final word covers 28 to 35; for 16 bytes the loop reads
    // once and the final word covers 8 to 15.
    for (std::size_t at = 0; at + sizeof word < text.size(); at += sizeof word) {
      std::memcpy(&word, text.data() + at, sizeof word);
      h = mix(h, word);
    }
    std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
    return mix(h, word);
  }

  // Linear probing: gives the slot that holds the uuid or, failing that, the free slot where it
  // belongs. With 64 slots the search goes from 63 on to 0. It ends because at least half the
  // slots are free, and since no entry is removed, a free slot proves the uuid absent.
  std::size_t slot_of(std::string_view uuid) const
  {
    auto const mask = slots.size() - 1;
    auto at = hash(uuid) & mask;
    while (slots[at].name != nullptr && slots[at].uuid != uuid) at = (at + 1) & mask;
    return at;
  }

  void grow()
  {
    // The larger table must be in place before the loop, because slot_of takes its mask from
    // slots. Only views and pointers are moved over, so the count in used stays right.
    auto old = std::exchange(slots, std::vector<Slot>(slots.size() * 2));
    for (auto const& slot : old)
      if (slot.name != nullptr) slots[slot_of(slot.uuid)] = slot;
  }

  Customers const& customers;
  std::vector<Slot> slots;  // a power of two, at most half of them used
  std::size_t used = 0;
  // Slots of unknown uuids point at this member, so the table must stay where it is while in use.
  std::u8string const no_name;
};

}  // namespace

void Book::check_debtor_accounting_activation(Account_description const& debtor_account,
                                              Invoice_number first_invoice_number) const
{
  oops::precondition(is_valid(), "check_debtor_accounting_activation", "is_valid()");
  check_not_read_only();
  check_not_closed();

  // The whole chart is searched, not just the debtor account: once the module is on, a typed text
  // such as "F17" is read as an invoice number and would no longer find an account of that name.
  for (auto const& [number, account] : layout.cget_account_descriptions())
    if (has_invoice_number_prefix(account.get_account_name()) || has_invoice_number_prefix(account.get_shortcut()))
      throw std::runtime_error(composer() << "Konto \"" << account.get_friendly_display_string()
                                          << "\" har et navn eller genvej,\n"
                                          << "der starter med 'F' efterfulgt af et ciffer.\n"
                                          << "Dette fungerer ikke sammen med debitorsystemet, da konti med navne af "
                                             "denne type\n"
                                          << "anvendes til fakturakonti.\n"
                                          << "For at kunne aktivere debitormodulet, må du derfor omdøbe kontoen.");
  auto const number = debtor_account.get_account_number();
  // An account that is not in the chart could not be rewritten there.
  if (!debtor_account.is_valid() || !layout.get_account_description(number).is_valid())
    throw std::runtime_error("Ugyldig debitorkonto");
  if (journal.account_has_transactions(*this, number))
    throw std::runtime_error(composer() << "Der findes allerede posteringer på konto " << number.to_string());
  // The type is judged from the account passed in, not from the chart, because activation writes
  // that type into the chart.
  if (!debtor_account.is_asset_account())
    throw std::runtime_error(composer() << "Konto " << number.to_string() << " er ikke en aktivkonto");
  // The shortcut may already sit on the chosen account itself; only another account holding it is
  // refused.
  auto const marked = layout.get_account_description(std::u8string(debtor_shortcut_key));
  if (marked.is_valid() && marked.get_account_number() != number)
    throw std::runtime_error(composer() << "Den specielle genvej '" << std::u8string(debtor_shortcut_key)
                                        << "' er allerede defineret for konto "
                                        << marked.get_friendly_display_string());
  if (!first_invoice_number.is_valid()) throw std::runtime_error("Første fakturanummer er ikke gyldigt");
}

void Book::activate_debtor_accounting(Account_description const& debtor_account, Invoice_number first_invoice_number)
{
  oops::precondition(is_valid(), "activate_debtor_accounting", "is_valid()");
  oops::precondition(!debtor_accounting_is_used(), "activate_debtor_accounting", "!debtor_accounting_is_used()");
  check_debtor_accounting_activation(debtor_account, first_invoice_number);
  auto const number = debtor_account.get_account_number();
  // The new chart is prepared on a copy before the Edit begins, so an account refused by
  // update_account has touched no member.
  auto changed = layout;
  // Number, name, type and the daybook balance setting come from the caller. The shortcut is
  // replaced by the debtor key, and the remaining fields are written empty.
  changed.update_account(Account_description(number, debtor_account.get_account_name(),
                                             debtor_account.get_account_type(), std::u8string(debtor_shortcut_key),
                                             u8"", Account_number(), debtor_account.get_display_balance_in_daybook(),
                                             ERST_number()));
  Edit edit(*this);
  // The old values must be remembered before run changes the members, or a failed commit could not
  // put them back.
  edit.keep(layout);
  edit.keep(debtor_accounting_info);
  edit.run([&] {
    layout = std::move(changed);
    // Usage and next number are held both in the metadata and in debtor_accounting_info and must
    // agree. Both are set before the stamp below writes the metadata.
    metadata.set_debtor_accounting_usage(true);
    debtor_accounting_info = {true, number, first_invoice_number};
    metadata.set_next_invoice_number(first_invoice_number);
    save(layout);
    save_metadata_and_update_lineage();
  });
}

void Book::change_next_invoice_number(Invoice_number number)
{
  oops::precondition(is_valid(), "change_next_invoice_number", "is_valid()");
  check_not_read_only();
  if (!number.is_valid()) throw std::runtime_error("Ugyldig værdi for næste fakturanummer");
  auto const old_number = debtor_accounting_info.next_invoice_number;
  // An unchanged number ends here, with no journal comment and no new stamp.
  if (number == old_number) return;
  Change change(*this);
  change.set_next_invoice_number(number);
  change.journal().add_comment(*this, next_invoice_number_comment(old_number, number), no_voucher());
  change.commit();
}

// Shared by change_next_invoice_number and apply_next_invoice_number, so the journal words the
// change alike by either road.
std::u8string Book::next_invoice_number_comment(Invoice_number from, Invoice_number to)
{
  return u8"Næste fakturanummer ændret fra " + from.to_u8string() + u8" til " + to.to_u8string();
}

// Has no guards and saves nothing: it changes the members directly and must run inside an Edit,
// which writes them or restores them. The old number is read first because the comment needs it
// after the overwrite.
void Book::apply_next_invoice_number(Invoice_number number)
{
  auto const old_number = debtor_accounting_info.next_invoice_number;
  debtor_accounting_info.next_invoice_number = number;
  metadata.set_next_invoice_number(number);
  journal.add_comment(*this, next_invoice_number_comment(old_number, number), no_voucher());
}

void Book::update_company_information(Company_information const& information)
{
  oops::precondition(is_valid(), "update_company_information", "is_valid()");
  check_not_read_only();
  Change change(*this);
  // The information is replaced whole and not compared with the old, so the caller must supply
  // every field, also the unchanged ones.
  change.company_information() = information;
  change.commit();
}

void Book::add_customer(Customer const& customer)
{
  oops::precondition(is_valid(), "add_customer", "is_valid()");
  add_customers(std::vector<Customer>{customer});
}

void Book::add_customers(Customers const& new_customers)
{
  oops::precondition(is_valid(), "add_customers", "is_valid()");
  add_customers(new_customers.get_all());
}

void Book::add_customers(std::vector<Customer> const& new_customers)
{
  oops::precondition(is_valid(), "add_customers", "is_valid()");
  check_not_read_only();
  Change change(*this);
  // All customers enter the copy before the first comment is written. If one is refused by an
  // exception, the Change is dropped uncommitted and none of them is added.
  for (auto const& customer : new_customers) change.customers().add(customer);
  for (auto const& customer : new_customers)
    change.journal().add_comment(*this, u8"Ny kunde '" + customer.name + u8"'", no_voucher());
  change.commit();
}

void Book::update_customer(Customer const& customer)
{
  oops::precondition(is_valid(), "update_customer", "is_valid()");
  oops::precondition(!customer.internal_uuid.empty(), "update_customer", "!customer.internal_uuid.empty()");
  oops::precondition(customers.uuid_exists(customer.internal_uuid), "update_customer",
                     "customers.uuid_exists ( customer.internal_uuid )");
  check_not_read_only();
  // The old name is fetched before the update for use in the comment. A journal comment is written
  // only when the name differs; other changed fields leave none.
  auto const old_name = customers.name_from_uuid(customer.internal_uuid);
  Change change(*this);
  change.customers().update(customer);
  if (customer.name != old_name)
    change.journal().add_comment(*this, u8"Kunde '" + old_name + u8"'->'" + customer.name + u8"'", no_voucher());
  change.commit();
}

void Book::delete_customers(std::vector<Customer> const& list)
{
  oops::precondition(is_valid(), "delete_customers", "is_valid()");
  check_not_read_only();
  // The whole list is checked against all invoices before the Change is opened, matching by uuid,
  // so a renamed customer is still recognised.
  for (auto const& customer : list)
    for (auto const& [number, invoice] : invoices)
      if (invoice.customer_uuid == customer.internal_uuid)
        throw std::runtime_error(composer() << "Kunde '" << customer.name
                                            << "' kan ikke slettes, da der er registreret fakturaer hørende til "
                                               "denne kunde");
  Change change(*this);
  for (auto const& customer : list) change.customers().erase(customer);
  for (auto const& customer : list)
    change.journal().add_comment(*this, u8"Slettet kunde '" + customer.name + u8"'", no_voucher());
  change.commit();
}

void Book::add_product(Product const& product)
{
  oops::precondition(is_valid(), "add_product", "is_valid()");
  add_products({product});
}

void Book::add_products(std::vector<Product> const& list)
{
  oops::precondition(is_valid(), "add_products", "is_valid()");
  check_not_read_only();
  Change change(*this);
  // This refers to the Change's copy, which grows as the loop runs. Each product is thus checked
  // against those added before it too, and two in one list that clash are refused together with
  // the rest.
  auto& changed = change.products();
  for (auto const& product : list) {
    must_have_shortcut(product);
    must_not_exist(changed, product);
    changed.push_back(product);
  }
  change.commit();
}

void Book::update_product(Product const& product)
{
  oops::precondition(is_valid(), "update_product", "is_valid()");
  check_not_read_only();
  must_have_shortcut(product);
  Change change(*this);
  auto& changed = change.products();
  // The old row leaves the copy before the duplicate check; otherwise the product would clash with
  // itself whenever it kept its shortcut.
  changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(must_exist_by_uuid(changed, product)));
  // The shortcut may stay the product's own, but not become another's.
  must_not_exist(changed, product);
  changed.push_back(product);
  change.commit();
}

void Book::delete_product(Product const& product)
{
  oops::precondition(is_valid(), "delete_product", "is_valid()");
  delete_products({product});
}

void Book::delete_products(std::vector<Product> const& list)
{
  oops::precondition(is_valid(), "delete_products", "is_valid()");
  check_not_read_only();
  Change change(*this);
  auto& changed = change.products();
  // The position is looked up anew for each product, since every erase shifts the rows behind it.
  for (auto const& product : list)
    changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(must_exist_by_uuid(changed, product)));
  change.commit();
}

std::vector<Invoice_balance> Book::get_invoice_balance_list(bool settled_too) const
{
  std::vector<Invoice_balance> rows;
  if (!is_valid()) return rows;
  rows.reserve(invoices.size());
  // The balances are matched to the invoices purely by position, so both must follow the map's
  // number order.
  auto const balances = journal.get_invoice_balances(invoices);
  auto balance = balances.begin();
  // The table lives only for this call, in which neither the invoices, whose uuids it views, nor
  // the customers change.
  Names_by_uuid names(customers);
  for (auto const& [number, invoice] : invoices) {
    // The iterator advances before a settled invoice can be skipped. If the first of three is
    // skipped, the second must still get the second balance.
    Money const open = *balance++;
    if (!settled_too && Invoice_balance::settled(open)) continue;
    rows.push_back({invoice.customer_uuid, names[invoice.customer_uuid], number, invoice.invoice_date,
                    invoice.due_date, invoice.total, open});
  }
  return rows;
}

// Goes through all invoices and asks the journal for the balance of each one that carries the
// uuid. A uuid that no invoice carries gives zero, not an error.
Money Book::get_balance_for_customer(std::string const& customer_uuid) const
{
  oops::precondition(is_valid(), "get_balance_for_customer", "is_valid()");
  auto balance = Money::nullvalue();
  for (auto const& [number, invoice] : invoices)
    if (invoice.customer_uuid == customer_uuid) balance += journal.get_balance(*this, number);
  return balance;
}

}  // namespace quorix
