// Helpers of the live views' tests: packed 12-bit value arrays and a test data model.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/testapp.h"
#include "simrfrecords.h"

using sim::Packed12;

inline MeasValueTable::OptionIntFn NoMeasOptions() {
    return [](const std::string&, int&) { return false; };
}
