// The order of the main window's tabs from the option "tabs_order": a comma-separated list
// of page keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The rows of keys named by text, in its order, at most maxTabs of them. Words are compared
// exactly (letter case counts); an empty word, a word that names no key and a key named a
// second time are skipped.
std::vector<int> ParseTabsOrder(std::string_view text, const std::vector<std::string_view>& keys, int maxTabs = 32);
