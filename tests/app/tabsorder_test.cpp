#include <gtest/gtest.h>

#include "app/tabsorder.h"

TEST(TabsOrder, WordsPickRowsInTheirOrder) {
    const std::vector<std::string_view> keys = {"servo", "txbase", "rxbase", "monitor"};
    struct Case {
        const char* text;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"txbase,rxbase", {1, 2}},
        {"servo,,nokey,monitor,", {0, 3}},  // empty and unknown words are skipped
        {"Servo,TXBASE", {}},               // letter case counts
        {"rxbase,servo,rxbase,servo", {2, 0}},  // a page gets one tab
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseTabsOrder(c.text, keys), c.rows) << c.text;
    EXPECT_EQ(ParseTabsOrder("servo,txbase,rxbase", keys, 2), (std::vector<int>{0, 1}));
}
