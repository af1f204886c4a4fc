/*
 * Maps a comma-separated list to indices in keys, keeping each key's first occurrence in text
 * order: "rxbase,,servo,rxbase" against {servo, txbase, rxbase} gives {2, 0}.
 */
#include "app/tabsorder.h"

#include <algorithm>

std::vector<int> ParseTabsOrder(std::string_view text, const std::vector<std::string_view>& keys, int maxTabs) {
    std::vector<int> rows;
    while (!text.empty() && int(rows.size()) < maxTabs) {
        size_t comma = text.find(',');
        std::string_view word = text.substr(0, comma);
        // Without a further comma the rest is used up, and the empty text ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        auto it = std::find(keys.begin(), keys.end(), word);
        if (word.empty() || it == keys.end()) continue;
        int row = int(it - keys.begin());
        // A page has one window and one tab: a repeated key is ignored.
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    }
    return rows;
}
