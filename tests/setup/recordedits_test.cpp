// The edits of a copy, laid over what the device holds when the write goes out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "setup/defaultsetup.h"
#include "setup/recordedits.h"
#include "setup/setupdata.h"

namespace {

TEST(RecordEdits, OnlyTheEditedFieldsGoOverWhatWasReadSince) {
    // The copy the user edited, and the device's record as read after the edit.
    auto base = std::make_unique<SetupData>(DefSetupdata());
    base->RPMDivide = 2;
    base->Debugmask = 1;
    auto edited = std::make_unique<SetupData>(*base);
    edited->RPMDivide = 9;  // only the low byte changes
    auto read = std::make_unique<SetupData>(*base);
    read->RPMDivide = 0x0100;
    read->Debugmask = 0xABCD;

    PendingEdits<SetupData> edits;
    EXPECT_TRUE(edits.Empty());
    edits.Take(*base, *edited);
    EXPECT_FALSE(edits.Empty());
    auto sent = std::make_unique<SetupData>(*read);
    edits.ApplyTo(*sent);
    EXPECT_EQ(+sent->RPMDivide, 9);  // the field whole, never 0x0109
    EXPECT_EQ(+sent->Debugmask, 0xABCDu);
    sent->RPMDivide = read->RPMDivide;
    EXPECT_EQ(std::memcmp(sent.get(), read.get(), sizeof(SetupData)), 0);

    // A further edit made on the link's view (what was read, with the edits) and handed over
    // against it.
    *edited = *read;
    edits.ApplyTo(*edited);
    edited->ValueOption_5203 = 4;
    edits.TakeOver(*read, *edited);
    sent = std::make_unique<SetupData>(*read);
    edits.ApplyTo(*sent);
    EXPECT_EQ(+sent->RPMDivide, 9);
    EXPECT_EQ(+sent->ValueOption_5203, 4);
    EXPECT_EQ(+sent->Debugmask, 0xABCDu);

    // Written; an edit of the same field made while the write ran stays to be sent.
    edited->ValueOption_5203 = 5;
    edits.Take(*sent, *edited);
    edits.ForgetSent(*sent);
    EXPECT_FALSE(edits.Empty());
    auto next = std::make_unique<SetupData>(*sent);
    edits.ApplyTo(*next);
    EXPECT_EQ(+next->ValueOption_5203, 5);
    EXPECT_EQ(+next->RPMDivide, 9);
    edits.ForgetSent(*next);
    EXPECT_TRUE(edits.Empty());
    edits.Take(*base, *edited);
    edits.Clear();
    EXPECT_TRUE(edits.Empty());
}

TEST(RecordEdits, DynamicDataIsEditedByItsMembersAndAFailsafeValueAlone) {
    DynamicData base{};
    DynamicData edited = base;
    edited.FailSafeValues[3] = -300;
    edited.Country = 2;
    DynamicData read = base;
    read.ConDeviceType = 0xC123;
    read.FailSafeValues[4] = 77;
    PendingEdits<DynamicData> edits;
    edits.Take(base, edited);
    edits.ApplyTo(read);
    EXPECT_EQ(+read.FailSafeValues[3], -300);
    EXPECT_EQ(+read.FailSafeValues[4], 77);
    EXPECT_EQ(+read.Country, 2);
    EXPECT_EQ(+read.ConDeviceType, 0xC123);
}

}  // namespace
