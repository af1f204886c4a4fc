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
    std::vector<StatusText> texts = m_Warnings;
    if (!m_Notices.empty()) texts.push_back(m_Notices.front());
    return Show(std::move(texts));
}

bool StatusNotices::SetRoutine(const StatusText& text) {
    if (!Holding()) return Show({text});
    m_Waiting = text;
    return false;
}

bool StatusNotices::ShowWarning(const StatusText& warning, uint64_t nowMs) {
    // Said again while it is to be read, or while it is still shown after it was read: a
    // warning that stays true is said again and again, and takes no new hold while it shows.
    if (Contains(m_Warnings, warning) || (!Holding() && Contains(m_Shown, warning))) return false;
    // A text that joins a hold has its own time to be read.
    m_ReadUntil = nowMs + kNoticeReadMs;
    m_Warnings.push_back(warning);
    return ShowHeld();
}

bool StatusNotices::ShowNotice(const StatusText& notice, uint64_t nowMs) {
    // Said again while it is still to be read: it stays where it is in turn.
    if (Contains(m_Notices, notice)) return false;
    if (!m_Notices.empty()) {
        m_Notices.push_back(notice);
        return false;
    }
    m_ReadUntil = nowMs + kNoticeReadMs;
    m_Notices.push_back(notice);
    return ShowHeld();
}

bool StatusNotices::OnUserInput(uint64_t nowMs) {
    if (!Holding() || nowMs < m_ReadUntil) return false;
    // Everything shown has been read.
    m_Warnings.clear();
    if (!m_Notices.empty()) m_Notices.pop_front();
    if (!m_Notices.empty()) {
        m_ReadUntil = nowMs + kNoticeReadMs;
        return ShowHeld();
    }
    // Nothing written meanwhile: what was held stays until the next text.
    if (!m_Waiting) return false;
    const StatusText next = *m_Waiting;
    m_Waiting.reset();
    return Show({next});
}
