/*
 * Checks how customers compare, how read_customers refuses faulty lists, and how a valid list is
 * searched and changed. The list texts are put together from a header and row macros, and the two
 * lists with duplicates differ from the valid one in a single field. valid_list keeps one
 * Customers object throughout, so its later checks build on what the earlier ones added.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ravnbok_engine/customer.hpp"
#include "selftest/internal/new_customer.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using namespace std::string_literals;
using test_utils::verify;
using testalot::internal::new_customer;

// Customer lists with TAB between the fields and an empty second line, so
// the first customer is line 3. The header's names are not the program's
// own: the reader goes by position.
#define CUSTOMER_HEADER "uuid\tgenvej\tnavn\temail\ttlf\tadr1\tadr2\tadr3\tadr4\tcvr\tnote1\tnote2\t\n\n"
// The name between gv and s@e is empty, which is what list1 is refused for.
#define R0 "0bec144c-dd37-4aef-87eb-0ff697a40472\tgv\t\ts@e\t1448\taa1\taa2\taa3\taa4\t987\tnn1\tnn2\t\n"
#define R1 "0bec144c-dd37-4aef-87eb-0ff697a40472\tgv1\tEn Kunde\ts@e\t1448\taa1\taa2\taa3\taa4\t987\tnn1\tnn2\t\n"
#define R2A \
  "09017b37-8c02-4df8-b746-85c11a8a5bda\tgv1\tEn Anden Kunde\ts@ex\t42\tab1\tab2\tab3\tab4\t789\tno1\tno2\t\n"
// The name differs from the one in R1 only by a small k, so list3 is refused only if the
// comparison ignores case.
#define R2B "09017b37-8c02-4df8-b746-85c11a8a5bda\tgv2\tEn kunde\ts@ex\t42\tab1\tab2\tab3\tab4\t789\tno1\tno2\t\n"
#define R2 \
  "09017b37-8c02-4df8-b746-85c11a8a5bda\tgv2\tEn Anden Kunde\ts@ex\t42\tab1\tab2\tab3\tab4\t789\tno1\tno2\t\n"

constexpr char list1[] = CUSTOMER_HEADER R0;
constexpr char list2[] = CUSTOMER_HEADER R1 R2A;
constexpr char list3[] = CUSTOMER_HEADER R1 R2B;
constexpr char list4[] = CUSTOMER_HEADER R1 R2;

#undef CUSTOMER_HEADER
#undef R0
#undef R1
#undef R2A
#undef R2B
#undef R2

// R2A and R2 differ in one digit, so list2 and list4 are equally long. The name in R2B is six
// characters shorter, hence 240 against 246.
static_assert(sizeof list1 - 1 == 144 && sizeof list2 - 1 == 246 && sizeof list3 - 1 == 240);
static_assert(sizeof list4 - 1 == 246);

// The fields go by position, as in the columns of the lists above: uuid, shortcut, name, email,
// phone, four address lines, cvr and two notes. The uuid may be empty and filled in later with
// assign_uuid.
Customer from_fields(char8_t const* uuid, char8_t const* shortcut, char8_t const* name)
{
  return Customer(std::vector<std::u8string>{uuid, shortcut, name, u8"kontakt@fjord.dk", u8"11223344", u8"c/o Tårnet",
                                             u8"Rundkørslen 221B", u8"Langtvæk", u8"1717 Vrissenbjerg", u8"55667788",
                                             u8"n1", u8"n2"});
}

// Same fields, different uuids: different customers, exactly one first.
void identity_and_order()
{
  Customer x = from_fields(u8"", u8"gv", u8"a fjord a/s");
  x.assign_uuid();
  Customer w = from_fields(u8"", u8"gv", u8"a fjord a/s");
  w.assign_uuid();

  // All the texts are equal, so only the uuid can make the two differ.
  verify("customer 0.1", x == w, false);
  verify("customer 0.2", x != w, true);
  verify("customer 0.3", x < w && w < x && x != w, false);
  // This check demands that at least one of the three relations holds, and 0.5 that the two orders
  // never hold together.
  verify("customer 0.4", x == w || x < w || w < x, true);
  verify("customer 0.5", x < w && w < x, false);
  verify("customer 0.6", x.is_valid(), true);
  verify("customer 0.8", Customer().is_valid(), false);
}

void refused(char const* label, char const* list, char const* pattern)
{
  std::istringstream in{std::string(list)};
  test_utils::verify_throws<std::runtime_error>(label, [&in] { read_customers(in, 1); }, pattern);
}

void valid_list()
{
  std::istringstream in{std::string(list4)};
  Customers c = read_customers(in, 1);

  // verify takes both values as one type T, so the size is cast to match 2UL.
  verify("customer 4.1", static_cast<unsigned long>(c.get_all().size()), 2UL);
  // Names and shortcuts are found through the same call, whatever their letter case.
  verify("customer 4.2", c.name_or_shortcut_exists(u8"EN KUNDE"), true);
  verify("customer 4.3", c.name_or_shortcut_exists(u8"en anden kunde"), true);
  verify("customer 4.4", c.name_or_shortcut_exists(u8"Gv1"), true);
  verify("customer 4.5", c.name_or_shortcut_exists(u8"gV2"), true);

  Customer const u = c.from_name_or_shortcut(u8"gv1");
  verify("customer 4.6a", u.shortcut, u8"gv1"s);
  verify("customer 4.6b", u.name, u8"En Kunde"s);
  verify("customer 4.6c", u.email, u8"s@e"s);
  verify("customer 4.6d", u.phone, u8"1448"s);
  verify("customer 4.6e", u.address1, u8"aa1"s);
  verify("customer 4.6f", u.address2, u8"aa2"s);
  verify("customer 4.6g", u.address3, u8"aa3"s);
  verify("customer 4.6h", u.address4, u8"aa4"s);
  verify("customer 4.6i", u.cvr, u8"987"s);
  verify("customer 4.6j", u.note1, u8"nn1"s);
  verify("customer 4.6k", u.note2, u8"nn2"s);
  // The uuid of the customer found by shortcut must lead back to that same customer.
  verify("customer 4.6l", c.from_uuid(u.internal_uuid) == u, true);
  verify("customer 4.6m", u.is_valid(), true);
  verify("customer 4.7", c.from_name_or_shortcut(u8"en anden kunde").cvr, u8"789"s);

  Customer y = from_fields(u8"de12faf7-ada3-4701-a670-d1f9741bb702", u8"Genvej", u8"Ø Fjord å/s");
  // y has a new note when it is updated, so the list must recognise the customer although its
  // fields differ. The next check reads the note back, with the shortcut in small letters.
  test_utils::verify_nothrow("customer 4.8", [&c, &y] {
    c.add(y);
    y.note1 = u8"NOTE1";
    c.update(y);
  });
  verify("customer 4.9", c.from_name_or_shortcut(u8"genvej").note1, u8"NOTE1"s);

  // The shared index ignores Danish letter case; the refusal quotes the new
  // customer's own text.
  test_utils::verify_throws<std::runtime_error>(
      "customer 4.10", [&c] { c.add(new_customer(u8"genVej", u8"Lærer Egekrone")); },
      "navn eller genvej 'genVej' findes allerede");
  // The shortcut ggggg is new, so only the name can cause this refusal; it matches the name of y
  // apart from case.
  test_utils::verify_throws<std::runtime_error>(
      "customer 4.11", [&c] { c.add(new_customer(u8"ggggg", u8"ø fJord Å/s")); },
      "navn eller genvej 'ø fJord Å/s' findes allerede");

  // Every erase takes the name and the shortcut out of the index too.
  test_utils::verify_nothrow("customer 4.12", [&c] {
    // The same customer is added four times and erased by shortcut, by name, by uuid and as an
    // object. An entry left behind by one erase would make the next add fail as a duplicate.
    Customer const z = new_customer(u8"GGÆØÅæøå", u8"nogenæøå");
    c.add(z);
    c.erase(c.from_name_or_shortcut(u8"ggæøåÆØÅ"));
    c.add(z);
    c.erase(c.from_name_or_shortcut(u8"NOGENÆØÅ"));
    c.add(z);
    c.erase_by_uuid(z.internal_uuid);
    c.add(z);
    c.erase(z);
  });
}

}  // namespace

namespace testalot {

void testalot_customer()
{
  identity_and_order();
  refused("customer 1.1", list1, "linie 3.*Kundenavn må ikke være tomt");
  refused("customer 2.1", list2, "linie 4.*genvej.*findes allerede");
  refused("customer 3.1", list3, "linie 4.*navn.*findes allerede");
  valid_list();
}

}  // namespace testalot
