#include "app/statusnotice.h"

#include <algorithm>

bool StatusNotices::Show(const StatusText& text) {
    if (text == m_Shown) return false;
    m_Shown = text;
    return true;
}

bool StatusNotices::SetRoutine(const StatusText& text) {
    if (!Holding()) return Show(text);
    m_Waiting = text;
    return false;
}

bool StatusNotices::ShowNotice(const StatusText& notice, uint64_t nowMs) {
    // Said again while it is still to be read: it stays where it is in turn.
    if (std::find(m_Notices.begin(), m_Notices.end(), notice) != m_Notices.end()) return false;
    m_Notices.push_back(notice);
    if (m_Notices.size() > 1) return false;
    m_ReadUntil = nowMs + kNoticeReadMs;
    return Show(notice);
}

bool StatusNotices::OnUserInput(uint64_t nowMs) {
    if (!Holding() || nowMs < m_ReadUntil) return false;
    m_Notices.pop_front();
    if (Holding()) {
        m_ReadUntil = nowMs + kNoticeReadMs;
        return Show(m_Notices.front());
    }
    // Nothing written meanwhile: the notice stays until the next text.
    if (!m_Waiting) return false;
    const StatusText next = *m_Waiting;
    m_Waiting.reset();
    return Show(next);
}
