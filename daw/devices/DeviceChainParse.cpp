/*
 * Turns a chain description, a juce::var tree, into the flat arrays and counters of ChainState.
 * parseChain walks the entries once, in order, and gives each entry a type, a part and an
 * occurrence number; the helpers then take bands, slots and steps from fixed-size tables. Disabled
 * entries still count, and many leave placeholders, so later devices keep their numbers when one
 * is switched off. Everything that needs the finished lists follows the walk: band keys, rides,
 * return generations, part count and latency offsets. Entry order therefore matters, both for
 * numbering and for which entries still find room.
 */
#include "DeviceChain.h"
#include "ChainModulationRead.h"
#include "ColourStereo.h"
#include "DeviceChainLimiter.h"
#include "DeviceChainParseEq.h"
#include "DeviceChainDesign.h"
#include "DeviceChainDynamics.h"
#include "DeviceChainParseSpectral.h"
#include "DeviceChainRead.h"
#include "DeviceChainReturns.h"

#include <cmath>

using namespace monitorchain;

namespace
{
    /** The device types a description may name, in one table: kind, limit and keys. */
    enum class ChainType
    {
        gain, eq, tilt, matchEq, dynamicEq, bandWidth, spectrogram, gate, deess, comp, mbComp, transient,
        duck, limiter, ott, saturation, utility, overdrive, imager, width, clip, chorus, flanger, autoFilter,
        returnReverb, returnDelay, returnConvolution, sendReturn, unknown
    };

    // Counts `unknown` too, because unrecognised entries also index the occurrence table. This
    // holds only while `unknown` stays the last enumerator.
    constexpr int kChainTypes = (int) ChainType::unknown + 1;

    // Searches the table by exact, case-sensitive text and casts the index to the enum. The names
    // must therefore stand in enum order: "mb_comp" is at index 10, as is mbComp. A new type needs
    // its name at the same place in both lists, since the loop runs up to `unknown`.
    ChainType chainTypeOf (const juce::String& t)
    {
        static const char* const names[] = {
            "gain", "eq", "tilt", "match_eq", "dynamic_eq", "band_width", "spectrogram", "gate", "deess", "comp",
            "mb_comp", "transient", "duck", "limiter", "ott", "saturation", "utility", "overdrive", "imager", "width",
            "clip", "chorus", "flanger", "auto_filter", "return_reverb", "return_delay", "return_convolution", "send_return"
        };

        for (int i = 0; i < (int) ChainType::unknown; ++i)
            if (t == names[i])
                return (ChainType) i;

        return ChainType::unknown;
    }

    bool isReturnItem (ChainType t)
    {
        return t == ChainType::returnReverb || t == ChainType::returnDelay || t == ChainType::returnConvolution;
    }

    /** The keys and count of a kind with state keys, or nulls for the kinds without. */
    struct KeyedKind { std::uint32_t* keys = nullptr; int* count = nullptr; int limit = 0; LinStep step = LinStep::EqBank; };

    // The returned pointers lead into `s`, so writing through them changes the state directly.
    // Kinds without keys get the defaults, where `step` reads EqBank without meaning it; test
    // `keys` before using the other fields.
    KeyedKind keyedKindOf (ChainState& s, ChainType t)
    {
        switch (t)
        {
            case ChainType::gate:       return { s.gateKeys,  &s.gateCount,  kMaxInstances, LinStep::Gate };
            case ChainType::transient:  return { s.transKeys, &s.transCount, kMaxInstances, LinStep::Trans };
            case ChainType::duck:       return { s.duckKeys,  &s.duckCount,  kMaxInstances, LinStep::Duck };
            case ChainType::limiter:    return { s.limKeys,   &s.limCount,   kMaxInstances, LinStep::Limiter };
            case ChainType::mbComp:     return { s.mbKeys,    &s.mbCount,    kMaxInstances, LinStep::MbComp };
            case ChainType::ott:        return { s.ottKeys,   &s.ottCount,   kMaxInstances, LinStep::Ott };
            case ChainType::clip:       return { s.clipKeys,  &s.clipCount,  kMaxInstances, LinStep::Clip };
            case ChainType::width:      return { s.widKeys,   &s.widCount,   kMaxInstances, LinStep::Width };
            case ChainType::imager:     return { s.imgKeys,   &s.imgCount,   kMaxInstances, LinStep::Imager };
            case ChainType::utility:    return { s.utilKeys,  &s.utilCount,  kMaxInstances, LinStep::Utility };
            case ChainType::chorus:     return { s.choKeys,   &s.choCount,   kMaxInstances, LinStep::Chorus };
            case ChainType::flanger:    return { s.flaKeys,   &s.flaCount,   kMaxInstances, LinStep::Flanger };
            case ChainType::autoFilter: return { s.afKeys,    &s.afCount,    kMaxInstances, LinStep::AutoFilter };
            case ChainType::saturation: return { s.satKeys,   &s.satCount,   kMaxInstances, LinStep::Sat };
            case ChainType::overdrive:  return { s.odKeys,    &s.odCount,    kMaxInstances, LinStep::Overdrive };
            case ChainType::comp:       return { s.compKeys,  &s.compCount,  kMaxInstances, LinStep::Comp };
            case ChainType::deess:      return { s.deessKeys, &s.deessCount, kMaxDeess,     LinStep::Deess };
            default:                    return {};
        }
    }

    /** Adds a step; false when the list is full. */
    bool addStep (ChainState& s, LinStep kind, int instance, int part, float start, float end)
    {
        if (s.stepCount >= kMaxSteps)
            return false;

        const int i = s.stepCount++;
        s.stepKind[i] = kind;
        // The field is a signed byte, so an instance outside 0 to 127 is stored as -1. The part
        // and latency passes in parseChain read -1 as "no instance", as EQ-bank steps have.
        s.stepInstance[i] = (std::int8_t) (instance >= 0 && instance <= 127 ? instance : -1);
        s.stepPart[i] = (std::uint8_t) juce::jlimit (0, 255, part);
        s.stepRangeStart[i] = start;
        s.stepRangeEnd[i] = end;
        // -1 means that no band range is set. addEqEntry fills it in for bank steps, and other
        // kinds keep it.
        s.stepBandFirst[i] = -1;
        s.stepBandLast[i] = -1;
        s.stepGain[i] = 1.0f;
        s.stepFadeGain[i] = 1.0f;
        return true;
    }

    /** A neutral or fresh EQ-bank band for the entry at `position`; -1 when the bank is full. */
    int addEqBand (ChainState& s, std::uint32_t position, float start, float end)
    {
        if (s.eqBandCount >= kMaxEqBands)
            return -1;

        auto& band = s.eqBands[s.eqBandCount];
        band = EqBand();
        band.entryPosition = position;
        band.startS = start;
        band.endS = end;
        return s.eqBandCount++;
    }

    // Lives for one parse. `occurrence` counts the entries seen so far of each type, and that
    // count becomes the next one's instance number.
    struct ParseFrame
    {
        ChainState& state;
        const juce::StringArray& parts;
        int occurrence[kChainTypes] {};
    };

    // Answers 0 for the part before any named one, otherwise the place of the "after" name counted
    // from 1. The third name gives index 2 and so part 3. A name that is not in the list, or that
    // sits at index 15 or later, falls back to part 0.
    int partIndexOf (const juce::var& entry, const juce::StringArray& parts)
    {
        const auto after = chainread::text (entry, "after", {});

        if (after.isEmpty() || after == "-")
            return 0;

        const int index = parts.indexOf (after);
        return index >= 0 && index < 15 ? index + 1 : 0;
    }

    // Leaves both ends at -1 unless the entry holds exactly two finite numbers, so a half-valid
    // range is dropped whole. The order of the two is not checked here.
    void readTimeRange (const juce::var& entry, float& start, float& end)
    {
        start = end = -1.0f;
        const auto& range = entry["time_range_s"];

        if (auto* a = range.getArray(); a != nullptr && a->size() == 2)
        {
            const auto s = chainread::toNumber (a->getReference (0));
            const auto e = chainread::toNumber (a->getReference (1));

            if (std::isfinite (s) && std::isfinite (e))
            {
                start = (float) s;
                end = (float) e;
            }
        }
    }

    /** The chain gain factor of one enabled "gain" entry. A fader at minus infinity silences. */
    double gainFactorOf (const juce::var& entry)
    {
        if (chainread::has (entry, "gain_db"))
        {
            // The raw value is looked at first so that minus infinity gives a factor of exactly 0.
            // Other values go through the decibel formula below, where -6 dB gives about 0.501.
            const auto raw = chainread::toNumber (entry["gain_db"]);

            if (std::isinf (raw) && raw < 0.0)
                return 0.0;
        }

        return std::pow (10.0, chainread::plain (entry, "gain_db", 0.0) / 20.0);
    }

    /** The return device kind bits an item sets: delay 1, reverb 2, convolution 4. */
    int returnBitsOf (ChainType t)
    {
        return t == ChainType::returnDelay ? 1 : t == ChainType::returnReverb ? 2 : t == ChainType::returnConvolution ? 4 : 0;
    }

    // Only ever switches kinds on, so it can be called once per item of a send. Bits 1 and then 4
    // leave delay and convolution both set.
    void setReturnKinds (SendReturnParams& slot, int bits)
    {
        slot.hasDelay = slot.hasDelay || (bits & 1) != 0;
        slot.hasReverb = slot.hasReverb || (bits & 2) != 0;
        slot.hasConvolution = slot.hasConvolution || (bits & 4) != 0;
    }

    /** Takes a return slot for an in-line return entry or a send; -1 when none is left. */
    int takeReturnSlot (ChainState& s, bool isSend)
    {
        // Two limits apply: the total over both uses, then the limit of the use asked for. Nothing
        // is changed until both have passed, so a refusal leaves the counters as they were.
        if (s.returnCount >= kMaxReturnSlots)
            return -1;

        if (isSend ? s.sendCount >= kMaxSends : s.inlineReturnCount >= kMaxInlineReturns)
            return -1;

        // Sends and in-line returns share one numbering. A send between two in-line returns gives
        // slots 0, 1 and 2, and inlineReturnSlots then lists 0 and 2.
        const int slot = s.returnCount++;
        s.returns[slot] = SendReturnParams();
        s.returns[slot].isSend = isSend;

        if (isSend)
            ++s.sendCount;
        else
            s.inlineReturnSlots[s.inlineReturnCount++] = (std::int8_t) slot;

        return slot;
    }

    /** The EQ family: the bands an entry takes, joined to the previous bank step where allowed. */
    void addEqEntry (ChainState& s, ChainType type, const juce::var& entry, int position, int part, float start, float end, double sr)
    {
        int wanted = 1;

        if (type == ChainType::tilt)
            wanted = 2;
        else if (type == ChainType::matchEq)
            wanted = entry["bands"].isArray() ? entry["bands"].size() : 0;

        const int room = kMaxEqBands - s.eqBandCount;
        // A tilt takes both of its bands or none, since half a tilt would be a different curve.
        // The other kinds take what fits: a match EQ with 5 bands and room for 3 keeps its first
        // 3.
        const int take = type == ChainType::tilt ? (room >= 2 ? 2 : 0) : std::min (wanted, room);

        if (take <= 0)
            return;

        const int last = s.stepCount - 1;
        // Neighbouring EQ entries of one part share a step. A spectrogram tap records the step
        // count at its place; if that still equals stepCount, the tap lies between the two
        // entries, and joining would move the later bands ahead of it.
        const bool join = last >= 0 && s.stepKind[last] == LinStep::EqBank && s.stepPart[last] == part
                          && s.lastTapPosition != s.stepCount;

        int step = -1;

        // Entries past the entry table get their bands (which keep the numbering) but no step.
        if (position >= kEntryTableSize)
            step = -1;
        else if (join)
            step = last;
        else if (addStep (s, LinStep::EqBank, -1, part, -1.0f, -1.0f))
            step = s.stepCount - 1;

        // Noted before the loop, because addEqBand moves eqBandCount on. The loop cannot run out
        // of room, as `take` was limited to it.
        const int first = s.eqBandCount;

        for (int b = 0; b < take; ++b)
            addEqBand (s, (std::uint32_t) position, start, end);

        if (type == ChainType::tilt && s.tiltCount < kMaxTilts)
        {
            s.tilts[s.tiltCount] = TiltRecord();
            s.tilts[s.tiltCount].firstBand = first;
            s.tiltStep[s.tiltCount] = (std::int16_t) step;
            ++s.tiltCount;
        }

        // May store -1, for an entry that has bands but found the step list full.
        if (position < kEntryTableSize)
            s.entryStep[position] = (std::int16_t) step;

        eqread::fillEntryBands (s, type == ChainType::eq ? 0 : type == ChainType::tilt ? 1 : 2, entry, first, take, step, sr);

        if (step < 0)
            return;

        // Only the first entry of a joined step sets the start; later ones just move the end.
        if (s.stepBandFirst[step] < 0)
            s.stepBandFirst[step] = first;

        // One past the last band, so the range is half open. If an EQ takes band 4 and a joined
        // tilt takes bands 5 and 6, the step holds first 4 and last 7. A disabled EQ between two
        // joined entries leaves its placeholder band inside the range.
        s.stepBandLast[step] = s.eqBandCount;

        // Stored counted from 1, the same numbering parseChain uses for the other kinds.
        if (position < kEntrySlots)
            s.stepOfEntry[position] = (std::int16_t) (step + 1);
    }

    // Declared ahead because addDisabledPlaceholder calls it before its definition.
    void readUtilityParams (const juce::var& entry, UtilityParams& p, bool active, double sr);

    /** Placeholders that keep the numbering of later devices when an entry is disabled. */
    void addDisabledPlaceholder (ChainState& s, ChainType type, const juce::var& entry, int part, const KeyedKind& keyed, int occurrence, double sr)
    {
        switch (type)
        {
            case ChainType::eq:
                // The largest 32-bit value stands in for the entry position, marking a band that
                // belongs to no enabled entry.
                addEqBand (s, 0xFFFFFFFFu, -1.0f, -1.0f);
                break;

            case ChainType::tilt:
                if (addEqBand (s, 0xFFFFFFFFu, -1.0f, -1.0f) >= 0 && s.eqBandCount < kMaxEqBands)
                    addEqBand (s, 0xFFFFFFFFu, -1.0f, -1.0f);

                if (s.tiltCount < kMaxTilts)
                {
                    s.tilts[s.tiltCount] = TiltRecord();
                    // The record is kept so that later tilts keep their index; step -1 says that
                    // nothing plays it.
                    s.tiltStep[s.tiltCount++] = -1;
                }
                break;

            case ChainType::matchEq:
                // One placeholder per listed band. Once the bank is full, addEqBand answers -1 and
                // the remaining calls change nothing.
                for (int i = 0; i < (entry["bands"].isArray() ? entry["bands"].size() : 0); ++i)
                    addEqBand (s, 0xFFFFFFFFu, -1.0f, -1.0f);
                break;

            case ChainType::dynamicEq:
                if (s.dynEqCount < kMaxDynEq)
                {
                    s.dynEq[s.dynEqCount] = DynEqBand();
                    s.dynEqKeys[s.dynEqCount++] = 0;
                }
                break;

            case ChainType::bandWidth:
                if (s.bwCount < kMaxBandWidth)
                {
                    s.bwParams[s.bwCount] = BandWidthParams();
                    s.bwKeys[s.bwCount++] = 0;
                }
                break;

            case ChainType::spectrogram:
                // Position -1 marks a tap that is off. It keeps its number but is passed over when
                // parts are counted, and it does not stop EQ entries from joining.
                if (s.tapCount < kMaxTaps)
                    s.taps[s.tapCount++] = { (std::uint8_t) part, -1 };
                break;

            case ChainType::utility:
                // A disabled utility keeps its step (so that it can fade), its parameters off.
                if (occurrence < kMaxInstances)
                    readUtilityParams (entry, s.utilParams[occurrence], false, sr);

                addStep (s, keyed.step, occurrence, part, -1.0f, -1.0f);
                break;

            case ChainType::returnReverb:
            case ChainType::returnDelay:
            case ChainType::returnConvolution:
                // The slot is taken and its kinds noted, but `present` is not set to true here.
                // The generation pass in parseChain relies on that difference.
                if (const int slot = takeReturnSlot (s, false); slot >= 0)
                    setReturnKinds (s.returns[slot], returnBitsOf (type));
                break;

            case ChainType::sendReturn:
            {
                bool namesReturn = false;

                if (auto* items = entry["return_entries"].getArray())
                    for (auto& item : *items)
                        namesReturn = namesReturn || isReturnItem (chainTypeOf (item["type"].toString()));

                // A slot is taken only if at least one item names a return, the same condition as
                // for an enabled send. Switching the send off therefore does not shift the slots
                // after it.
                if (namesReturn)
                    if (const int slot = takeReturnSlot (s, true); slot >= 0)
                        for (auto& item : *entry["return_entries"].getArray())
                            setReturnKinds (s.returns[slot], returnBitsOf (chainTypeOf (item["type"].toString())));
                break;
            }

            default:
                break;
        }
    }

    /** A utility's parameters: numbers by their default when absent or not finite, then clamped;
        switches true for a finite value above 0.5. Read for disabled utilities too. */
    void readUtilityParams (const juce::var& entry, UtilityParams& p, bool active, double sr)
    {
        p = UtilityParams();
        p.active = active;
        p.gainDb = (float) chainread::finite (entry, "gain_db", 0.0, -24.0, 24.0);
        p.gain = (float) std::pow (10.0, p.gainDb / 20.0);
        p.width = (float) chainread::finite (entry, "width", 1.0, 0.0, 2.0);
        p.mono = chainread::switchOn (entry, "mono", false);
        p.invert = chainread::switchOn (entry, "invert", false);
        // "invert" serves as the default for both sides, and a switch for one side overrides it.
        // With "invert" on and "invert_left" off, only the right channel is inverted.
        p.invertLeft = chainread::switchOn (entry, "invert_left", p.invert);
        p.invertRight = chainread::switchOn (entry, "invert_right", p.invert);
        p.bassMono = chainread::switchOn (entry, "bass_mono", false);
        // Keeps the crossover below 0.45 of the sample rate. At 44100 Hz that is 19845 Hz, so the
        // 500 Hz limit decides; it takes a rate under about 1111 Hz for the first term to matter.
        // The 50 Hz floor is applied last and wins over both.
        const double top = std::min (0.45 * sr, 500.0);
        p.bassMonoHz = (float) std::max (50.0, std::min (chainread::finite (entry, "bass_mono_hz", 120.0, 50.0, 500.0), top));
        p.dcFilter = chainread::switchOn (entry, "dc_filter", false);
        p.balance = (float) chainread::finite (entry, "balance", 0.0, -1.0, 1.0);

        setUtilityCrossover (p, sr);
        p.dcLp = DeviceChain::makeBiquad (3, sr, 5.0, 0.707, 0.0);
    }

    void readRides (ChainState& s, const juce::var& description)
    {
        auto* rides = description["rides"].getArray();

        if (rides == nullptr)
            return;

        for (auto& ride : *rides)
        {
            // Only accepted rides count towards the limit; an entry skipped below uses no place.
            if (s.rideCount >= kMaxRides)
                break;

            // The default stands in only for a missing key. A value that is present but not finite
            // reaches the check below and drops the ride.
            auto number = [&ride] (const char* key, double def)
            {
                return chainread::has (ride, key) ? chainread::toNumber (ride[key]) : def;
            };

            const double start = number ("start_s", -1.0), end = number ("end_s", -1.0), delta = number ("delta_db", 0.0);

            // A missing start or end arrives as -1 and fails here, as does an empty or reversed
            // range. A missing delta is 0 dB, so such a ride is kept with gain 1.
            if (! std::isfinite (start) || ! std::isfinite (end) || ! std::isfinite (delta) || start < 0.0 || ! (start < end))
                continue;

            auto& r = s.rides[s.rideCount++];
            r.startS = start;
            r.endS = end;
            // Limited at both ends: anything below -60 dB becomes 0.001, which is -60 dB, and
            // anything above 24 dB becomes about 15.85.
            r.gain = delta < -60.0 ? 0.001f : (float) std::pow (10.0, std::min (delta, 24.0) / 20.0);
        }
    }
}

// Fills `s` by appending and resets none of its counters, so `s` has to arrive with its counts at
// zero. It also updates members that outlive the parse: the read-outs of switched-off slots and
// the kinds and generations of the return slots.
void DeviceChain::parseChain (const juce::var& description, ChainState& s)
{
    juce::StringArray parts;
    {
        const juce::SpinLock::ScopedLockType sl (partsLock);
        // The names are copied so that the lock is held only for the copy and not for the whole
        // parse.
        parts = chainParts;
    }

    ParseFrame frame { s, parts };
    // Null when the description is not an object or has no entry array. The loop is then skipped
    // and the chain gain stays 1.
    const auto* entries = description.isObject() ? description["entries"].getArray() : nullptr;
    double chainGain = 1.0;

    for (int position = 0; entries != nullptr && position < entries->size(); ++position)
    {
        const auto& entry = entries->getReference (position);
        const int part = partIndexOf (entry, parts);
        const auto type = chainTypeOf (chainread::text (entry, "type", {}));
        const int occurrence = frame.occurrence[(int) type];
        const auto keyed = keyedKindOf (s, type);

        if (keyed.keys != nullptr && occurrence < keyed.limit)
        {
            // Written for disabled entries too, so a device keeps its key while it is off.
            keyed.keys[occurrence] = stateKeyFor (chainread::integer (entry, "uid", 0), occurrence);

            // For most keyed kinds the count covers disabled entries as well. Compressors and
            // de-essers raise theirs further down, and only when enabled. With three compressors
            // of which the last is off, the count is 2.
            if (type != ChainType::comp && type != ChainType::deess)
                *keyed.count = std::max (*keyed.count, occurrence + 1);
        }

        if (type == ChainType::eq && occurrence < kMaxEqBands)
            s.eqEntryCount = occurrence + 1;

        const bool enabled = chainread::flag (entry, "enabled", true);

        if (! enabled)
        {
            // A count that has risen afterwards shows that the placeholder found room, and the old
            // count is then its index. With a full table nothing is stored, so the read-out arrays
            // are not indexed past the slots in use.
            const int dynBefore = s.dynEqCount, bwBefore = s.bwCount;
            addDisabledPlaceholder (s, type, entry, part, keyed, occurrence, sampleRate);

            // The read-outs of a switched-off slot rest: no move, no band level, full correlation.
            if (s.dynEqCount > dynBefore)
            {
                dynEqGainDb[(size_t) dynBefore].store (0.0f, std::memory_order_relaxed);
                dynEqLevelDb[(size_t) dynBefore].store (-120.0f, std::memory_order_relaxed);
            }

            if (s.bwCount > bwBefore)
                bwCorr[(size_t) bwBefore].store (1.0f, std::memory_order_relaxed);
        }
        else if ((type == ChainType::comp || type == ChainType::deess) && occurrence >= keyed.limit)
        {
            // An enabled compressor or de-esser past its limit gets no step and no parameters, but
            // it still raises the occurrence count at the end of the loop.
            ++s.droppedCount;
        }
        else
        {
            float start, end;
            readTimeRange (entry, start, end);
            // No entry adds more than one step, so a higher count later means that the last step
            // in the list is this entry's.
            const int stepsBefore = s.stepCount;

            switch (type)
            {
                case ChainType::gain:
                    // Gain entries make no step: they multiply into one factor for the whole
                    // chain, wherever they stand. Two entries of -6 dB give about 0.251, or -12
                    // dB.
                    chainGain *= gainFactorOf (entry);
                    break;

                case ChainType::eq:
                case ChainType::tilt:
                case ChainType::matchEq:
                {
                    const int bandsBefore = s.eqBandCount;
                    addEqEntry (s, type, entry, position, part, start, end, sampleRate);

                    // Recorded only if the entry really got a band; bandsBefore is then the index
                    // of that band.
                    if (type == ChainType::eq && occurrence < kMaxEqBands && s.eqBandCount > bandsBefore)
                        s.eqOccurrenceBand[occurrence] = (std::int8_t) bandsBefore;
                    break;
                }

                case ChainType::dynamicEq:
                    // A seventh dynamic EQ is left out: no record, no step.
                    if (s.dynEqCount < kMaxDynEq)
                    {
                        spectralread::readDynamicEq (s, entry, s.dynEqCount, sampleRate);
                        addStep (s, LinStep::DynEq, s.dynEqCount++, part, start, end);
                    }
                    break;

                case ChainType::bandWidth:
                    if (s.bwCount < kMaxBandWidth)
                    {
                        spectralread::readBandWidth (s, entry, s.bwCount, sampleRate);
                        addStep (s, LinStep::BandWidth, s.bwCount++, part, -1.0f, -1.0f);
                    }
                    break;

                case ChainType::spectrogram:
                    if (s.tapCount < kMaxTaps)
                    {
                        // The position is the index of the next step to be added. With three steps
                        // so far it is 3, so the tap sits after steps 0 to 2 and before step 3.
                        s.taps[s.tapCount++] = { (std::uint8_t) part, (std::int16_t) s.stepCount };
                        s.lastTapPosition = (std::int16_t) s.stepCount;
                    }
                    break;

                case ChainType::gate:
                case ChainType::comp:
                case ChainType::deess:
                    if (type != ChainType::gate)
                        *keyed.count = std::max (*keyed.count, occurrence + 1);

                    addStep (s, keyed.step, occurrence, part, start, end);
                    break;

                case ChainType::returnReverb:
                case ChainType::returnDelay:
                case ChainType::returnConvolution:
                {
                    const int slot = takeReturnSlot (s, false);

                    if (slot >= 0)
                    {
                        returnsread::readItem (entry, s.returns[slot], sampleRate);
                        setReturnKinds (s.returns[slot], returnBitsOf (type));
                        s.returns[slot].present = true;
                        addStep (s, LinStep::SendReturn, slot, part, -1.0f, -1.0f);
                    }
                    break;
                }

                case ChainType::sendReturn:
                {
                    int bits = 0;

                    if (auto* items = entry["return_entries"].getArray())
                        for (auto& item : *items)
                            bits |= returnBitsOf (chainTypeOf (item["type"].toString()));

                    // A send whose items name no known return takes no slot. Unlike an in-line
                    // return, a send never adds a step.
                    if (bits != 0)
                    {
                        const int slot = takeReturnSlot (s, true);

                        if (slot >= 0)
                        {
                            setReturnKinds (s.returns[slot], bits);
                            s.returns[slot].present = true;
                            s.returns[slot].sendGain = (float) std::pow (10.0, chainread::plain (entry, "send_db", 0.0) / 20.0);

                            // All items of a send are read into the same slot, so a delay and a
                            // reverb of one send share it.
                            for (auto& item : *entry["return_entries"].getArray())
                                returnsread::readItem (item, s.returns[slot], sampleRate);
                        }
                    }
                    break;
                }

                case ChainType::unknown:
                    break;

                default:
                    if (keyed.keys != nullptr)
                    {
                        if (type == ChainType::utility && occurrence < kMaxInstances)
                            readUtilityParams (entry, s.utilParams[occurrence], true, sampleRate);

                        modulationread::read (chainread::text (entry, "type", {}), entry, s, occurrence);

                        // An enabled limiter is armed: its lookahead line runs from the first block.
                        if (type == ChainType::limiter && occurrence < kMaxInstances)
                            readLimiterParams (entry, s.limParams[occurrence]);

                        addStep (s, keyed.step, occurrence, part, -1.0f, -1.0f);
                    }
                    break;
            }

            // The parameter readers of the device kinds fill their records from the entry; a
            // field the entry leaves out keeps the record's default.
            if (s.stepCount > stepsBefore)
            {
                readDynamicsEntry (s, s.stepKind[s.stepCount - 1], s.stepInstance[s.stepCount - 1], entry, sampleRate);
                readColourStereoEntry (s, s.stepKind[s.stepCount - 1], s.stepInstance[s.stepCount - 1], entry, sampleRate);
            }

            // The EQ family is left out because addEqEntry has already passed its bands to
            // fillEntryBands and written stepOfEntry itself, including for entries that joined an
            // earlier step.
            const bool madeStep = s.stepCount > stepsBefore && type != ChainType::eq && type != ChainType::tilt
                                  && type != ChainType::matchEq;

            // The designs derived from what was read (filters, OTT law, amp character).
            if (madeStep)
                designDeviceRecord (s, s.stepKind[s.stepCount - 1], s.stepInstance[s.stepCount - 1], sampleRate);

            // stepCount already lies one past the new step, so this is the step's number counted
            // from 1, matching addEqEntry.
            if (madeStep && position < kEntrySlots)
                s.stepOfEntry[position] = (std::int16_t) s.stepCount;
        }

        // Runs for disabled and dropped entries too. A second gate therefore stays instance 1 when
        // the first one is switched off.
        ++frame.occurrence[(int) type];
    }

    s.chainGain = (float) chainGain;
    eqread::assignBandKeys (s);

    if (description.isObject())
        readRides (s, description);

    // Slot kinds and generations: a slot whose kinds change starts afresh.
    for (int slot = 0; slot < kReturnSlots; ++slot)
    {
        int bits = 0;

        // A disabled slot is not present and yields 0, which leaves the remembered kinds alone.
        // Switching a delay off and on again keeps its generation, while going from delay (1) to
        // delay with reverb (3) raises it.
        if (slot < s.returnCount && s.returns[slot].present)
            bits = (s.returns[slot].hasDelay ? 1 : 0) | (s.returns[slot].hasReverb ? 2 : 0) | (s.returns[slot].hasConvolution ? 4 : 0);

        if (bits != 0 && bits != returnKinds[slot])
            ++returnGenerations[slot];

        if (bits != 0)
            returnKinds[slot] = (std::uint8_t) bits;

        // Also set for slots that are taken but disabled, so they carry the current generation.
        if (slot < s.returnCount)
            s.returns[slot].identity = returnGenerations[slot];
    }

    // Parts, the parts of the latency-bearing devices and the step latency offsets.
    int partCount = 1;

    for (int i = 0; i < s.stepCount; ++i)
    {
        partCount = std::max (partCount, s.stepPart[i] + 1);
        const int instance = s.stepInstance[i];

        // EQ-bank steps carry -1 and would index before the start of the arrays below. They have
        // already been counted for the parts above.
        if (instance < 0)
            continue;

        switch (s.stepKind[i])
        {
            case LinStep::Deess:     if (instance < kMaxDeess) s.deessPart[instance] = s.stepPart[i]; break;
            case LinStep::Sat:       s.satPart[instance] = s.stepPart[i]; break;
            case LinStep::Limiter:   s.limPart[instance] = s.stepPart[i]; break;
            case LinStep::Overdrive: s.odPart[instance] = s.stepPart[i]; break;
            case LinStep::Clip:      s.clipPart[instance] = s.stepPart[i]; break;
            default: break;
        }
    }

    // A part may hold a tap and no step, so enabled taps can raise the part count too.
    for (int t = 0; t < s.tapCount; ++t)
        if (s.taps[t].position >= 0)
            partCount = std::max (partCount, s.taps[t].part + 1);

    s.partCount = std::min (partCount, kMaxParts);

    int running[kMaxParts] {};

    for (int i = 0; i < s.stepCount; ++i)
    {
        const int p = std::min ((int) s.stepPart[i], kMaxParts - 1);
        // Stored before the step's own latency is added, so it is the delay built up ahead of the
        // step within its part. Latencies of 0, 64 and 0 in one part give offsets 0, 0 and 64, and
        // each part starts again from 0. Part numbers past the table share its last place.
        s.stepLatency[i] = running[p];
        running[p] += stepLatencyOf (s, i);
    }
}
