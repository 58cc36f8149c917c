/*
 * Takes device target texts apart, joins them again and finds the value range of the field they
 * name. A range comes from the first source that knows the field: the device's parameter specs,
 * the clamp table, then defaults by field name alone. Results are memoised by the full text, so
 * each text is worked out once.
 */
#include "daw/session/DawDeviceTargets.h"

#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceParamSpecs.h"

#include <map>
#include <string>
#include <string_view>

namespace dawsession
{

bool splitDeviceTarget (const juce::String& target, juce::String& type, int& occurrence, bool& explicitOccurrence, juce::String& field)
{
    if (! target.containsChar ('.'))
        return false;

    // "comp#1.ratio" gives type "comp", occurrence 1 and field "ratio". Splitting at the last dot
    // lets the type hold dots itself. A "#" without a number after it reads as an explicit
    // occurrence 0.
    const auto head = target.upToLastOccurrenceOf (".", false, false);
    field = target.fromLastOccurrenceOf (".", false, false);
    type = head.upToFirstOccurrenceOf ("#", false, false);
    explicitOccurrence = head.containsChar ('#');
    occurrence = explicitOccurrence ? head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;
    return type.isNotEmpty() && field.isNotEmpty();
}

juce::String joinDeviceTarget (const juce::String& type, int occurrence, bool explicitOccurrence, const juce::String& field)
{
    // An explicit 0 is written out, so "eq#0.freq_hz" survives a split and join unchanged, while
    // "eq.freq_hz" stays without a number.
    if (explicitOccurrence || occurrence >= 1)
        return type + "#" + juce::String (occurrence) + "." + field;

    return type + "." + field;
}

juce::Range<float> deviceTargetRangeUncached (const juce::String& target)
{
    const bool dotted = target.containsChar ('.');
    const auto head = dotted ? target.upToLastOccurrenceOf (".", false, false) : target;
    const auto type = head.upToFirstOccurrenceOf ("#", false, false);
    // A text without a dot serves as the field too, so a bare "ratio" can still reach the default
    // of 1 to 20.
    const auto field = dotted ? target.fromLastOccurrenceOf (".", false, false) : target;

    // A pair whose end lies below its start becomes an empty range at the start.
    auto ordered = [] (float lo, float hi) { return juce::Range<float> (lo, std::max (lo, hi)); };

    // The chain view's own parameter specs first, then the clamp table.
    for (const auto& spec : deviceParamSpecs (type))
        if (field == spec.key)
            return ordered ((float) spec.min, (float) spec.max);

    if (const auto* row = findDeviceParamClamp (type.toRawUTF8(), field.toRawUTF8()))
        return ordered (row->lo, row->hi);

    struct Fallback { const char* field; float lo, hi; };
    static constexpr Fallback fallbacks[] = {
        { "gain_db", -24.0f, 12.0f },   { "threshold_db", -60.0f, 0.0f }, { "makeup_db", 0.0f, 24.0f },
        { "ratio", 1.0f, 20.0f },       { "drive_db", 0.0f, 24.0f },      { "output_db", -24.0f, 12.0f },
        { "mix", 0.0f, 1.0f },          { "width", 0.0f, 2.0f },          { "freq_hz", 40.0f, 18000.0f },
        { "q", 0.1f, 10.0f },           { "depth", 0.0f, 1.0f },          { "time", 0.1f, 4.0f },
        { "send_db", -60.0f, 6.0f },    { "return_db", -60.0f, 6.0f }
    };

    for (auto& f : fallbacks)
        if (field == f.field)
            return ordered (f.lo, f.hi);

    // A field that no source knows gets the same range as "gain_db".
    return ordered (-24.0f, 12.0f);
}

namespace
{
    /** Keyed by the text's UTF-8 bytes: an ordered map whose comparisons are plain byte
        compares, looked up without copying the asked text. */
    using RangeMemo = std::map<std::string, juce::Range<float>, std::less<>>;

    RangeMemo& rangeMemo()
    {
        static RangeMemo memo;
        return memo;
    }
}

size_t deviceTargetRangeCacheSize()
{
    return rangeMemo().size();
}

juce::Range<float> deviceTargetRange (const juce::String& target)
{
    auto& memo = rangeMemo();
    // The view borrows the target's own bytes and the map compares it directly, so a hit allocates
    // nothing. Only a miss copies the text into a key. The map has no lock, and entries are never
    // dropped, so a range stays as first found.
    const std::string_view key (target.toRawUTF8(), target.getNumBytesAsUTF8());

    if (auto found = memo.find (key); found != memo.end())
        return found->second;

    const auto range = deviceTargetRangeUncached (target);
    memo.emplace (std::string (key), range);
    return range;
}

} // namespace dawsession
