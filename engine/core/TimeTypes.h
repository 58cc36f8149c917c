/*
 * Wraps plain doubles in types that keep positions apart from durations and seconds apart from
 * beats, so mixing them up fails to compile. A tag type selects the unit, and requires clauses on
 * the factories and readers offer just the functions of that unit. Positions and durations combine
 * through their operators: a position plus a duration is a position, and the difference of two
 * positions is a duration. Ranges are built from two positions and keep the end at or after the
 * start, a rule the constructors enforce for the methods that build new ranges. Everything is a
 * small value type without shared state.
 */
#pragma once

#include <algorithm>
#include <cmath>

/** Strong time types: positions and durations in seconds or in beats, and half-open
    ranges of them. Seconds and beats never mix without a tempo sequence in between. */
namespace tracktion
{
inline namespace core
{

// A signed length in the unit of its tag. Negative values are allowed, so code that needs a length
// of zero or more has to check for itself.
template <typename Tag>
struct Duration
{
    constexpr Duration() = default;
    static constexpr Duration fromSeconds (double s) requires Tag::isTime { return Duration (s); }
    static constexpr Duration fromBeats (double b) requires (! Tag::isTime) { return Duration (b); }
    constexpr double inSeconds() const requires Tag::isTime { return v; }
    constexpr double inBeats() const requires (! Tag::isTime) { return v; }

    // Reads or builds the bare number without naming a unit. It lets templates such as Range work
    // for both tags, but it also steps past the unit check, so ordinary code is better served by
    // the named functions.
    constexpr double raw() const { return v; }
    static constexpr Duration raw (double x) { return Duration (x); }

    constexpr Duration operator+ (Duration o) const { return Duration (v + o.v); }
    constexpr Duration operator- (Duration o) const { return Duration (v - o.v); }
    constexpr Duration operator- () const { return Duration (-v); }
    constexpr Duration operator* (double f) const { return Duration (v * f); }
    constexpr Duration operator/ (double f) const { return Duration (v / f); }
    // Dividing two durations gives a plain ratio: 6 s by 1.5 s is 4.0. A zero divisor follows
    // floating-point rules and gives infinity or NaN.
    constexpr double operator/ (Duration o) const { return v / o.v; }
    constexpr Duration& operator+= (Duration o) { v += o.v; return *this; }
    constexpr Duration& operator-= (Duration o) { v -= o.v; return *this; }
    // The defaulted comparison also supplies equality. It is exact, so two values that differ by a
    // rounding error are not equal.
    constexpr auto operator<=> (const Duration&) const = default;

private:
    constexpr explicit Duration (double x) : v (x) {}
    double v = 0.0;
};

// A point on the timeline. Two positions cannot be added; moving one takes a duration of the same
// tag.
template <typename Tag>
struct Position
{
    using DurationType = Duration<Tag>;

    constexpr Position() = default;
    static constexpr Position fromSeconds (double s) requires Tag::isTime { return Position (s); }
    static constexpr Position fromBeats (double b) requires (! Tag::isTime) { return Position (b); }
    constexpr double inSeconds() const requires Tag::isTime { return v; }
    constexpr double inBeats() const requires (! Tag::isTime) { return v; }

    constexpr double raw() const { return v; }
    static constexpr Position raw (double x) { return Position (x); }

    constexpr Position operator+ (DurationType d) const { return Position (v + d.raw()); }
    constexpr Position operator- (DurationType d) const { return Position (v - d.raw()); }
    constexpr DurationType operator- (Position o) const { return DurationType::raw (v - o.v); }
    constexpr Position& operator+= (DurationType d) { v += d.raw(); return *this; }
    constexpr Position& operator-= (DurationType d) { v -= d.raw(); return *this; }
    constexpr auto operator<=> (const Position&) const = default;

private:
    constexpr explicit Position (double x) : v (x) {}
    double v = 0.0;
};

// The tags carry a compile-time flag and no data; the requires clauses read it.
struct TimeTag { static constexpr bool isTime = true; };
struct BeatTag { static constexpr bool isTime = false; };

using TimePosition = Position<TimeTag>;
using TimeDuration = Duration<TimeTag>;
using BeatPosition = Position<BeatTag>;
using BeatDuration = Duration<BeatTag>;

/** A half-open range [start, end). An end before the start is taken as the start. */
template <typename Pos>
struct Range
{
    using Dur = typename Pos::DurationType;

    constexpr Range() = default;
    // The clamp behind the rule that the end is not before the start: (5, 3) becomes the empty
    // range [5, 5).
    constexpr Range (Pos s, Pos e) : start (s), end (std::max (s, e)) {}
    // A negative length passes through the same clamp and gives an empty range at the start.
    constexpr Range (Pos s, Dur length) : Range (s, s + length) {}

    // Orders the two points first, so (5, 3) becomes [3, 5) where the plain constructor would give
    // an empty range.
    static constexpr Range between (Pos a, Pos b) { return a < b ? Range (a, b) : Range (b, a); }
    static constexpr Range emptyRange (Pos p) { return Range (p, p); }

    constexpr Pos getStart() const { return start; }
    constexpr Pos getEnd() const { return end; }
    constexpr Dur getLength() const { return end - start; }
    constexpr Pos getCentre() const { return Pos::raw ((start.raw() + end.raw()) * 0.5); }
    constexpr bool isEmpty() const { return end <= start; }

    // The end is outside: [2, 4) contains 2 but not 4, so of two adjoining ranges just one claims
    // the shared point.
    constexpr bool contains (Pos p) const { return p >= start && p < end; }
    constexpr bool containsInclusive (Pos p) const { return p >= start && p <= end; }
    constexpr bool contains (Range r) const { return r.start >= start && r.end <= end; }
    // Ranges that merely touch do not overlap: for [0, 2) and [2, 4) the test 2 < 2 fails. An
    // empty range strictly inside another does count.
    constexpr bool overlaps (Range r) const { return r.start < end && start < r.end; }
    constexpr bool intersects (Range r) const { return overlaps (r); }

    constexpr Range getIntersectionWith (Range r) const
    {
        // Without a common part the result is an empty range at the later start: [0, 2) with [5,
        // 6) gives s = 5, e = 2 and so [5, 5).
        auto s = std::max (start, r.start), e = std::min (end, r.end);
        return e > s ? Range (s, e) : Range (s, s);
    }
    // Covers any gap between the two: [0, 2) with [5, 6) gives [0, 6). An empty range still
    // stretches the result to its position.
    constexpr Range getUnionWith (Range r) const { return { std::min (start, r.start), std::max (end, r.end) }; }

    // Keeps the end where it can and so changes the length. A start past the end carries the end
    // along: [2, 4) with start 5 becomes [5, 5).
    constexpr Range withStart (Pos s) const { return { s, std::max (s, end) }; }
    constexpr Range withEnd (Pos e) const { return { start, e }; }
    constexpr Range withLength (Dur d) const { return { start, start + d }; }
    // This and the next one shift the range and keep its length, unlike withStart and withEnd.
    constexpr Range movedToStartAt (Pos s) const { return { s, s + getLength() }; }
    constexpr Range movedToEndAt (Pos e) const { return { e - getLength(), e }; }
    constexpr Range operator+ (Dur d) const { return { start + d, end + d }; }
    constexpr Range operator- (Dur d) const { return { start - d, end - d }; }
    constexpr bool operator== (const Range&) const = default;

private:
    Pos start, end;
};

using TimeRange = Range<TimePosition>;
using BeatRange = Range<BeatPosition>;

/** Where a clip sits: its time range on the timeline and the offset into its source. */
struct ClipPosition
{
    TimeRange time;
    // Held apart from the range, so changing the time range leaves the offset as it was.
    TimeDuration offset;

    TimePosition getStart() const { return time.getStart(); }
    TimePosition getEnd() const { return time.getEnd(); }
    TimeDuration getLength() const { return time.getLength(); }
    TimeDuration getOffset() const { return offset; }
    bool operator== (const ClipPosition&) const = default;
};

inline constexpr double toSeconds (TimePosition p) { return p.inSeconds(); }
inline constexpr double toBeats (BeatPosition p)   { return p.inBeats(); }

} // namespace core
} // namespace tracktion

namespace tracktion::engine
{
    using tracktion::core::TimePosition;
    using tracktion::core::TimeDuration;
    using tracktion::core::TimeRange;
    using tracktion::core::BeatPosition;
    using tracktion::core::BeatDuration;
    using tracktion::core::BeatRange;
    using tracktion::core::ClipPosition;
}
