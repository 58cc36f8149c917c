// The observation cards the Engineer offers while its chat is empty: the brain's, then what
// the readout and the playing chains say of the mix.

#include "daw/core/brain/Observations.h"

#include "daw/core/brain/MixResultState.h"
#include "daw/devices/DeviceChainPlugin.h"

#include <cmath>

namespace observations_detail
{
    // Builds a short list of suggestions, each with a headline, a button verb and the brief that
    // goes with it. The order in which cards are added is their priority: the brain's come first,
    // then loudness, peak and tilt from the readout, then what is measured while playing, and the
    // list is cut from its end.
    constexpr int mostCards = 3;
    const juce::String cardDash = juce::String::fromUTF8 (" \xe2\x80\x94");
}

namespace dawcore::observations
{
    using namespace observations_detail;

    std::vector<dawagent::Observation> fromBrain (const juce::var& observations)
    {
        std::vector<dawagent::Observation> out;

        // Anything but an array gives no cards; a missing "verb" or "brief" becomes an empty text.
        if (auto* items = observations.getArray())
            for (const auto& item : *items)
                out.push_back ({ item.getProperty ("text", "").toString() + cardDash,
                                 item.getProperty ("verb", "").toString(),
                                 item.getProperty ("brief", "").toString() });

        return out;
    }

    std::vector<dawagent::Observation> cards (const std::vector<dawagent::Observation>& brain, const MixResultState& r,
                                              const juce::StringArray& tracks,
                                              const std::function<tracktion::engine::DeviceChainPlugin* (const juce::String&)>& chainOf,
                                              bool live, float width)
    {
        auto out = brain;

        // Readings of -60 LUFS or lower are taken as too quiet to advise on. The distance is
        // counted to -11, the level the brief asks for: -16.4 gives 5.4, shown as "About 5 dB".
        if (r.readoutLufsKnown && r.readoutLufsI > -60.0f && r.readoutLufsI < -13.0f)
            out.push_back ({ "About " + juce::String ((int) std::round (-11.0 - (double) r.readoutLufsI))
                                 + " dB of headroom against a streaming target" + cardDash,
                             "raise it",
                             "Bring the master up toward -11 LUFS integrated, keeping the true peak at or below -1.0 dBTP." });

        if (r.readoutPeakKnown && r.readoutTruePeakDbtp > -0.2f)
            out.push_back ({ "True peak is touching the ceiling" + cardDash, "tame it",
                             "Pull the master's true peak down to -1.0 dBTP without losing loudness." });

        if (r.readoutTiltKnown)
        {
            // Between -7.5 and -0.5 dB per octave the balance passes without a card, and the two
            // cards exclude each other.
            if (r.readoutTiltDbPerOct < -7.5)
                out.push_back ({ "The top end reads dark for a modern master" + cardDash, "open it up",
                                 "Gently brighten the master's top end; keep sibilance and harshness controlled." });
            else if (r.readoutTiltDbPerOct > -0.5)
                out.push_back ({ "The balance tilts bright" + cardDash, "smooth it",
                                 "Soften the master's top end a touch; keep the mix's clarity." });
        }

        if (live)
        {
            juce::StringArray stacking;

            for (const auto& name : tracks)
            {
                // The finder may itself be empty, so it is tested before the call; tracks without
                // a chain are skipped.
                auto* chain = chainOf != nullptr ? chainOf (name) : nullptr;

                if (chain == nullptr)
                    continue;

                // The chain output's newest band row: its second band spans 60 to 150 Hz.
                const bool sounding = chain->getMeterSnapshot().active;
                const auto rows = chain->readBandHistory (0, 1);

                // A track counts only while its meter is active, so an old loud row in the history
                // of a silent chain is ignored.
                if (sounding && ! rows.empty() && rows.back().bands[1] > -24.0f)
                    stacking.add (name);
            }

            // Stacking takes at least two tracks. With more, the card names the first two in the
            // order of the track list, not the loudest two.
            if (stacking.size() > 1 && (int) out.size() < mostCards)
            {
                const auto& a = stacking[0];
                const auto& b = stacking[1];
                out.push_back ({ a + " and " + b + " are stacking up between 60 and 150 Hz" + cardDash, "untangle it",
                                 "Resolve the low-mid masking between " + a + " and " + b + " in the 60-150 Hz band." });
            }
        }

        // A negative width means nothing was measured and must not read as mono. The limit of 2
        // leaves room for this card under mostCards, so the two numbers belong together.
        if (width >= 0.0f && width < 0.06f && tracks.size() > 1 && (int) out.size() <= 2)
            out.push_back ({ "The mix is nearly mono" + cardDash, "widen it",
                             "Add stereo width where it suits the arrangement; keep mono compatibility." });

        // The readout cards above are added without a count, so the list can be too long here; the
        // cut drops the last ones and can shorten the brain's own list too.
        if ((int) out.size() > mostCards)
            out.resize ((size_t) mostCards);

        return out;
    }
}
