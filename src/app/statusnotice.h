// The error pane's text. Most texts there are routine and replace each other: the setup
// check's verdict (written again by every paint of the servo matrix), the pane cleared when no
// device is left. A notice says that an edit was lost and has to be read: it holds the pane,
// whatever refreshes it, until the user's first key or mouse button once it has been shown
// for kNoticeReadMs. The last routine text written meanwhile is kept and shown when the hold
// ends; a notice that comes while another holds is shown after it, with a hold of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

// A text of the status bar: a phrase, in the current language, its %d filled with number;
// or, with phrase 0, a text of no phrase.
struct StatusText {
    StatusText() = default;
    StatusText(int phraseId, std::optional<int> value = std::nullopt) : phrase(phraseId), number(value) {}
    explicit StatusText(std::string plain) : text(std::move(plain)) {}

    int phrase = 0;
    std::optional<int> number;
    std::string text;
    bool operator==(const StatusText&) const = default;
};

constexpr uint64_t kNoticeReadMs = 5000;

class StatusNotices {
public:
    // Each returns true when the pane is to show another text (Shown()).
    bool SetRoutine(const StatusText& text);
    bool ShowNotice(const StatusText& notice, uint64_t nowMs);
    // A key or mouse button pressed anywhere in the program: it ends a hold that has been read.
    bool OnUserInput(uint64_t nowMs);

    const StatusText& Shown() const { return m_Shown; }
    bool Holding() const { return !m_Notices.empty(); }

private:
    bool Show(const StatusText& text);

    StatusText m_Shown;
    std::deque<StatusText> m_Notices;   // the first one is shown and holds the pane
    uint64_t m_ReadUntil = 0;           // the first notice's hold ends on no input before this
    std::optional<StatusText> m_Waiting;  // the last routine text written during the hold
};
