#include <gtest/gtest.h>

#include <cstring>

#include "app/testapp.h"
#include "platform/format.h"

namespace {

struct DataModel : ::testing::Test, AppFixtureBase {
    void SetUp() override { StartApp(ReceiverHardware(0xC001, 12, 5, 96)); }
    void OpenModel() {
        app.CheckSetupdata();
        app.m_RxSetupDataSaved = app.m_RxSetupData;
        app.m_TxSetupDataSaved = app.m_TxSetupData;
        app.m_RxDynamicDataSaved = app.m_RxDynamicData;
        app.m_TxDynamicDataSaved = app.m_TxDynamicData;
        app.m_strModelPath = "/models/glider.kst";
        app.m_bModelOpen = 1;
        app.m_bModified = 0;
        app.UpdateTitle();
    }
};

}  // namespace

TEST_F(DataModel, StartUpState) {
    EXPECT_EQ(app.m_pRxType, &app.m_RxTypes[4]);
    EXPECT_EQ(app.m_pTxType, &app.m_TxTypes[0]);
    EXPECT_EQ(+app.m_RxHardwareInfo.DeviceType, 0xC001);
    EXPECT_EQ(app.m_RxHardwareFlags.Servos, 12);
    EXPECT_EQ(+app.m_RxSetupData.Curve[200].Points[32], 1024);
    EXPECT_EQ(+app.m_TxSetupData.Curve[200].Points[32], 0);
    EXPECT_EQ(std::memcmp(&app.m_RxDynamicData, &DefaultDynamicData(), sizeof(DynamicData)), 0);
    EXPECT_EQ(app.m_strModelImagePath, "/tmp/kestrova.jpg");

    // Fewer than five receiver rows: no current receiver type, and nothing reads through null.
    CVorlantaApp bare;
    bare.InitDataModel("/tmp");
    EXPECT_EQ(bare.m_pRxType, nullptr);
    bare.OnRxSetupChanged();
    EXPECT_EQ(bare.m_RxSetupData.ServoConfig[0].Input[0].Input, 0xFF);
}

TEST_F(DataModel, EditsMarkTheModelAndReachTheDevice) {
    // No model: nothing is marked; a connected receiver still gets the image.
    app.m_bRxConnected = 1;
    app.m_RxSetupData.WarningAccu = 4000;
    app.OnRxSetupChanged();
    EXPECT_FALSE(app.m_bModified);
    EXPECT_EQ(link.writes, std::vector<std::string>{"rx setup"});

    OpenModel();
    EXPECT_EQ(shell.title.find('*'), std::string::npos);
    app.m_RxSetupData.Curve[100].Points[3] = 5;  // beyond the receiver's 96 curves
    app.OnRxSetupChanged();
    EXPECT_FALSE(app.m_bModified);

    app.m_RxSetupData.FailSafeTimeout = 900;
    app.OnRxSetupChanged();
    EXPECT_TRUE(app.m_bModified);
    EXPECT_NE(shell.title.find("glider.kst*"), std::string::npos);

    app.m_RxSetupData.FailSafeTimeout = app.m_RxSetupDataSaved.FailSafeTimeout;  // undone by hand
    app.OnRxSetupChanged();
    EXPECT_TRUE(app.m_bModified);

    app.CloseModel();
    EXPECT_FALSE(app.m_bModelOpen || app.m_bModified);
}

TEST_F(DataModel, AnOpenedModelIsNotMarkedByTheCheckAlone) {
    // A member before its master, whose inputs stand out of order: one pass of the check copies
    // them unsorted; a model opened so was marked modified by the next refresh with no edit.
    app.m_RxSetupData.ServoConfig[0].Flags = 0x41;
    app.m_RxSetupData.ServoConfig[1].Flags = 0xC1;
    app.m_RxSetupData.ServoConfig[1].Input[0].Input = 5;
    app.m_RxSetupData.ServoConfig[1].Input[1].Input = 2;
    OpenModel();
    app.OnRxSetupChanged();
    EXPECT_FALSE(app.m_bModified);
    EXPECT_EQ(app.m_RxSetupData.ServoConfig[0].Input[0].Input, app.m_RxSetupData.ServoConfig[1].Input[0].Input);
}

TEST_F(DataModel, DynamicDataAndTransmitterEdits) {
    OpenModel();
    app.m_bTxConnected = 1;
    app.m_TxDynamicData.Country = 3;
    app.OnTxDynamicDataChanged();
    EXPECT_TRUE(app.m_bModified);
    EXPECT_EQ(link.writes, std::vector<std::string>{"tx dynamic"});

    // A device read again brings the serial it tells of itself, which is never written to it:
    // no edit of the model. The partner's serial is one.
    OpenModel();
    app.m_TxDynamicData.TxSerial = 0x1111;
    app.OnTxDynamicDataChanged();
    app.m_RxDynamicData.RxSerial = 0x2222;
    app.OnRxDynamicDataChanged();
    EXPECT_FALSE(app.m_bModified);
    app.m_TxDynamicData.RxSerial = 0x2222;
    app.OnTxDynamicDataChanged();
    EXPECT_TRUE(app.m_bModified);
    OpenModel();
    app.m_RxDynamicData.TxSerial = 0x1111;
    app.OnRxDynamicDataChanged();
    EXPECT_TRUE(app.m_bModified);

    OpenModel();
    app.m_TxSetupData.FailSafeTimeout = 1;  // not a transmitter token
    app.OnTxSetupChanged();
    EXPECT_FALSE(app.m_bModified);
    app.m_TxSetupData.Country = 2;
    app.OnTxSetupChanged();
    EXPECT_TRUE(app.m_bModified);
}

TEST_F(DataModel, TitleText) {
    EXPECT_EQ(app.TitleText(), "Vorlanta     V2.59,    Tx: - -,    Rx: - -");
    OpenModel();
    app.m_bRxConnected = 1;
    app.m_RxVersion.FW = 0x0105;
    app.m_bTxConnected = 1;
    app.m_TxVersion.FW = 0x0A00;
    EXPECT_EQ(app.TitleText(), "Vorlanta - /models/glider.kst    V2.59,    Tx: Tx 0 V10.00,    Rx: Rx 0 V1.05");
}

TEST_F(DataModel, NamesCountriesAndFlags) {
    EXPECT_EQ(app.GetRxTypeName(0xC001), "Rx 0");  // two valid rows: the lower index
    EXPECT_EQ(app.GetRxTypeName(0x12AB), "unknown (12AB)");
    EXPECT_EQ(app.GetAccessoryTypeName(0x0001), "unknown (0001)");
    struct Case {
        uint32_t code;
        const char* text;
    };
    for (const Case& c : {Case{0, "General"}, Case{1, "France"}, Case{2, "Other country"}, Case{3, "Other country"},
                          Case{5, "3 Channels: #0, #40, #80"}, Case{99, "Other country"}})
        EXPECT_EQ(app.GetCountryText(c.code), c.text) << c.code;

    app.m_RxSetupData.SumServoConfig.Enabled = 1;
    app.m_RxSetupData.SumServoConfig.ServoCount = 8;
    app.UpdateRxHardwareFlags();
    EXPECT_EQ(app.m_RxHardwareFlags.Servos, 8);
    app.m_RxSetupData.SumServoConfig.Enabled = 0;
    app.m_RxHardwareInfo.DeviceType = 0xC325;
    app.UpdateRxHardwareFlags();
    EXPECT_EQ(app.m_RxHardwareFlags.Servos, 12);
    EXPECT_EQ(app.m_RxHardwareFlags.Flags & 1, 1u);
}

// The verdict is told of a connected receiver's setup or an open model's, not of the working
// image alone; the model closed with no receiver takes it away.
TEST_F(DataModel, SetupCheckReportsInTheErrorPane) {
    struct Case {
        bool rxConnected, modelOpen;
        int phrase;
    };
    for (const Case c : {Case{false, false, 0}, Case{true, false, 11200}, Case{false, true, 11200}, Case{true, true, 11200}}) {
        SCOPED_TRACE(testing::Message() << c.rxConnected << c.modelOpen);
        app.m_bRxConnected = c.rxConnected;
        app.m_bModelOpen = c.modelOpen;
        shell.SetStatusError("stale");
        app.OnRxSetupChanged();
        EXPECT_EQ(shell.errorPhrase, c.phrase);
        EXPECT_EQ(shell.error, "");
        EXPECT_EQ(app.m_strCheckStatus, "Setup checked");
    }
    EXPECT_EQ(+app.m_RxSetupData.Curve[0].Mask, 0x01010101u);
    app.m_bRxConnected = 0;
    app.CloseModel();
    EXPECT_EQ(shell.errorPhrase, 0);
}

TEST(DataModelLink, EditsReachTheLinksWorkCopy) {
    auto lang = MakeTestLang();
    CVorlantaApp app;
    app.m_pLang = lang.get();
    app.InitDataModel("/tmp");
    app.m_bRxConnected = 1;
    app.m_RxSetupData.FailSafeTimeout = 1234;
    app.OnRxSetupChanged();
    EXPECT_EQ(+app.m_Comm.GetRxSetupData()->FailSafeTimeout, 1234);
    app.m_TxDynamicData.Country = 5;
    app.OnTxDynamicDataChanged();  // transmitter not connected: the link's copy stays
    EXPECT_EQ(app.m_Comm.GetTxDynamicData()->Country, 0);
}
