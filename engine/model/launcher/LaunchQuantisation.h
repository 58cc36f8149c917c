#pragma once

#include "../../core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace tracktion::engine
{
class Edit;
class TempoSequence;

/** The grid that launched clips start and stop on, in the order menus list it: none, whole
    bars, then note values from a half to a sixty-fourth, each as triplet, straight and
    dotted. A type is stored as the fraction of a 4/4 bar that it spans (1/4 is 0.25, a
    quarter triplet 1/6, a dotted quarter 0.375); types finer than a bar divide each bar of
    the time signature in force into steps of that fraction of the bar. */
enum class LaunchQType
{
    none,
    eightBars,
    fourBars,
    twoBars,
    bar,
    halfT,
    half,
    halfD,
    quarterT,
    quarter,
    quarterD,
    eighthT,
    eighth,
    eighthD,
    sixteenthT,
    sixteenth,
    sixteenthD,
    thirtySecondT,
    thirtySecond,
    thirtySecondD,
    sixtyFourthT,
    sixtyFourth,
    sixtyFourthD
};

/** How many types there are, none included. */
inline constexpr int numLaunchQTypes = (int) LaunchQType::sixtyFourthD + 1;

/** The fraction of a bar a type spans: 8, 4, 2 and 1 for the bar types, 0 for none. */
double toBarFraction (LaunchQType) noexcept;

/** The type spanning a fraction of a bar; a fraction that matches no type gives 1 Bar. */
LaunchQType fromBarFraction (double) noexcept;

/** The type stored as a bar fraction (a number, or its text as read from a file);
    anything that is not a number gives 1 Bar. */
LaunchQType launchQTypeFromStoredFraction (const juce::var&) noexcept;

/** The type's display name: "None", "8 Bars" … "1 Bar", "1/2 T", "1/2", "1/2 D" … "1/64 D". */
juce::String getName (LaunchQType);

/** Every type's name, in type order. */
juce::StringArray getLaunchQTypeNames();

/** The type with a display name (exact spelling), or none when no type has it. */
std::optional<LaunchQType> launchQTypeFromName (const juce::String&);

/** The first grid position of a type at or after a beat position. Bars are counted through
    the tempo sequence's time signatures (a signature that starts inside a bar cuts that bar
    short); multi-bar types fall on bars whose number from 0 divides by their count. Finer
    types step through each bar from its start and never cross its end: the next bar line
    comes first. With none, the position itself. */
BeatPosition getNext (LaunchQType, const TempoSequence&, BeatPosition) noexcept;

//==============================================================================
/** The edit's launch quantisation: its type, stored on the edit's root as
    "launchQuantisation" (the type's bar fraction) and changed through the edit's undo
    manager. An edit without the property launches on whole bars. */
class LaunchQuantisation
{
public:
    explicit LaunchQuantisation (Edit&);

    Edit& edit;
    juce::CachedValue<LaunchQType> type;

    /** The next grid position of the edit's type at or after a beat position. */
    BeatPosition getNext (BeatPosition) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (LaunchQuantisation)
};

} // namespace tracktion::engine

/** Stores a launch-quantisation type as its bar fraction. */
template <>
struct juce::VariantConverter<tracktion::engine::LaunchQType>
{
    static tracktion::engine::LaunchQType fromVar (const juce::var& v)
    {
        return tracktion::engine::launchQTypeFromStoredFraction (v);
    }

    static juce::var toVar (tracktion::engine::LaunchQType t)
    {
        return tracktion::engine::toBarFraction (t);
    }
};
