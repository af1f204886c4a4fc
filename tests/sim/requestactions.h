// Actions a test hangs on a request the simulated device receives.
#pragma once

#include <utility>
#include <vector>

namespace sim {

// Takes out the actions due for a request: those it matches whose skips are used up; a
// matching action with skips left loses one and stays.
template <typename Entry, typename Matches>
auto TakeDueActions(std::vector<Entry>& entries, Matches matches) {
    std::vector<decltype(Entry::Action)> due;
    for (auto it = entries.begin(); it != entries.end();) {
        if (!matches(*it)) {
            ++it;
        } else if (it->Skip > 0) {
            --it->Skip;
            ++it;
        } else {
            due.push_back(std::move(it->Action));
            it = entries.erase(it);
        }
    }
    return due;
}

}  // namespace sim
