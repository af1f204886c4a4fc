// Pixel rectangles and points of the live views' drawings, in the control's client
// coordinates: right and bottom lie just outside, as the platform's rectangles do.
#pragma once

struct LiveRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    LiveRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const LiveRect&) const = default;
};

struct LivePoint {
    int x = 0, y = 0;
    bool operator==(const LivePoint&) const = default;
};

// At most one repaint per interval; the caller passes the tick count.
class RepaintThrottle {
public:
    explicit RepaintThrottle(unsigned intervalMs) : m_Interval(intervalMs) {}
    bool Due(unsigned long long nowMs) {
        if (m_bStarted && nowMs - m_Last < m_Interval) return false;
        m_bStarted = true;
        m_Last = nowMs;
        return true;
    }
    void Restart() { m_bStarted = false; }

private:
    unsigned m_Interval;
    bool m_bStarted = false;
    unsigned long long m_Last = 0;
};
