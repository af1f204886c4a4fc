#include "app/statusnotice.h"

#include <algorithm>

namespace {
bool Contains(const auto& texts, const StatusText& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
}  // namespace

bool StatusNotices::Show(std::vector<StatusText> texts) {
    if (texts == m_Shown) return false;
    m_Shown = std::move(texts);
    return true;
}

bool StatusNotices::ShowHeld() {
    std::vector<StatusText> texts;
    for (const Held& warning : m_Warnings) texts.push_back(warning.Text);
    if (!m_Notices.empty()) texts.push_back(m_Notices.front());
    return Show(std::move(texts));
}

bool StatusNotices::Holding() const {
    return !m_Notices.empty() || std::any_of(m_Warnings.begin(), m_Warnings.end(), [](const Held& w) { return !w.Read; });
}

uint64_t StatusNotices::ReadUntil() const {
    uint64_t until = m_Notices.empty() ? 0 : m_NoticeReadUntil;
    for (const Held& warning : m_Warnings)
        if (!warning.Read) until = std::max(until, warning.ReadUntil);
    return until;
}

bool StatusNotices::SetRoutine(const StatusText& text) {
    m_Routine = text;
    if (!Holding() && m_Warnings.empty()) return Show({text});
    m_bRoutineWaiting = true;
    // Below warnings that were read: it waits for them to end, and a notice read before goes.
    return Holding() ? false : ShowHeld();
}

bool StatusNotices::ShowWarning(const StatusText& warning, uint64_t nowMs) {
    // Said again while it is shown, to be read or read already: it takes no new hold.
    if (Contains(m_Warnings, warning)) return false;
    // A text that joins a hold has its own time to be read.
    m_Warnings.push_back({warning, nowMs + kNoticeReadMs});
    return ShowHeld();
}

bool StatusNotices::ShowNotice(const StatusText& notice, uint64_t nowMs) {
    // Said again while it is still to be read: it stays where it is in turn.
    if (Contains(m_Notices, notice)) return false;
    m_Notices.push_back(notice);
    if (m_Notices.size() > 1) return false;
    m_NoticeReadUntil = nowMs + kNoticeReadMs;
    return ShowHeld();
}

bool StatusNotices::EndWarning(const StatusText& warning) {
    const auto held = std::find(m_Warnings.begin(), m_Warnings.end(), warning);
    if (held == m_Warnings.end()) return false;
    m_Warnings.erase(held);
    if (Holding()) return ShowHeld();
    // The routine text it held back, once no warning is left to stand above it.
    if (m_Warnings.empty() && m_bRoutineWaiting) {
        m_bRoutineWaiting = false;
        return Show({m_Routine});
    }
    // Nothing written since its hold: the rest stays, or the text shown before it.
    std::vector<StatusText> rest = m_Shown;
    std::erase(rest, warning);
    return Show(rest.empty() ? std::vector<StatusText>{m_Routine} : std::move(rest));
}

bool StatusNotices::OnUserInput(uint64_t nowMs) {
    if (!Holding() || nowMs < ReadUntil()) return false;
    // Everything shown has been read. A warning stays until what it warns of ends.
    for (Held& warning : m_Warnings) warning.Read = true;
    if (!m_Notices.empty()) m_Notices.pop_front();
    if (!m_Notices.empty()) {
        m_NoticeReadUntil = nowMs + kNoticeReadMs;
        return ShowHeld();
    }
    // Nothing written meanwhile: what was held stays until the next text.
    if (!m_bRoutineWaiting) return false;
    if (!m_Warnings.empty()) return ShowHeld();
    m_bRoutineWaiting = false;
    return Show({m_Routine});
}

bool StatusNotices::EndAbsence(int device, uint64_t nowMs) {
    if (device == kNoDeviceAbsent) return false;
    return EndNotices([device](const StatusText& text) { return text.absent == device; }, nowMs);
}

bool StatusNotices::EndNotices(const std::function<bool(const StatusText&)>& ends, uint64_t nowMs) {
    const bool firstEnds = !m_Notices.empty() && ends(m_Notices.front());
    const size_t ended = std::erase_if(m_Notices, ends);
    if (ended == 0 && std::none_of(m_Shown.begin(), m_Shown.end(), ends)) return false;
    if (firstEnds && !m_Notices.empty()) m_NoticeReadUntil = nowMs + kNoticeReadMs;
    if (Holding() || !m_Warnings.empty()) return ShowHeld();
    // Nothing left to hold the pane: the routine text, written during the hold or before it.
    m_bRoutineWaiting = false;
    return Show({m_Routine});
}
