#include "nav/navsamplelist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "nav/navvalues.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMetresPerDegree = 111119.99988555908;
constexpr double kPi = 3.1415927410125732;  // the single-precision value, as the views use it
constexpr double kDaySeconds = 86400;

void Fold(double& min, double& max, double v) {
    if (std::isnan(v)) return;
    if (std::isnan(min) || v < min) min = v;
    if (std::isnan(max) || v > max) max = v;
}

// Asks for the lines of the next sample's values while this one is worked on: the walks
// over the list wait on memory, not on arithmetic.
void PrefetchValues(const NavSample* s) {
    if (!s) return;
    const char* p = reinterpret_cast<const char*>(&s->Values());
    for (size_t at = 0; at < sizeof(NavSampleData); at += 64) __builtin_prefetch(p + at);
}

// The values and the position; the sub-samples are folded apart.
void FoldSample(NavSampleData& mn, NavSampleData& mx, const NavSample& s) {
    const NavSampleData& d = s.Values();
    for (int i = 0; i < kNavValueCount; ++i) Fold(mn.value[i], mx.value[i], d.value[i]);
    if (s.HasGpsFix()) {
        Fold(mn.longitude, mx.longitude, d.longitude);
        Fold(mn.latitude, mx.latitude, d.latitude);
        Fold(mn.altitude, mx.altitude, d.altitude);
    }
}

// The start of the last continuous stretch of time: the first sample more than a day away
// from the start before it. Value 1 is the packets' own time and is never changed here, so
// the rule gives the same result however often it runs. A live second after rows read from
// a file starts none: a file opened while live keeps the times it shows alone, and the live
// seconds follow on its time base, whatever their day.
class StretchStart {
public:
    StretchStart(NavSample* start, bool afterFile)
        : m_start(start), m_t0(start->value(kNavUtcTime)), m_afterFile(afterFile) {}
    void See(NavSample* s) {
        if (s->ArrivedLive()) {
            if (m_afterFile) return;
        } else {
            m_afterFile = true;
        }
        const double t = s->value(kNavUtcTime);
        if (std::fabs(t - m_t0) > kDaySeconds) {
            m_start = s;
            m_t0 = t;
        }
    }
    NavSample* Start() const { return m_start; }
    bool AfterFile() const { return m_afterFile; }

private:
    NavSample* m_start;
    double m_t0;
    bool m_afterFile;
};

// FoldSample over the samples from head on; the stretch's start is followed on the same walk. NaN
// fails both comparisons and is passed over; the counts of present values tell an extreme
// that stayed at infinity from none, so that the inner loop needs no branch.
void FoldSamples(NavSampleData& mn, NavSampleData& mx, NavSample* head, StretchStart& stretchOut) {
    StretchStart stretch = stretchOut;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double lo[kNavValueCount], hi[kNavValueCount], present[kNavValueCount];
    for (int i = 0; i < kNavValueCount; ++i) {
        lo[i] = std::isnan(mn.value[i]) ? kInf : mn.value[i];
        hi[i] = std::isnan(mx.value[i]) ? -kInf : mx.value[i];
        present[i] = 0;
    }
    for (NavSample* s = head; s; s = s->next) {
        PrefetchValues(s->next);
        stretch.See(s);
        const double* v = s->Values().value;
        for (int i = 0; i < kNavValueCount; ++i) {
            lo[i] = v[i] < lo[i] ? v[i] : lo[i];
            hi[i] = v[i] > hi[i] ? v[i] : hi[i];
            present[i] += v[i] == v[i] ? 1.0 : 0.0;
        }
        if (s->HasGpsFix()) {
            const NavSampleData& d = s->Values();
            Fold(mn.longitude, mx.longitude, d.longitude);
            Fold(mn.latitude, mx.latitude, d.latitude);
            Fold(mn.altitude, mx.altitude, d.altitude);
        }
    }
    for (int i = 0; i < kNavValueCount; ++i) {
        if (present[i] > 0 || !std::isnan(mn.value[i])) mn.value[i] = lo[i];
        if (present[i] > 0 || !std::isnan(mx.value[i])) mx.value[i] = hi[i];
    }
    stretchOut = stretch;
}

void FoldSubSampleExtremes(NavSampleData& mn, NavSampleData& mx, const NavSubSampleExtremes& sub) {
    for (int i = 0; i < kNavValueCount; ++i) {
        if (!std::isnan(sub.min[i]) && (std::isnan(mn.value[i]) || sub.min[i] < mn.value[i])) mn.value[i] = sub.min[i];
        if (!std::isnan(sub.max[i]) && (std::isnan(mx.value[i]) || sub.max[i] > mx.value[i])) mx.value[i] = sub.max[i];
    }
}

void SetRange(NavSampleData& mn, NavSampleData& mx, int index, double low, double high) {
    mn.value[index] = low;
    mx.value[index] = high;
}

}  // namespace

void MetresFromLatLon(double longitude, double latitude, double refLongitude, double refLatitude, double& east,
                      double& north) {
    north = (latitude - refLatitude) * kMetresPerDegree;
    east = (longitude - refLongitude) * kMetresPerDegree * std::cos(refLatitude * kPi / 180);
}

NavSampleList::NavSampleList()
    : m_min(std::make_unique<NavSampleData>()),
      m_max(std::make_unique<NavSampleData>()),
      m_possibleMin(std::make_unique<NavSampleData>()),
      m_possibleMax(std::make_unique<NavSampleData>()),
      m_foldedMin(std::make_unique<NavSampleData>()),
      m_foldedMax(std::make_unique<NavSampleData>()),
      m_normLow(std::make_unique<double[]>(kNavValueCount)),
      m_normRange(std::make_unique<double[]>(kNavValueCount)) {}

NavSampleList::~NavSampleList() {
    while (m_head) {
        NavSample* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

void NavSampleList::NotifyChange(NavSampleChange change) {
    if (m_listener) m_listener->OnSamplesChanged(change);
}

NavSample* NavSampleList::AppendToList(std::unique_ptr<NavSample> sample) {
    // Its sub-samples were not folded in as it was decoded.
    m_subExtremesValid = false;
    return Link(sample.release());
}

NavSample* NavSampleList::Link(NavSample* s) {
    s->prev = m_tail;
    s->next = nullptr;
    if (m_tail) {
        m_tail->next = s;
    } else {
        m_head = s;
        m_firstFix = s;
    }
    m_tail = s;
    if (!m_firstFix->HasGpsFix() && s->HasGpsFix()) m_firstFix = s;
    s->sequence = m_count++;
    ++m_size;
    return s;
}

NavSample* NavSampleList::AppendBundle(const PacketBundle& bundle) {
    return Link(new NavSample(bundle, m_head, m_subExtremesValid ? &m_subExtremes : nullptr));
}

NavSample* NavSampleList::AppendLiveBundle(const PacketBundle& bundle) {
    NavSample* s = AppendBundle(bundle);
    s->m_live = true;
    return s;
}

void NavSampleList::TakeSamples(NavSampleList& other) {
    NavSample* s = other.m_head;
    other.m_head = other.m_tail = other.m_firstFix = other.m_start = nullptr;
    other.m_size = 0;
    other.m_count = 0;
    if (m_subExtremesValid && other.m_subExtremesValid) m_subExtremes.Merge(other.m_subExtremes);
    else m_subExtremesValid = false;
    other.m_subExtremes.Clear();
    other.m_subExtremesValid = true;
    other.m_recountValid = false;
    while (s) {
        NavSample* next = s->next;
        Link(s);
        s = next;
    }
}

void NavSampleList::Unlink(NavSample* s) {
    if (s->prev) s->prev->next = s->next;
    else m_head = s->next;
    if (s->next) s->next->prev = s->prev;
    else m_tail = s->prev;
    if (m_firstFix == s) {
        NavSample* fix = s->next;
        while (fix && !fix->HasGpsFix()) fix = fix->next;
        m_firstFix = fix ? fix : m_head;
    }
    // The start sample is found again by the next recomputation; until then it must not
    // point at a sample that is gone.
    if (m_start == s) m_start = m_head;
    --m_size;
    m_subExtremesValid = false;
    m_recountValid = false;
}

void NavSampleList::ClearSamples() {
    NotifyChange(NavSampleChange::Clearing);
    m_firstFix = nullptr;
    m_start = nullptr;
    while (m_head) {
        NavSample* s = m_head;
        Unlink(s);
        delete s;
    }
    m_count = 0;
    m_subExtremes.Clear();
    m_subExtremesValid = true;
    m_recountValid = false;
    NotifyChange(NavSampleChange::Cleared);
}

NavSample* NavSampleList::FindSample(uint32_t sequence, bool nearest) const {
    NavSample* best = nullptr;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (NavSample* s = m_head; s; s = s->next) {
        if (!nearest) {
            if (s->sequence == sequence) return s;
            continue;
        }
        const int64_t distance = std::llabs(static_cast<int64_t>(s->sequence) - static_cast<int64_t>(sequence));
        if (distance < bestDistance) {
            best = s;
            bestDistance = distance;
        }
    }
    return best;
}

bool NavSampleList::DeleteSample(uint32_t sequence) {
    NavSample* s = FindSample(sequence, false);
    if (!s) return false;
    Unlink(s);
    delete s;
    NotifyChange(NavSampleChange::Modified);
    return true;
}

void NavSampleList::DeleteSample(NavSample* s) {
    Unlink(s);
    delete s;
    NotifyChange(NavSampleChange::Modified);
}

void NavSampleList::RecalcExtents(NavSample* sample) {
    if (!m_head) return;
    if (sample && RecountAppendedRow(sample)) return;
    NavSampleData& mn = *m_min;
    NavSampleData& mx = *m_max;
    mn = m_firstFix->Values();
    mx = m_firstFix->Values();
    m_recountRefPosition[0] = mn.longitude;
    m_recountRefPosition[1] = mn.latitude;
    m_recountRefPosition[2] = mn.altitude;
    SetRange(mn, mx, kNavTxSenderOk, 0, 1);
    SetRange(mn, mx, kNavRxBattery, 1, 2);
    SetRange(mn, mx, kNavFailsafe, 0, 1);
    StretchStart stretch(m_head, false);
    FoldSamples(mn, mx, m_head, stretch);
    m_start = stretch.Start();
    m_recountAfterFile = stretch.AfterFile();
    *m_foldedMin = mn;
    *m_foldedMax = mx;
    if (!m_subExtremesValid) {
        m_subExtremes.Clear();
        for (NavSample* s = m_head; s; s = s->next) s->FoldSubSamples(m_subExtremes);
        m_subExtremesValid = true;
    }
    FoldSubSampleExtremes(mn, mx, m_subExtremes);
    m_recountValid = true;
    FinishRecount(m_head, 0, 0);
}

// A live row changes the extremes by its own values only, as long as the older samples keep
// what the last recount gave them: the same stretch of time, the same reference sample, and
// the extremes that recount started from that sample. Each row costs the same on any log.
bool NavSampleList::RecountAppendedRow(NavSample* s) {
    if (!m_recountValid || !m_subExtremesValid || s != m_tail || !s->prev || s->prev != m_recountTail) return false;
    // A first fix arriving moves the reference sample, the origin of every local metre.
    if (m_firstFix != m_recountFirstFix) return false;
    const double position[3] = {m_firstFix->longitude(), m_firstFix->latitude(), m_firstFix->altitude()};
    if (std::memcmp(position, m_recountRefPosition, sizeof position) != 0) return false;
    // A new stretch of time moves every relative time.
    StretchStart stretch(m_start, m_recountAfterFile);
    stretch.See(s);
    if (stretch.Start() != m_start) return false;
    m_recountAfterFile = stretch.AfterFile();
    // The folded extremes keep the relative times as they now are; the row's own is its
    // relative time as the recount below leaves it.
    NavSampleData& fmn = *m_foldedMin;
    NavSampleData& fmx = *m_foldedMax;
    const double elapsedMin = fmn.value[kNavElapsed], elapsedMax = fmx.value[kNavElapsed];
    FoldSample(fmn, fmx, *s);
    fmn.value[kNavElapsed] = elapsedMin;
    fmx.value[kNavElapsed] = elapsedMax;
    const double distanceMin = m_min->value[kNavDistance], distanceMax = m_max->value[kNavDistance];
    *m_min = fmn;
    *m_max = fmx;
    FoldSubSampleExtremes(*m_min, *m_max, m_subExtremes);
    FinishRecount(s, distanceMin, distanceMax, true);
    return true;
}

// A whole recount folds every sample's values as they are: the old samples' as the last one
// left them, which is what the folded extremes kept, and the new samples'. The stretch's
// start and the reference sample stay, so the old samples' relative times, local metres
// and distances stay too; anything else takes the whole recount.
void NavSampleList::RecalcExtentsAfterAppend() {
    NavSample* first = m_recountValid && m_recountTail ? m_recountTail->next : nullptr;
    if (!first || !m_subExtremesValid || m_firstFix != m_recountFirstFix || !m_firstFix->HasGpsFix()) {
        RecalcExtents(nullptr);
        return;
    }
    NavSampleData mn = *m_foldedMin, mx = *m_foldedMax;
    StretchStart stretch(m_start, m_recountAfterFile);
    FoldSamples(mn, mx, first, stretch);
    if (stretch.Start() != m_start) {
        RecalcExtents(nullptr);
        return;
    }
    m_recountAfterFile = stretch.AfterFile();
    // The new samples' relative times are folded as the recount leaves them.
    const double elapsedMin = m_foldedMin->value[kNavElapsed], elapsedMax = m_foldedMax->value[kNavElapsed];
    *m_foldedMin = mn;
    *m_foldedMax = mx;
    m_foldedMin->value[kNavElapsed] = elapsedMin;
    m_foldedMax->value[kNavElapsed] = elapsedMax;
    const double distanceMin = m_min->value[kNavDistance], distanceMax = m_max->value[kNavDistance];
    *m_min = mn;
    *m_max = mx;
    FoldSubSampleExtremes(*m_min, *m_max, m_subExtremes);
    FinishRecount(first, distanceMin, distanceMax);
}

void NavSampleList::FinishRecount(NavSample* first, double distanceMin, double distanceMax, bool oldLater) {
    NavSampleData& mn = *m_min;
    NavSampleData& mx = *m_max;
    MetresFromLatLon(mn.longitude, mn.latitude, mx.longitude, mx.latitude, mn.value[kNavEast], mn.value[kNavNorth]);
    MetresFromLatLon(mx.longitude, mx.latitude, mn.longitude, mn.latitude, mx.value[kNavEast], mx.value[kNavNorth]);
    mn.value[kNavDistance] = distanceMin;
    mx.value[kNavDistance] = distanceMax;

    // The relative times follow the stretch's start; the extremes and the folded extremes
    // take them as they are now, not as the walk above found them (a fresh sample's time
    // counts from the head), so that the time range is the same however often this runs.
    const double startTime = m_start->value(kNavUtcTime);
    double& elapsedMin = m_foldedMin->value[kNavElapsed];
    double& elapsedMax = m_foldedMax->value[kNavElapsed];
    if (first == m_head) elapsedMin = elapsedMax = kNaN;
    const NavSample* ref = m_firstFix;
    for (NavSample* s = first; s; s = s->next) {
        double* v = s->m_data.value;
        v[kNavElapsed] = v[kNavUtcTime] - startTime;
        Fold(elapsedMin, elapsedMax, v[kNavElapsed]);
        if (s->HasGpsFix()) {
            if (ref) {
                MetresFromLatLon(s->longitude(), s->latitude(), ref->longitude(), ref->latitude(),
                                 v[kNavEast], v[kNavNorth]);
            } else {
                v[kNavEast] = v[kNavNorth] = 0;
            }
            s->ComputeDistance(ref);
            Fold(mn.value[kNavDistance], mx.value[kNavDistance], v[kNavDistance]);
        } else {
            s->m_data.longitude = s->m_data.latitude = kNaN;
            v[kNavDistance] = kNaN;
        }
    }
    mn.value[kNavElapsed] = elapsedMin;
    mx.value[kNavElapsed] = elapsedMax;

    for (int i = 0; i < kNavValueCount; ++i) {
        if (std::isnan(mn.value[i])) mn.value[i] = 0;
        if (std::isnan(mx.value[i])) mx.value[i] = mn.value[i];
    }

    NavSampleData& pmn = *m_possibleMin;
    NavSampleData& pmx = *m_possibleMax;
    pmn = mn;
    pmx = mx;
    SetRange(pmn, pmx, kNavTxVoltage, 0, 12);
    SetRange(pmn, pmx, 5, 0, 100);
    SetRange(pmn, pmx, 6, 0, 86);
    for (int i : {7, 8, 16, 17}) SetRange(pmn, pmx, i, 0, 105);
    for (int i : {9, 10, 18, 19}) SetRange(pmn, pmx, i, -110, -8.5);
    for (int i : {14, 15}) SetRange(pmn, pmx, i, 0, 12);
    pmn.value[kNavSpeed] = 0;
    for (int i = kNavFirstChannel; i <= 73; ++i) SetRange(pmn, pmx, i, -200, 200);

    // Local copies: the samples' stores cannot alias them, so the loop runs on whole vectors.
    double low[kNavValueCount], range[kNavValueCount];
    int changed[kNavValueCount];
    int changedCount = 0;
    for (int i = 0; i < kNavValueCount; ++i) {
        low[i] = mn.value[i];
        range[i] = std::max(mx.value[i] - mn.value[i], 1.0);
        if (m_normStale[i] || std::memcmp(&low[i], &m_normLow[i], sizeof(double)) != 0 ||
            std::memcmp(&range[i], &m_normRange[i], sizeof(double)) != 0)
            changed[changedCount++] = i;
        m_normLow[i] = low[i];
        m_normRange[i] = range[i];
    }
    // The old samples are normalised anew only in the values whose range moved, at once or
    // when next read.
    if (oldLater) {
        for (int c = 0; c < changedCount; ++c) m_normStale[changed[c]] = true;
        m_anyNormStale = m_anyNormStale || changedCount > 0;
    } else {
        if (changedCount > 0) {
            for (NavSample* s = m_head; s != first; s = s->next) {
                const double* v = s->m_data.value;
                for (int c = 0; c < changedCount; ++c) {
                    const int i = changed[c];
                    s->normalised.Set(i, static_cast<float>((v[i] - low[i]) / range[i]));
                }
            }
        }
        std::fill(std::begin(m_normStale), std::end(m_normStale), false);
        m_anyNormStale = false;
    }
    for (NavSample* s = first; s; s = s->next) {
        PrefetchValues(s->next);
        const double* v = s->m_data.value;
        for (int i = 0; i < kNavValueCount; ++i) s->normalised.Set(i, static_cast<float>((v[i] - low[i]) / range[i]));
    }
    m_recountTail = m_tail;
    m_recountFirstFix = m_firstFix;
    if (m_listener) m_listener->OnExtentsChanged();
}

void NavSampleList::SettleNormalised(int index) const {
    const double low = m_normLow[index], range = m_normRange[index];
    for (NavSample* s = m_head; s; s = s->next)
        s->normalised.Set(index, static_cast<float>((s->m_data.value[index] - low) / range));
    m_normStale[index] = false;
}

void NavSampleList::SettleNormalised() {
    if (!m_anyNormStale) return;
    int stale[kNavValueCount];
    int count = 0;
    for (int i = 0; i < kNavValueCount; ++i)
        if (m_normStale[i]) stale[count++] = i;
    for (NavSample* s = m_head; s; s = s->next) {
        const double* v = s->m_data.value;
        for (int c = 0; c < count; ++c) {
            const int i = stale[c];
            s->normalised.Set(i, static_cast<float>((v[i] - m_normLow[i]) / m_normRange[i]));
        }
    }
    std::fill(std::begin(m_normStale), std::end(m_normStale), false);
    m_anyNormStale = false;
}

int NavSampleList::FormatValueAt(int index, const NavSampleData& source, double* value, std::string* text,
                                 const NavValueText& texts) const {
    if (!m_head || m_count == 0) return 0;
    const bool shown = IsNavValuePlottable(index);
    const double v = shown ? source.value[index] : 0.0;
    if (value) *value = v;
    if (text) *text = shown ? texts.FormatValue(index, v) : std::string();
    return 1;
}

int NavSampleList::FormatValueAt(int index, const NavSample* sample, int32_t& offset, bool advance,
                                 double& value) const {
    if (!m_head || m_count == 0 || !sample) return 0;
    const int32_t at = std::clamp(offset, 0, 999);
    int32_t t0 = at, t1 = at;
    const double a = sample->GetValueAtOffset(index, t0, true);
    const double b = sample->GetValueAtOffset(index, t1, false);
    const int32_t d0 = at - t0, d1 = t1 - at;
    if (d0 == 0 || d0 + d1 == 0) value = a;
    else if (d1 == 0) value = b;
    else value = (d1 * a + d0 * b) / (d0 + d1);
    if (advance) offset = t1;
    const bool aPresent = !std::isnan(a), bPresent = !std::isnan(b);
    if ((d0 == 0 && aPresent) || (d1 == 0 && bPresent) || (aPresent && bPresent)) return 1;
    return 2;
}

void NavSampleList::GetMinMaxInWindow(int64_t fromMs, int64_t toMs, double* min, double* max, const uint8_t* only,
                                     const NavSample* firstSample) const {
    fromMs = std::max<int64_t>(fromMs, 0);
    toMs = std::max<int64_t>(toMs, 0);
    const int64_t first = fromMs / 1000, last = toMs / 1000;
    const NavSample* s = firstSample;
    if (!s) {
        s = m_head;
        for (int64_t k = 0; s && k < first; ++k) s = s->next;
    }
    if (!s) return;
    int indices[kNavValueCount];
    int n = 0;
    for (int i = 0; i < kNavValueCount; ++i) {
        min[i] = max[i] = kNaN;
        if (!only || only[i]) indices[n++] = i;
    }
    for (int64_t k = first; k <= last && s; ++k, s = s->next) {
        const int start = k == first ? static_cast<int>(fromMs % 1000) : 0;
        const int end = k == last ? static_cast<int>(toMs % 1000) : 1000;
        for (int m = 0; m < n; ++m) FoldWindowPart(*s, indices[m], start, end, min[indices[m]], max[indices[m]]);
    }
    for (int i = 0; i < kNavValueCount; ++i) SettleWindowExtremes(min[i], max[i]);
}

void NavSampleList::FoldWindowPart(const NavSample& s, int i, int start, int end, double& min, double& max) {
    const int slot = FindSubSampleSlot(i);
    if (slot >= 0) {
        if (end / 50 > start / 50) FoldNavRun(min, max, s.sub50ms(slot) + start / 50, end / 50 - start / 50);
    } else if (FindSubSampleSlot1ms(i) >= 0) {
        if (start == 0 && end == kSubSamples1ms) {
            Fold(min, max, s.min1ms());
            Fold(min, max, s.max1ms());
        } else if (end > start) {
            FoldNavRun(min, max, s.sub1ms() + start, end - start);
        }
    } else {
        Fold(min, max, s.value(i));
    }
}

void NavSampleList::SettleWindowExtremes(double& min, double& max) {
    if (std::isnan(min) && std::isnan(max)) min = max = 0;
    else if (std::isnan(min)) min = max;
    else if (std::isnan(max)) max = min;
}

void NavSampleList::MakeSymmetricRanges(double* min, double* max) {
    for (int r = 0; NavValueTable[r].shortTextId != 0; ++r) {
        const NavValueDescriptor& row = NavValueTable[r];
        if (row.longTextId == 0 || row.symmetric != 1) continue;
        double a = min[row.index], b = max[row.index];
        if (std::isnan(a)) a = b;
        if (std::isnan(b)) b = a;
        const double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
        min[row.index] = 0.0 - m;  // a range of nothing reads "0.0", not "-0.0"
        max[row.index] = m;
    }
}

void NavSampleList::MergeUnitGroupRanges(double* min, double* max, const uint8_t* shown) {
    double groupMin[7], groupMax[7];
    std::fill(std::begin(groupMin), std::end(groupMin), kNaN);
    std::fill(std::begin(groupMax), std::end(groupMax), kNaN);
    auto inGroup = [&](const NavValueDescriptor& row) {
        return row.unitGroup > 0 && row.unitGroup < 7 && shown[row.index];
    };
    for (int r = 0; r < kNavValueCount; ++r) {
        const NavValueDescriptor& row = NavValueTable[r];
        if (!inGroup(row)) continue;
        double& gmin = groupMin[row.unitGroup];
        double& gmax = groupMax[row.unitGroup];
        if (std::isnan(gmin) || gmin > min[row.index]) gmin = min[row.index];
        if (std::isnan(gmax) || gmax < max[row.index]) gmax = max[row.index];
    }
    for (int r = 0; r < kNavValueCount; ++r) {
        const NavValueDescriptor& row = NavValueTable[r];
        if (!inGroup(row)) continue;
        min[row.index] = groupMin[row.unitGroup];
        max[row.index] = groupMax[row.unitGroup];
    }
}

void NavSampleList::SetColourValueIndex(int32_t index) {
    m_colourIndex = (index >= 0 && index < kNavValueCount) ? index : 0;
}
