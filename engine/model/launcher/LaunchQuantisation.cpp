/*
 * Describes each launch quantisation as a fraction of a bar with a display name, and finds the
 * next beat at which a launch may fall. One table serves the conversions in both directions.
 * getNext() has two paths: whole bars are counted along the timeline, while shorter steps are
 * counted from the start of the current bar. LaunchQuantisation ties the chosen type to the edit's
 * state and applies it with the edit's tempo sequence.
 */
#include "LaunchQuantisation.h"
#include "../Edit.h"
#include "../EngineConstants.h"
#include "../Identifiers.h"

#include <array>
#include <cmath>

namespace tracktion::engine
{

namespace launch_quantisation_detail
{
    // Rows must follow the enum's order, because infoFor() uses the type's value as the index. The
    // fraction 0 of none is what tells getNext() not to quantise.
    struct TypeInfo
    {
        LaunchQType type;
        double barFraction;
        const char* name;
    };

    // A triplet spans two thirds of its note, a dotted note one and a half.
    static constexpr std::array<TypeInfo, numLaunchQTypes> types {{
        { LaunchQType::none,          0.0,           "None" },
        { LaunchQType::eightBars,     8.0,           "8 Bars" },
        { LaunchQType::fourBars,      4.0,           "4 Bars" },
        { LaunchQType::twoBars,       2.0,           "2 Bars" },
        { LaunchQType::bar,           1.0,           "1 Bar" },
        { LaunchQType::halfT,         1.0 / 3.0,     "1/2 T" },
        { LaunchQType::half,          1.0 / 2.0,     "1/2" },
        { LaunchQType::halfD,         3.0 / 4.0,     "1/2 D" },
        { LaunchQType::quarterT,      1.0 / 6.0,     "1/4 T" },
        { LaunchQType::quarter,       1.0 / 4.0,     "1/4" },
        { LaunchQType::quarterD,      3.0 / 8.0,     "1/4 D" },
        { LaunchQType::eighthT,       1.0 / 12.0,    "1/8 T" },
        { LaunchQType::eighth,        1.0 / 8.0,     "1/8" },
        { LaunchQType::eighthD,       3.0 / 16.0,    "1/8 D" },
        { LaunchQType::sixteenthT,    1.0 / 24.0,    "1/16 T" },
        { LaunchQType::sixteenth,     1.0 / 16.0,    "1/16" },
        { LaunchQType::sixteenthD,    3.0 / 32.0,    "1/16 D" },
        { LaunchQType::thirtySecondT, 1.0 / 48.0,    "1/32 T" },
        { LaunchQType::thirtySecond,  1.0 / 32.0,    "1/32" },
        { LaunchQType::thirtySecondD, 3.0 / 64.0,    "1/32 D" },
        { LaunchQType::sixtyFourthT,  1.0 / 96.0,    "1/64 T" },
        { LaunchQType::sixtyFourth,   1.0 / 64.0,    "1/64" },
        { LaunchQType::sixtyFourthD,  3.0 / 128.0,   "1/64 D" },
    }};

    // The closest two fractions (1/64 T and 1/64) lie 0.005 apart, so a fraction read back
    // from text matches its type well inside this.
    static constexpr double fractionTolerance = 1.0e-6;

    static const TypeInfo& infoFor (LaunchQType t) noexcept
    {
        auto index = juce::jlimit (0, numLaunchQTypes - 1, (int) t);
        return types[(size_t) index];
    }
}

double toBarFraction (LaunchQType t) noexcept
{
    return launch_quantisation_detail::infoFor (t).barFraction;
}

LaunchQType fromBarFraction (double fraction) noexcept
{
    using namespace launch_quantisation_detail;

    // With this tolerance 0.333333 still reads as 1/2 T, being about 0.0000003 off, while 0.3333
    // matches nothing and becomes one bar. NaN and infinity also become one bar.
    if (std::isfinite (fraction))
        for (auto& info : types)
            if (std::abs (info.barFraction - fraction) <= fractionTolerance)
                return info.type;

    return LaunchQType::bar;
}

LaunchQType launchQTypeFromStoredFraction (const juce::var& v) noexcept
{
    // Numbers are used directly and numeric text is parsed, so 0.25 and "0.25" both give 1/4. The
    // display name "1/4" holds a slash and falls through to one bar, as do values of other kinds.
    if (v.isDouble() || v.isInt() || v.isInt64())
        return fromBarFraction ((double) v);

    if (v.isString())
    {
        auto text = v.toString().trim();

        // Only a number in text form counts: "abc" would otherwise read as 0, which is none.
        if (text.isNotEmpty() && text.containsOnly ("0123456789.-+eE")
             && text.containsAnyOf ("0123456789"))
            return fromBarFraction (text.getDoubleValue());
    }

    return LaunchQType::bar;
}

juce::String getName (LaunchQType t)
{
    return launch_quantisation_detail::infoFor (t).name;
}

juce::StringArray getLaunchQTypeNames()
{
    juce::StringArray names;
    for (auto& info : launch_quantisation_detail::types)
        names.add (info.name);
    return names;
}

std::optional<LaunchQType> launchQTypeFromName (const juce::String& name)
{
    // The match is exact, including case and spaces. Unlike the fraction lookups there is no
    // default, so the caller can tell an unknown name apart.
    for (auto& info : launch_quantisation_detail::types)
        if (name == info.name)
            return info.type;

    return std::nullopt;
}

BeatPosition getNext (LaunchQType t, const TempoSequence& ts, BeatPosition position) noexcept
{
    const double fraction = toBarFraction (t);

    // With no quantisation the launch may happen right at the position. A position that is not
    // finite is handed back before any bar arithmetic.
    if (fraction <= 0.0 || ! std::isfinite (position.inBeats()))
        return position;

    const auto bb = ts.toBarsAndBeats (position);
    const auto barStart = ts.toBeats (BarsAndBeats { bb.bars, {}, bb.numerator, bb.denominator });
    const double intoBar = position.inBeats() - barStart.inBeats();

    if (fraction >= 1.0)
    {
        const int every = (int) fraction;
        // A position on a bar line, within beatEpsilon, may use that bar; any later one needs the
        // next.
        const int firstBar = intoBar <= constants::beatEpsilon ? bb.bars : bb.bars + 1;
        // Rounds up to a multiple of the bar count, dividing as double so that nothing is cut off
        // first. For 4 bars and a position inside bar 5, firstBar is 6, 6 / 4 rounds up to 2 and
        // the target is bar 8.
        const int target = every * (int) std::ceil ((double) firstBar / every);
        return ts.toBeats (BarsAndBeats { target, {}, bb.numerator, bb.denominator });
    }

    // The steps restart at every bar line, so a step longer than what is left of the bar
    // (a dotted half in 4/4 leaves one beat) ends at the bar line.
    const auto nextBar = ts.toBeats (BarsAndBeats { bb.bars + 1, {}, bb.numerator, bb.denominator });
    // The fraction is of the bar, not of a whole note: 1/4 is 1 beat in 4/4 but 0.75 beats in 3/4.
    const double step = fraction * bb.numerator;
    // Taking off the epsilon lets a position a hair past a step count as on it, so the result can
    // lie that little before the position. With 1-beat steps, 1.3 beats into the bar rounds up to
    // 2. The maximum below stops rounding at the bar line from giving a negative step.
    const double steps = std::ceil (intoBar / step - constants::beatEpsilon / step);
    const auto candidate = barStart + BeatDuration::fromBeats (std::max (0.0, steps) * step);

    // For 1/2 D in 4/4 the step is 3 beats. From 3.5 beats in, the candidate would be 6, past the
    // bar, so the next bar line is returned. A candidate within beatEpsilon of that line also
    // becomes the line itself.
    return candidate.inBeats() < nextBar.inBeats() - constants::beatEpsilon ? candidate : nextBar;
}

//==============================================================================
LaunchQuantisation::LaunchQuantisation (Edit& e) : edit (e)
{
    // An edit without the property quantises to one bar, and changes to the type can be undone.
    type.referTo (edit.state, IDs::launchQuantisation, &edit.getUndoManager(), LaunchQType::bar);
}

BeatPosition LaunchQuantisation::getNext (BeatPosition position) const noexcept
{
    // The qualified name is needed because the member getNext() hides the free function here.
    return tracktion::engine::getNext (type.get(), edit.tempoSequence, position);
}

LaunchQuantisation& Edit::getLaunchQuantisation()
{
    // Made on first use, and later calls return the same object. It works through the edit that
    // made it, so it must not be used after that edit is gone.
    if (launchQuantisation == nullptr)
        launchQuantisation = std::make_shared<LaunchQuantisation> (*this);

    return *launchQuantisation;
}

} // namespace tracktion::engine
