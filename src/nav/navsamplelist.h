// All loaded or live navigation samples, one per logged second in arrival order, with the
// list-wide extremes, the reference sample for local metres, the start of the last
// continuous stretch of time and the reads of values at any instant. The navigation page
// owns one list; the file readers, writers, exports and views use it. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "nav/navsample.h"

class NavValueText;

enum class NavSampleChange {
    Clearing,  // every sample is about to go: whatever holds one lets go of it now
    Cleared,   // every sample went: the 3D cursor goes back to the start
    Modified,  // samples were added or deleted: the 3D scene must be rebuilt
    Loaded,    // a file was read: the table, start info and views are refilled
};

// How the list tells the views (through the page) that they must refresh.
class INavSampleListener {
public:
    virtual ~INavSampleListener() = default;
    virtual void OnSamplesChanged(NavSampleChange change) = 0;
    // The extremes were recomputed: lay the 3D scene out and show the colouring range.
    virtual void OnExtentsChanged() = 0;
};

// Metres east and north of a reference point, on a sphere of 111,120 m per degree with the
// east scale taken at the reference latitude.
void MetresFromLatLon(double longitude, double latitude, double refLongitude, double refLatitude, double& east,
                      double& north);

class NavSampleList {
public:
    NavSampleList();
    ~NavSampleList();
    NavSampleList(const NavSampleList&) = delete;
    NavSampleList& operator=(const NavSampleList&) = delete;

    void SetListener(INavSampleListener* listener) { m_listener = listener; }
    void NotifyChange(NavSampleChange change);

    NavSample* NavSampleHead() const { return m_head; }
    NavSample* NavSampleTail() const { return m_tail; }
    NavSample* NavFirstFixSample() const { return m_firstFix; }
    NavSample* NavStartSample() const { return m_start; }
    uint32_t NavSampleCount() const { return m_count; }
    const NavSampleData& NavMinValues() const { return *m_min; }
    const NavSampleData& NavMaxValues() const { return *m_max; }
    const NavSampleData& NavPossibleMinValues() const { return *m_possibleMin; }
    const NavSampleData& NavPossibleMaxValues() const { return *m_possibleMax; }
    int32_t NavColourValueIndex() const { return m_colourIndex; }
    // Samples in the list (NavSampleCount is the next sequence number, not the size).
    size_t Size() const { return m_size; }
    bool Empty() const { return m_head == nullptr; }

    // Links the sample at the tail and gives it the next sequence number.
    NavSample* AppendToList(std::unique_ptr<NavSample> sample);
    // Decodes a bundle into a new sample and appends it.
    NavSample* AppendBundle(const PacketBundle& bundle);
    // The same for a second of the live link. Such a second after rows read from a file
    // starts no stretch of time: it follows the file's times, whatever its day.
    NavSample* AppendLiveBundle(const PacketBundle& bundle);
    // Moves every sample of other to the tail of this list, in order, as appends.
    void TakeSamples(NavSampleList& other);

    void ClearSamples();
    NavSample* FindSample(uint32_t sequence, bool nearest) const;
    bool DeleteSample(uint32_t sequence);
    // Deletes a sample of this list that the caller holds already.
    void DeleteSample(NavSample* sample);

    // Null recomputes the extremes from every sample. A sample (the live append) gives the
    // same result from that sample alone when it is the only one appended since the last
    // recount and leaves the older samples' relative times, local metres and distances as
    // they are (no new stretch of time, no new reference sample); otherwise it takes the
    // whole recount. The older samples' normalised values of a value whose range the sample
    // moved are brought up to date when next read (SampleColour, SettleNormalised).
    void RecalcExtents(NavSample* sample = nullptr);
    // RecalcExtents(nullptr) after TakeSamples appended samples behind a list whose last
    // recount was a whole one and whose samples neither went nor changed since: the same
    // result, from a walk over the new samples (and over the old ones only for values whose
    // range changed).
    void RecalcExtentsAfterAppend();

    // Text of a value of an extremes record (NavMinValues, ...). Returns 0 for an empty
    // list, else 1; value 0.0 and "" for a row that does not exist or cannot be plotted.
    int FormatValueAt(int index, const NavSampleData& source, double* value, std::string* text,
                      const NavValueText& texts) const;
    // Value of a sample at offset ms inside its second, interpolated between the grid points
    // around it. Returns 0 for an empty list or a null sample, 1 with a value, 2 when there
    // is no value at this instant. With advance the offset moves to the next grid point.
    int FormatValueAt(int index, const NavSample* sample, int32_t& offset, bool advance, double& value) const;

    // Extremes of every value over a window in ms counted from the head (sample k covers
    // k * 1000 .. k * 1000 + 999). Leaves the arrays untouched when the window starts past
    // the list. only, when given, limits the work to the values it flags (the others read
    // 0); first, when given, is sample fromMs / 1000, so that the walk need not count to it.
    void GetMinMaxInWindow(int64_t fromMs, int64_t toMs, double* min, double* max, const uint8_t* only = nullptr,
                           const NavSample* first = nullptr) const;
    // One second's part of that walk for one value: its sub-samples from start to end ms
    // folded into min and max; and a value's extremes once the walk is done (NaN where
    // nothing was present).
    static void FoldWindowPart(const NavSample& s, int index, int start, int end, double& min, double& max);
    static void SettleWindowExtremes(double& min, double& max);
    static void MakeSymmetricRanges(double* min, double* max);
    static void MergeUnitGroupRanges(double* min, double* max, const uint8_t* shown);

    void SetColourValueIndex(int32_t index);
    NavColour SampleColour(const NavSample& sample) const {
        if (m_normStale[m_colourIndex]) SettleNormalised(m_colourIndex);
        return sample.normalised.GetColour(m_colourIndex);
    }
    // Brings every sample's normalised values up to the list's ranges, for a reader of
    // NavSample::normalised.
    void SettleNormalised();

private:
    NavSample* Link(NavSample* s);
    void Unlink(NavSample* s);
    // The recount from the local metres on, for the samples from first; the old samples
    // before it keep theirs. distanceMin and distanceMax start the distance's extremes. With
    // oldLater the old samples' normalised values of the values whose range moved are left
    // for the next read.
    void FinishRecount(NavSample* first, double distanceMin, double distanceMax, bool oldLater = false);
    // RecalcExtents of a live row from that row alone; false when it must take the whole way.
    bool RecountAppendedRow(NavSample* sample);
    void SettleNormalised(int index) const;

    NavSample* m_head = nullptr;
    NavSample* m_tail = nullptr;
    NavSample* m_firstFix = nullptr;
    NavSample* m_start = nullptr;
    uint32_t m_count = 0;
    size_t m_size = 0;
    int32_t m_colourIndex = 0;
    std::unique_ptr<NavSampleData> m_min, m_max, m_possibleMin, m_possibleMax;
    // The sub-samples' extremes of every sample in the list, folded in as each is decoded;
    // not valid once a sample has gone or came from elsewhere, until the next full recount.
    NavSubSampleExtremes m_subExtremes;
    bool m_subExtremesValid = true;
    // What a recount after an append takes on from the last whole recount: the extremes the
    // samples' values had folded (the relative times as they now are), the range each value
    // was normalised over, the tail and the reference sample then.
    std::unique_ptr<NavSampleData> m_foldedMin, m_foldedMax;
    std::unique_ptr<double[]> m_normLow, m_normRange;
    NavSample* m_recountTail = nullptr;
    NavSample* m_recountFirstFix = nullptr;
    // The reference sample's position as the last whole recount started the extremes with it.
    double m_recountRefPosition[3] = {};
    // Values whose range moved since some samples were normalised: those are redone on a read.
    mutable bool m_normStale[kNavValueCount] = {};
    mutable bool m_anyNormStale = false;
    bool m_recountAfterFile = false;  // a row read from a file was among them
    bool m_recountValid = false;
    INavSampleListener* m_listener = nullptr;
};
