// The error pane's text. Most texts there are routine and replace each other: the setup
// check's verdict (written again by every paint of the servo matrix; cleared while no receiver
// is connected and no model is open), the pane cleared when no device is left. A notice says
// that an edit was lost, and a warning says what is wrong now (a transmitter whose firmware is
// too old): both have to be read. They hold the pane, whatever refreshes it, until the user's
// first key, mouse button or wheel turn once each of them has been shown for kNoticeReadMs. A
// warning is shown at once, above a notice that holds the pane; notices come one after the
// other, each with a hold of its own. The last routine text written meanwhile is kept and
// shown when the hold ends. A warning read stays above it until what it warns of ends, and
// ends then, read or not: it would say what is no longer true. So does a notice that a device
// is not connected, once that device is back, and the word on a typed number, once another
// number is typed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A device whose absence a notice states: once the device is back the notice would say what
// is no longer true, and it ends.
enum AbsentDevice : int {
    kNoDeviceAbsent = 0,
    kReceiverAbsent = 1,
    kTransmitterAbsent = 2,
    kMuxBoardAbsent = 16,  // plus the board's index
};
constexpr int AbsentMuxBoard(int board) { return kMuxBoardAbsent + board; }

// A text of the status bar: a phrase, in the current language, its %d filled with number or
// its %s with the text of another phrase; or, with phrase 0, a text of no phrase.
struct StatusText {
    StatusText() = default;
    StatusText(int phraseId, std::optional<int> value = std::nullopt) : phrase(phraseId), number(value) {}
    explicit StatusText(std::string plain) : text(std::move(plain)) {}
    static StatusText Naming(int phraseId, int namePhraseId, int absentDevice = kNoDeviceAbsent) {
        StatusText naming(phraseId);
        naming.namePhrase = namePhraseId;
        naming.absent = absentDevice;
        return naming;
    }

    int phrase = 0;
    std::optional<int> number;
    int namePhrase = 0;
    std::string text;
    int absent = kNoDeviceAbsent;  // the device whose absence it states
    bool operator==(const StatusText&) const = default;
};

constexpr uint64_t kNoticeReadMs = 5000;

class StatusNotices {
public:
    // Each returns true when the pane is to show other texts (Shown()).
    bool SetRoutine(const StatusText& text);
    bool ShowWarning(const StatusText& warning, uint64_t nowMs);
    bool ShowNotice(const StatusText& notice, uint64_t nowMs);
    // What the warning warns of has ended: it is shown no more, whether it holds the pane or
    // stays after its hold. A notice held beside it keeps its own time to be read.
    bool EndWarning(const StatusText& warning);
    // A key, mouse button or wheel turn anywhere in the program: it ends a hold that has been read.
    bool OnUserInput(uint64_t nowMs);
    // The device is back: the notices that state its absence end, shown, waiting or read; a
    // notice waiting behind one of them takes the pane with a hold of its own.
    bool EndAbsence(int device, uint64_t nowMs);
    // What the notices that `ends` picks tell is no longer true: they end as the notices of a
    // device that is back do.
    bool EndNotices(const std::function<bool(const StatusText&)>& ends, uint64_t nowMs);

    // The texts the pane shows, one a line from the top: warnings first.
    const std::vector<StatusText>& Shown() const { return m_Shown; }
    // A notice, or a warning not yet read, holds the pane.
    bool Holding() const;

private:
    // Shows what holds the pane.
    bool ShowHeld();
    bool Show(std::vector<StatusText> texts);

    // From then on the first input ends the hold: every text held has been up long enough.
    uint64_t ReadUntil() const;

    struct Held {
        StatusText Text;
        uint64_t ReadUntil;  // shown for kNoticeReadMs by then
        bool Read = false;   // a warning read stands until it ends
        bool operator==(const StatusText& text) const { return Text == text; }
    };
    std::vector<StatusText> m_Shown;
    std::vector<Held> m_Warnings;       // each shown until it ends
    std::deque<StatusText> m_Notices;   // the first one is shown and holds the pane
    uint64_t m_NoticeReadUntil = 0;     // the first notice's time
    StatusText m_Routine;               // the last routine text written
    bool m_bRoutineWaiting = false;     // written during the hold: shown when it ends
};
