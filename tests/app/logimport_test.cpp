// The configuration import from a log header: when it is offered, and what the model holds
// afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "nav/navfile.h"
#include "platform/bytes.h"
#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "setup/tokentable.h"
#include "testapp.h"

namespace {

constexpr uint16_t kLogType = 0xC012;

struct LogImport : ::testing::Test, AppFixtureBase {
    std::unique_ptr<NavLogHeader> header = std::make_unique<NavLogHeader>();

    void SetUp() override {
        lang = MakeTestLang("[13100]\n1=Imported model\n2=Importiertes Modell\n");
        StartApp(ReceiverHardware(0xC001, 12, 5, 96));
        app.m_RxTypes[2].Hardware.DeviceType = kLogType;
        app.m_RxTypes[3].Hardware.DeviceType = kLogType;
        HardwareInfo hw = ReceiverHardware(kLogType, 10, 3, 128);
        WriteHardwareInfo(hw, header->Hardwaredata.Data + 8);
        PutU64LE(header->ProductionData.Data + 10, 4242);
        PutU16LE(header->DynamicData.Data + 8 + 58, 0xD013);
        for (HeaderPacket* h : {&header->Hardwaredata, &header->ProductionData, &header->DynamicData, &header->SetupData})
            h->Present = 1;
        Token(0x0020, {0x88, 0x13});  // WarningAccu 5000
    }
    // A file-form record of the id with these data bytes; returns its slot.
    SetupToken& Token(uint16_t id, std::vector<uint8_t> data, bool goodCrc = true) {
        const size_t i = header->TokenCount();
        uint8_t bytes[sizeof(SetupToken)] = {};
        PutU16LE(bytes + 2, id);
        PutU16LE(bytes + 4, uint16_t(8 + data.size()));
        std::memcpy(bytes + 8, data.data(), data.size());
        PutU16LE(bytes, uint16_t(CalcCrc16(bytes + 2, uint32_t(6 + data.size())) ^ (goodCrc ? 0 : 1)));
        std::memcpy(&header->Tokens[i], bytes, sizeof bytes);
        PutU16LE(header->SetupData.Data + 8, uint16_t(i + 1));
        return header->Tokens[i];
    }
};

}  // namespace

TEST_F(LogImport, OfferedOnlyWithEverySectionTokensAndAKnownType) {
    EXPECT_EQ(app.FindImportType(*header), &app.m_RxTypes[2]);  // the first valid row of the type
    app.m_RxTypes[2].Valid = 0;
    EXPECT_EQ(app.FindImportType(*header), &app.m_RxTypes[3]);
    for (HeaderPacket* h : {&header->Hardwaredata, &header->ProductionData, &header->DynamicData, &header->SetupData}) {
        h->Present = 0;
        EXPECT_EQ(app.FindImportType(*header), nullptr);
        h->Present = 1;
    }
    PutU16LE(header->SetupData.Data + 8, 0);
    EXPECT_EQ(app.FindImportType(*header), nullptr);
    PutU16LE(header->SetupData.Data + 8, 1);
    PutU16LE(header->Hardwaredata.Data + 10, 0xC999);
    EXPECT_EQ(app.FindImportType(*header), nullptr);
}

TEST_F(LogImport, GoodTokensOverTheDefaultImageOthersSkipped) {
    Token(0x0021, {77}, false);              // bad CRC
    Token(0x0999, {1, 2, 3, 4});             // no such token
    Token(0x0700, {0x10, 0x27}).Length = 0;  // filled from a live device: no length
    Token(0x0502, {0x34});                   // FailSafeTimeout, one of its two bytes
    Token(0x0701, {0x10, 0x0E, 0, 0});       // LocalTimeOffset of the flight, 3600: this PC's stays
    const SetupData& defaults = DefSetupdata();

    setenv("TZ", "UTC-3", 1);
    tzset();
    app.m_bModified = 1;
    app.ImportLogConfiguration(*header, *app.FindImportType(*header));
    unsetenv("TZ");
    tzset();

    EXPECT_EQ(+app.m_RxSetupData.WarningAccu, 5000);
    EXPECT_EQ(+app.m_RxSetupData.WarningRange, defaults.WarningRange);
    EXPECT_EQ(+app.m_RxSetupData.AutoPowerOff, defaults.AutoPowerOff);
    EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, (defaults.FailSafeTimeout & 0xFF00) | 0x34);
    EXPECT_EQ(+app.m_RxSetupData.LocalTimeOffset, 3 * 3600);
    EXPECT_EQ(+app.m_TxSetupData.LocalTimeOffset, 3 * 3600);
    EXPECT_EQ(std::memcmp(&app.m_RxSetupData, &app.m_RxSetupDataSaved, sizeof(SetupData)), 0);

    EXPECT_EQ(app.m_strModelPath, "Imported model");
    EXPECT_EQ(app.m_bModelOpen, 1);
    EXPECT_EQ(app.m_bModified, 0);
    EXPECT_EQ(app.m_pRxType, &app.m_RxTypes[2]);
    EXPECT_EQ(+app.m_RxHardwareInfo.Servos, 10);
    EXPECT_EQ(app.m_RxHardwareFlags.Servos, 10);
    EXPECT_EQ(+app.m_RxProductionData.Serial, 4242);
    EXPECT_EQ(+app.m_RxDynamicData.ConDeviceType, 0xD013);
    EXPECT_EQ(std::memcmp(&app.m_TxDynamicData, &DefaultDynamicData(), sizeof(DynamicData)), 0);
    EXPECT_EQ(std::memcmp(&app.m_TxDynamicDataSaved, &app.m_TxDynamicData, sizeof(DynamicData)), 0);
    EXPECT_EQ(+app.m_TxHardwareInfo.DeviceType, 0xD001);
    EXPECT_NE(shell.title.find("Imported model"), std::string::npos);
}

TEST_F(LogImport, AnImageTheCheckSettlesOnlyInASecondPassIsNoEdit) {
    // A servo group whose member comes before its master, and a master that lists its inputs
    // out of order: the first check copies the master's inputs before it sorts them.
    SetupData image = DefSetupdata();
    image.ServoConfig[0].Flags = 0x41;
    image.ServoConfig[1].Flags = 0xC1;
    image.ServoConfig[1].Input[0].Input = 5;
    image.ServoConfig[1].Input[1].Input = 2;
    for (const SetupTokenDescriptor& row : SetupTokenRows()) {
        std::vector<uint8_t> data(row.Size);
        TakeTokenData(image, row.Id, data.data());
        Token(row.Id, data);
    }
    app.ImportLogConfiguration(*header, *app.FindImportType(*header));
    EXPECT_EQ(app.m_bModified, 0);
    EXPECT_EQ(shell.title.find('*'), std::string::npos) << shell.title;
    // The next refresh finds nothing to save either.
    app.OnRxSetupChanged();
    EXPECT_EQ(app.m_bModified, 0);
    EXPECT_EQ(app.m_RxSetupData.ServoConfig[0].Input[0].Input, 2);
}
