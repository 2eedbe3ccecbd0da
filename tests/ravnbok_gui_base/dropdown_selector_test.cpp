/*
 * Checks how a dropdown of enumerators translates between the position of the chosen entry and the
 * value stored with it, and what it answers when no entry matches or none exists. The fixture
 * builds a shown selector with three entries and counts the runs of its callback.
 */
#include "ravnbok_gui_base/dropdown_selector.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ravnbok_gui_base/window.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

enum class Order { first = 0, second = 1, third = 7 };

class Dropdown_selector_test : public test_support::Gui_test {
protected:
  Dropdown_selector<Order>& make()
  {
    auto& window = make_window<Window>(300, 100, u8"Orden");
    auto* const selector = new Dropdown_selector<Order>(10, 10, 200, 25, u8"", &picked);
    // Added so that position and value differ: third is entry 0 with value 7, first is entry 2
    // with value 0.
    selector->add(u8"tredje", Order::third).add(u8"kunde/faktura & saldo", Order::second).add(u8"første", Order::first);
    window.end();
    show(window);
    return *selector;
  }

  int picks = 0;
  std::function<void()> picked = [this] { ++picks; };
};

}  // namespace

TEST_F(Dropdown_selector_test, EntriesKeepTheirValuesInTheOrderAdded)
{
  auto& selector = make();
  // A "/" in a text makes no submenu: three entries and the end mark.
  EXPECT_EQ(selector.size(), 4);
  selector.set_value(Order::second);
  EXPECT_EQ(selector.Fl_Choice::value(), 1);
  EXPECT_EQ(selector.value(), Order::second);
  // A value that no entry has chooses the first entry.
  selector.set_value(static_cast<Order>(3));
  EXPECT_EQ(selector.value(), Order::third);

  // Entry 2 is the last one added. The count of one also shows that the set_value() calls above
  // ran no callback.
  selector.picked(&selector.menu()[2]);
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(selector.value(), Order::first);
  screenshot(*selector.window(), "dropdown");
}

TEST_F(Dropdown_selector_test, WithoutAChosenEntryTheValueIsZero)
{
  Window window(300, 100, u8"Tom");
  Dropdown_selector<Order> empty(10, 10, 200, 25);
  window.end();
  EXPECT_EQ(empty.value(), Order::first);
  empty.set_value(Order::third);
  EXPECT_EQ(empty.value(), Order::first);
}
