// The checks of a benchmark against their limits: each figure is printed beside its limit and
// "OVER" when past it, and the run ends with an exit status that says whether any was, so a
// script can trust it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class BenchChecks {
public:
    // Records a check whose line the caller printed; a failed one is named again at the end.
    bool Note(const std::string& what, bool within) {
        if (!within) m_over.push_back(what);
        return within;
    }

    // "what  value (limit L)" with value and limit in the same unit.
    bool Ratio(const std::string& what, double value, double limit, const char* unit = "") {
        std::printf("%-56s %8.2f%s (limit %.1f%s)%s\n", what.c_str(), value, unit, limit, unit,
                    value <= limit ? "" : "  OVER");
        return Note(what, value <= limit);
    }

    // Prints the checks over their limits, if any; the process's exit status.
    int ExitStatus() const {
        if (m_over.empty()) {
            std::printf("all checks within their limits\n");
            return 0;
        }
        std::printf("%zu check(s) over their limits:\n", m_over.size());
        for (const std::string& what : m_over) std::printf("  OVER: %s\n", what.c_str());
        return 1;
    }

private:
    std::vector<std::string> m_over;
};
