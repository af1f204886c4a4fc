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

uint64_t StatusNotices::ReadUntil() const {
    uint64_t until = m_Notices.empty() ? 0 : m_NoticeReadUntil;
    for (const Held& warning : m_Warnings) until = std::max(until, warning.ReadUntil);
    return until;
}

bool StatusNotices::SetRoutine(const StatusText& text) {
    m_Routine = text;
    if (!Holding()) return Show({text});
    m_bRoutineWaiting = true;
    return false;
}

bool StatusNotices::ShowWarning(const StatusText& warning, uint64_t nowMs) {
    // Said again while it is to be read, or while it is still shown after it was read: a
    // warning that stays true is said again and again, and takes no new hold while it shows.
    if (Contains(m_Warnings, warning) || (!Holding() && Contains(m_Shown, warning))) return false;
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
    if (held != m_Warnings.end()) {
        m_Warnings.erase(held);
        if (Holding()) return ShowHeld();
        // Nothing left to read: the routine text it held back, or the one shown before it.
        m_bRoutineWaiting = false;
        return Show({m_Routine});
    }
    // Still shown after its hold, as nothing has come since.
    if (!Contains(m_Shown, warning)) return false;
    std::vector<StatusText> rest = m_Shown;
    std::erase(rest, warning);
    return Show(rest.empty() ? std::vector<StatusText>{m_Routine} : std::move(rest));
}

bool StatusNotices::OnUserInput(uint64_t nowMs) {
    if (!Holding() || nowMs < ReadUntil()) return false;
    // Everything shown has been read.
    m_Warnings.clear();
    if (!m_Notices.empty()) m_Notices.pop_front();
    if (!m_Notices.empty()) {
        m_NoticeReadUntil = nowMs + kNoticeReadMs;
        return ShowHeld();
    }
    // Nothing written meanwhile: what was held stays until the next text.
    if (!m_bRoutineWaiting) return false;
    m_bRoutineWaiting = false;
    return Show({m_Routine});
}
