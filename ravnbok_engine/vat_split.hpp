// The VAT inside a gross amount under one dated rule, and what is left for
// the account: the one computation that the daybook check posts and the
// daybook view's running balances show, so the two never disagree.
#pragma once

#include "quorix/money.hpp"

namespace quorix {

struct Vat_spec;

struct Vat_split {
  // The gross amount less the deductible VAT.
  Money net;
  // Empty when the rule has no rate: then nothing goes to a VAT account.
  Money vat;
};

// The VAT is gross × p / (p + 100) rounded to øre, then times the rule's
// deduction factor, rounded again; the part not deducted stays in net.
Vat_split split_vat(Money gross, Vat_spec const& rule);

}  // namespace quorix
