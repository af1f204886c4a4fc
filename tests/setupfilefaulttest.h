// Checks a model or MUX board file's fault against the one a test expects.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "setup/setupfilefault.h"

// The reason and name always; the line, the bytes there and the bytes needed when the
// expected fault gives them (not 0).
inline void ExpectFault(const SetupFileFault& got, const SetupFileFault& want, const std::string& what) {
    EXPECT_EQ(got.reason, want.reason) << what;
    EXPECT_EQ(got.name, want.name) << what;
    if (want.line) {
        EXPECT_EQ(got.line, want.line) << what;
    }
    if (want.have) {
        EXPECT_EQ(got.have, want.have) << what;
    }
    if (want.need) {
        EXPECT_EQ(got.need, want.need) << what;
    }
}
