// The one-shot device commands and the tunnel, end to end through the pseudo-terminal: the
// request each sends, what it makes of the reply, and that a failed exchange leaves the
// caller's values alone.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "link/pccomm.h"
#include "linkfixture.h"
#include "platform/bytes.h"
#include "platform/messages.h"
#include "simdevice.h"
#include "simmux.h"

namespace {

// One row of the parameterised test: the command, where it goes, the exact request and reply data,
// how to run it, and the text it should produce on success and leave after a failure.
struct CommandCase {
    const char* Name;
    uint16_t Cmd;
    uint8_t Dest;
    std::vector<uint8_t> Request;  // data the device must receive
    std::vector<uint8_t> Reply;    // data it answers with
    // Runs the command; out receives the values it produced (or their untouched start values).
    std::function<bool(CPCComm&, std::string& out)> Run;
    std::string Produced;   // out on success
    std::string Untouched;  // out after a failure
};

// Writes each value in decimal followed by one space, so Join({1, 2}) is "1 2 " and outputs of any
// width compare as one string.
std::string Join(std::initializer_list<uint64_t> values) {
    std::string s;
    for (uint64_t v : values) s += std::to_string(v) + " ";
    return s;
}

std::vector<CommandCase> Cases() {
    std::vector<CommandCase> c;
    // The reply bytes are two little-endian words, 0x1234 and 0x5678; a and b start at 1 and 2 so
    // a failure that wrote nothing is visible.
    c.push_back({"battery test", CMD_BATTERY_TEST, ADDR_RX, {}, {0x34, 0x12, 0x78, 0x56},
                 [](CPCComm& l, std::string& out) {
                     uint16_t a = 1, b = 2;
                     const bool ok = l.RunBatteryTest(&a, &b);
                     out = Join({a, b});
                     return ok;
                 },
                 Join({0x1234, 0x5678}), Join({1, 2})});
    c.push_back({"partner serial", CMD_GET_REMOTE_TX_SERIAL, ADDR_TX, {}, {1, 0, 0, 0, 2, 0, 0, 0},
                 [](CPCComm& l, std::string& out) {
                     uint32_t serial[2] = {7, 8};
                     const bool ok = l.GetRemoteTxSerial(serial);
                     out = Join({serial[0], serial[1]});
                     return ok;
                 },
                 Join({1, 2}), Join({7, 8})});
    // The two serials are sent little-endian, four bytes each, one after the other.
    c.push_back({"set partner serial", CMD_SET_REMOTE_TX_SERIAL, ADDR_TX, {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}, {},
                 [](CPCComm& l, std::string&) { return l.SetRemoteTxSerial(0x11223344, 0x55667788); }, "", ""});
    c.push_back({"clear min and max", CMD_CLEAR_MIN_MAX, ADDR_TX, {}, {},
                 [](CPCComm& l, std::string&) { return l.ClearMinMax(); }, "", ""});
    // The transmitter answers with the mode it took, not the one asked for.
    c.push_back({"scan mode", CMD_SCAN_MODE, ADDR_TX, {2}, {3},
                 [](CPCComm& l, std::string& out) {
                     // Mode goes in as 2 and must come out as the reply's 3.
                     uint8_t mode = 2;
                     const bool ok = l.SetScanMode(&mode);
                     out = Join({mode});
                     return ok;
                 },
                 Join({3}), Join({2})});
    // The argument 9 is sent as four little-endian bytes.
    c.push_back({"servo sync start", CMD_SERVO_SYNC_START, ADDR_RX, {9, 0, 0, 0}, {},
                 [](CPCComm& l, std::string&) { return l.StartServoSync(9); }, "", ""});
    c.push_back({"servo sync abort", CMD_SERVO_SYNC_ABORT, ADDR_RX, {}, {},
                 [](CPCComm& l, std::string&) { return l.AbortServoSync(); }, "", ""});
    c.push_back({"factory defaults", CMD_RESTORE_DEFAULTS, ADDR_TX, {}, {},
                 [](CPCComm& l, std::string&) { return l.RestoreFactoryDefaults(ADDR_TX); }, "", ""});
    // An action request is the action code, a zero byte and then the payload; with a null payload
    // of length 1 a zero byte is sent, as the next case shows. The reply word decides success.
    c.push_back({"bind", CMD_ACTION, ADDR_TX, {ACTION_BIND, 0, 1}, {1, 0},
                 [](CPCComm& l, std::string&) {
                     const uint8_t bind = 1;
                     return l.SendAction(ADDR_TX, ACTION_BIND, 1, &bind, 500);
                 },
                 "", ""});
    c.push_back({"action without payload", CMD_ACTION, ADDR_RX, {ACTION_SAY_VALUE, 0, 0}, {5, 0},
                 [](CPCComm& l, std::string&) { return l.SendAction(ADDR_RX, ACTION_SAY_VALUE, 1, nullptr, 500); }, "", ""});
    // The first text runs on into the second when it is longer than 8 characters.
    c.push_back({"module texts", CMD_GET_BTM_INFO, ADDR_TX, {}, {'B', 'T', 'M', '-', 0xE4, 'b', 'c', 'd', 'e', 'V', '2', 0},
                 [](CPCComm& l, std::string& out) {
                     // Eleven bytes precede the zero; the first text takes them all, the second
                     // comes out as V2, and the one byte above 0x7F comes back as two bytes in the
                     // produced text.
                     std::string a = "a", b = "b";
                     const bool ok = l.GetBtmInfo(a, b);
                     out = a + "|" + b;
                     return ok;
                 },
                 "BTM-\xC3\xA4" "bcdeV2|V2", "a|b"});
    // The reply holds, little-endian, two four-byte values, one two-byte value and four four-byte
    // values, 26 bytes in all.
    c.push_back({"command 0008", CMD_0008, ADDR_RX, {},
                 {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0},
                 [](CPCComm& l, std::string& out) {
                     uint32_t a = 0, b = 0, v[4] = {};
                     uint16_t c16 = 0;
                     const bool ok = l.Command0008(ADDR_RX, &a, &b, &c16, v);
                     out = Join({a, b, c16, v[0], v[1], v[2], v[3]});
                     return ok;
                 },
                 Join({1, 2, 3, 4, 5, 6, 7}), Join({0, 0, 0, 0, 0, 0, 0})});
    // Four reply bytes read as the little-endian value 0x2010.
    c.push_back({"time", CMD_GET_TIME, ADDR_TX, {}, {0x10, 0x20, 0, 0},
                 [](CPCComm& l, std::string& out) {
                     uint32_t t = 5;
                     const bool ok = l.GetTime(ADDR_TX, &t);
                     out = Join({t});
                     return ok;
                 },
                 Join({0x2010}), Join({5})});
    c.push_back({"command 0360", CMD_0360, ADDR_TX, {}, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0},
                 [](CPCComm& l, std::string& out) {
                     uint32_t v[4] = {9, 9, 9, 9};
                     const bool ok = l.Command0360(ADDR_TX, v);
                     out = Join({v[0], v[1], v[2], v[3]});
                     return ok;
                 },
                 Join({1, 2, 3, 4}), Join({9, 9, 9, 9})});
    // A four-byte value, then a two-byte one.
    c.push_back({"command 0370", CMD_0370, ADDR_RX, {}, {1, 0, 0, 0, 2, 0},
                 [](CPCComm& l, std::string& out) {
                     uint32_t a = 9;
                     uint16_t b = 9;
                     const bool ok = l.Command0370(ADDR_RX, &a, &b);
                     out = Join({a, b});
                     return ok;
                 },
                 Join({1, 2}), Join({9, 9})});
    // 0xFF in the lowest byte reads as 255.
    c.push_back({"command 0381", CMD_0381, ADDR_RX, {}, {0xFF, 0, 0, 0},
                 [](CPCComm& l, std::string& out) {
                     uint32_t a = 9;
                     const bool ok = l.Command0381(&a);
                     out = Join({a});
                     return ok;
                 },
                 Join({255}), Join({9})});
    c.push_back({"command 03A0", CMD_03A0, ADDR_TX, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {},
                 [](CPCComm& l, std::string&) { return l.Command03A0(1, 2, 3); }, "", ""});
    // The byte 7 comes first, then 1 as a four-byte little-endian value.
    c.push_back({"command 03A1", CMD_03A1, ADDR_RX, {7, 1, 0, 0, 0}, {},
                 [](CPCComm& l, std::string&) { return l.Command03A1(ADDR_RX, 7, 1); }, "", ""});
    return c;
}

class DeviceCommand : public LinkFixture, public ::testing::WithParamInterface<CommandCase> {
protected:
    // Collects every request with this code from the simulated device's log, read through With.
    std::vector<sim::Request> RequestsOf(uint16_t cmd) {
        return device->With([&](sim::State& s) {
            std::vector<sim::Request> found;
            for (const auto& r : s.Requests) {
                if (r.Cmd == cmd) found.push_back(r);
            }
            return found;
        });
    }
};

TEST_P(DeviceCommand, SendsItsRequestAndTakesItsReplyOnlyOnSuccess) {
    const CommandCase& c = GetParam();
    const std::vector<uint8_t> reply = c.Reply;
    device->SetHandler(c.Dest, c.Cmd, [reply](sim::State&, const sim::Request&, std::vector<uint8_t>& out) {
        out = reply;
        return true;
    });
    StartIdentified();

    std::string out;
    // The first run must succeed, produce the case's values and send exactly one request with the
    // right destination and data.
    EXPECT_TRUE(c.Run(*link, out));
    EXPECT_EQ(out, c.Produced);
    auto requests = RequestsOf(c.Cmd);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Dest, c.Dest);
    EXPECT_EQ(requests[0].Data, c.Request);

    // No reply, a reply with another code, and (for replies that carry values) one too short.
    device->AddFault({c.Cmd, 0, 1, sim::Fault::Drop});
    // After each failed exchange out must hold the start values, so nothing is written on failure.
    EXPECT_FALSE(c.Run(*link, out));
    EXPECT_EQ(out, c.Untouched);
    device->AddFault({c.Cmd, 0, 1, sim::Fault::WrongCommand});
    EXPECT_FALSE(c.Run(*link, out));
    EXPECT_EQ(out, c.Untouched);
    // Cut-by-one replies are tried only when there are values to cut; module texts and actions are
    // left out of this check.
    if (c.Reply.size() > 1 && c.Cmd != CMD_GET_BTM_INFO && c.Cmd != CMD_ACTION) {
        const std::vector<uint8_t> shortReply(c.Reply.begin(), c.Reply.end() - 1);
        device->SetHandler(c.Dest, c.Cmd, [shortReply](sim::State&, const sim::Request&, std::vector<uint8_t>& o) {
            o = shortReply;
            return true;
        });
        EXPECT_FALSE(c.Run(*link, out));
        EXPECT_EQ(out, c.Untouched);
    }
    // At least one failure reached the sink as a WM_COMM_STATE message with FRAME_FAILED.
    EXPECT_GT(sink.Count(WM_COMM_STATE, FRAME_FAILED, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, DeviceCommand, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so every
                             // other character of the case name becomes '_', e.g. "battery test"
                             // gives battery_test.
                             for (const char* p = info.param.Name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                             return name;
                         });

class Commands : public LinkFixture {};

TEST_F(Commands, AnActionSucceedsOnlyWhenItsReplyWordIsNotZero) {
    device->SetHandler(ADDR_TX, CMD_ACTION, [](sim::State&, const sim::Request& r, std::vector<uint8_t>& out) {
        // The reply word echoes the request's third byte, the payload, so a zero payload gives a
        // zero word.
        out = {static_cast<uint8_t>(r.Data.size() > 2 ? r.Data[2] : 0), 0};
        return true;
    });
    StartIdentified();
    const uint8_t quickBind = 2, none = 0;
    // 2 gives a non-zero word and success; 0 gives zero and failure even though the exchange
    // itself completes.
    EXPECT_TRUE(link->SendAction(ADDR_TX, ACTION_BIND, 1, &quickBind, 500));
    EXPECT_FALSE(link->SendAction(ADDR_TX, ACTION_BIND, 1, &none, 500));
    // A payload longer than a frame carries is refused before anything is sent.
    std::vector<uint8_t> big(269, 1);
    EXPECT_FALSE(link->SendAction(ADDR_TX, ACTION_PLAY_SEQUENCE, 269, big.data(), 500));
    EXPECT_TRUE(link->SendAction(ADDR_TX, ACTION_PLAY_SEQUENCE, 268, big.data(), 500));
    // Three requests, not four: the 269-byte payload was refused before sending, 268 being
    // accepted.
    EXPECT_EQ(CountRequests(CMD_ACTION), 3u);
}

TEST_F(Commands, TheTunnelTakesOnlyRepliesOfTheBoards) {
    auto bus = std::make_shared<sim::MuxBus>();
    sim::AttachMuxBoards(*device, bus);
    StartIdentified();

    // A version request to board 1, framed as the MUX link frames it.
    uint8_t frame[281] = {};
    // Both buffers hold 281 bytes; the request is copied into the zeroed start of frame.
    const uint8_t none = 0;
    const auto request = sim::BuildMuxFrame(ADDR_PC, ADDR_MUX, CMD_GET_VERSION, 1, &none, 0);
    std::copy(request.begin(), request.end(), frame);
    uint8_t reply[281];
    // Filled with 0xCC so any byte TunnelFrame does not write stays recognisable.
    std::memset(reply, 0xCC, sizeof reply);
    ASSERT_TRUE(link->TunnelFrame(frame, reply));
    // The reply comes from the MUX to the PC with the same command, a length of 15, board 1 at
    // byte 7 and the word 0x0105 at bytes 9 to 10.
    EXPECT_EQ(reply[1], ADDR_MUX);
    EXPECT_EQ(reply[2], ADDR_PC);
    EXPECT_EQ(GetU16LE(reply + 3), CMD_GET_VERSION);
    EXPECT_EQ(GetU16LE(reply + 5), 15);
    EXPECT_EQ(reply[7], 1);
    EXPECT_EQ(GetU16LE(reply + 9), 0x0105);
    EXPECT_EQ(reply[279], 0xCC);  // 279 bytes, no more

    // The same request to the receiver is answered, but not by the boards.
    frame[2] = ADDR_RX;
    std::memset(reply, 0xCC, sizeof reply);
    // False, and reply keeps its fill, so nothing of the receiver's answer is handed over.
    EXPECT_FALSE(link->TunnelFrame(frame, reply));
    EXPECT_EQ(reply[0], 0xCC);

    // Longer than this link's frames: refused, nothing sent.
    const size_t sent = bus->With([](sim::MuxState& s) { return s.Requests.size(); });
    frame[2] = ADDR_MUX;
    // Bytes 5 to 6 hold the length, here 280, more than this link's frames allow.
    PutU16LE(frame + 5, 280);
    EXPECT_FALSE(link->TunnelFrame(frame, reply));
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return s.Requests.size(); }), sent);
}

}  // namespace
