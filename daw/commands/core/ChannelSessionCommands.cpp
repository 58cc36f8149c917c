// A channel's level, pan, width, mute, solo, delay and latency on the session's edit: the moves
// a mixer strip and a track header make by hand, as commands. Each tells the brain what moved
// as a co-edit through the host, where the strips would; the level moves set the live value
// without an undo step. A channel's recent spectrum is read from its chain's meters.
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/devices/ChainSpectrogram.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/session/DawChannelDelays.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace channel_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    constexpr double lowestGainDb = -60.0, highestGainDb = 6.0, maxWidth = 2.0;
    // Slightly above 200 so that a delay of 200 ms that arrived with a rounding error still
    // passes: 200.0000000005 is accepted, 200.01 is not.
    constexpr double delayLimitMs = 200.000000001;

    // Escapes as a parameter value, so a track called "Kick & Snare" has its ampersand turned into
    // %26 and cannot split the query of a co-edit.
    juce::String escaped (const juce::String& text)    { return juce::URL::addEscapeChars (text, true); }

    /** A finite number, or NaN for anything else (text, objects, absent as fallback). */
    double numberOr (const Call& call, const char* name, double fallback)
    {
        // Callers must test the result with isfinite, as NaN is how a wrong type is reported. The
        // text "3" gives NaN and is not parsed, while true counts as 1.
        const auto value = call.args.getProperty (name, fallback);
        return value.isDouble() || value.isInt() || value.isInt64() || value.isBool() ? (double) value : std::nan ("");
    }

    /** The fader co-edit: the return's level, the master's gain device, or the stem's level. */
    juce::String faderCoedit (const juce::String& id, double gainDb)
    {
        // The prefix picks the form, with the return's bare id in the query. A level of -6.256 is
        // sent as -6.26 here and for a stem, but as -6.2560 for the master, whose level is
        // addressed as a device parameter.
        if (id.startsWith ("return:"))
            return "/api/set_return_level?return=" + escaped (Call::returnIdOf (id)) + "&gain_db=" + juce::String (gainDb, 2);

        if (id == "master")
            return "/api/chain_param?stem=master&device_type=gain&occurrence=0&value=" + juce::String (gainDb, 4);

        return "/api/set_stem?stem=" + escaped (id) + "&gain_db=" + juce::String (gainDb, 2);
    }

    te::DeviceChainPlugin* chainOf (Call& call, const juce::String& id)
    {
        return dawcore::channelops::chainOf (call.session, id);
    }

    /** `track`, else the focused track (the host's, else the session's own). */
    juce::String targetOrFocus (const Call& call)
    {
        const auto target = call.strArg ("track");
        return target.isNotEmpty() ? target : trackargs::focusOf (call);
    }

    /** The channel of a solo or mute toggle; the refusal, empty when found. */
    juce::String selectedChannel (Call& call, const juce::String& id, te::AudioTrack*& track)
    {
        // The caller must look at the refusal before using track: with an empty id the pointer is
        // left as it was, and with an unknown id it is null.
        if (id.isEmpty())
            return "no track selected";

        track = call.session.tracks().channelById (id);
        return track == nullptr ? call.session.noChannel (id) : juce::String();
    }

    juce::var setGain (Call& call)
    {
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("needs a track");

        // A missing level has to be refused here, because the fallback given to numberOr below
        // would otherwise set the channel to 0 dB.
        if (! call.hasArg ("gain_db"))
            return call.needs ("gain_db (-60..+6)");

        // Tested before the chain lookup so that the answer names the command for rack chains and
        // does not just say the track is unknown.
        if (id.startsWith ("rack:"))
            return Call::fail ("track.set_gain is a channel's gain before its devices - a rack chain's level is rack.chain_set {rack, chain, volume_db}");

        const double gainDb = numberOr (call, "gain_db", 0.0);

        // The finite test is needed beside the limits: NaN compares false with both, so text sent
        // as a level would slip through.
        if (! std::isfinite (gainDb) || gainDb < lowestGainDb || gainDb > highestGainDb)
            return Call::fail (dawcmd::levelRangeError());

        auto* chain = chainOf (call, id);

        if (chain == nullptr)
            return Call::fail ("no track " + id);

        // A frozen channel is refused before anything is set, so neither the chain nor the brain
        // hears of the new level.
        if (const auto frozen = dawcore::channelops::frozenRefusalFor (call.session, id, "a new level"); frozen.isNotEmpty())
            return Call::fail (frozen);

        chain->setStemGainDb ((float) gainDb);
        // Follows the change, and goes through float as the chain's own value does.
        dawcore::coedits::user (call.session, faderCoedit (id, (float) gainDb));

        // The answer says the level the gain stage holds now.
        auto reply = Call::ok();
        // Rounded to two decimals: a held level of -6.256 is answered as -6.26.
        reply.getDynamicObject()->setProperty ("gain_db", std::round (chain->getStemGainDb() * 100.0) / 100.0);

        // With no points on the volume lane nothing will move the level again, so the plain reply
        // is complete.
        if (! chain->laneHasPoints ("gain.gain_db"))
            return reply;

        // The lane has points, so the chain is told that a hand moved the fader. The reply then
        // carries a note, because the caller would otherwise not know that the automation has
        // stopped following.
        chain->faderMovedByHand();
        reply.getDynamicObject()->setProperty ("volume_automation", "overridden");
        reply.getDynamicObject()->setProperty ("note", "this track has volume automation: the level set here holds and the lane is "
                                                       "overridden until automation.reenable (or edit the lane with automation.write "
                                                       "/ automation.clear)");
        return reply;
    }

    juce::var setPan (Call& call)
    {
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("needs a track");

        double pan = 0;
        juce::String error;

        // Absent, non-numeric and out-of-range values are refused together, with the meaning of
        // the two ends added to the message.
        if (! call.numArg ("pan", -1.0, 1.0, pan, error))
            return Call::fail ("track.set_pan: " + error + " (-1 = hard left, 1 = hard right)");

        auto* track = call.session.tracks().channelById (id);

        if (track == nullptr)
            return Call::fail (call.session.noChannel (id));

        // Sets the live pan without an undo step, in line with the level.
        if (auto* volume = track->getVolumePlugin())
            dawsession::setPanPastUndo (*volume, (float) pan);

        dawcore::coedits::user (call.session, "/api/set_stem?stem=" + escaped (id) + "&pan=" + juce::String (pan, 3));

        auto reply = Call::ok();
        // Three decimals, the same precision the co-edit carries: 0.33349 is answered as 0.333.
        reply.getDynamicObject()->setProperty ("pan", std::round (pan * 1000.0) / 1000.0);
        reply.getDynamicObject()->setProperty ("shown", dawcmd::panReadout (pan));
        return reply;
    }

    juce::var setWidth (Call& call)
    {
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("needs a track");

        // Without this a missing width would be read as the fallback 1.0 and reset the channel.
        if (! call.hasArg ("width"))
            return Call::fail ("needs width");

        if (id.startsWith ("rack:"))
            return Call::fail ("track.set_width is a channel's width - a rack chain has none (put a Width device on the chain: rack.device_add)");

        const double width = numberOr (call, "width", 1.0);

        // Covers NaN from a non-number as well as the limits; 0 and 2 are both allowed.
        if (! std::isfinite (width) || width < 0.0 || width > maxWidth)
            return Call::fail (dawcmd::widthRangeError());

        auto* chain = chainOf (call, id);

        if (chain == nullptr)
            return Call::fail ("no track " + id);

        // The master and the returns do have chains, so they get past the lookup above and are
        // turned away here. A refused id other than "master" is answered as a return.
        if (! dawcmd::widthTargetOk (id))
            return Call::fail (id == "master"
                                   ? juce::String::fromUTF8 ("the master has no channel width \xe2\x80\x94 put a Width device on the master chain, or use track.set_width on a track or bus")
                                   : juce::String::fromUTF8 ("a return has no channel width \xe2\x80\x94 set the width on the tracks feeding it, or on the return's own device chain"));

        if (const auto frozen = dawcore::channelops::frozenRefusalFor (call.session, id, "a new width"); frozen.isNotEmpty())
            return Call::fail (frozen);

        // Checked before the value is set, so a refused call neither changes the width nor sends a
        // co-edit.
        if (chain->drivenBy ("width.width") == "modulator")
            return Call::fail ("the width on " + id + " is driven by a modulator, which sets it every block - a value set here would "
                               "not play. Its resting value is the modulator's center: modifier.add {track, target: \"width.width\", center} moves it");

        // The result says what else the set did: whether the width had to be switched on and
        // whether it took over from a lane. Both reach the reply only when they happened.
        const auto change = chain->setStemWidth ((float) width);
        dawcore::coedits::user (call.session, "/api/set_stem?stem=" + escaped (id) + "&width=" + juce::String ((float) width, 4));

        auto reply = Call::ok();
        auto* out = reply.getDynamicObject();
        // Goes through float so that the reply shows the value handed to the chain: 0.1 is
        // answered as about 0.1000000015.
        out->setProperty ("width", (double) (float) width);

        if (change.switchedOn)
            out->setProperty ("switched_on", true);

        if (change.overrodeLane)
        {
            out->setProperty ("overrode_lane", "width.width");
            out->setProperty ("note", "the width has automation: the value set here holds and the lane is overridden until automation.reenable");
        }

        return reply;
    }

    /** Sets the channel's mute, tells the brain and keeps the returns' solo state in step. */
    void applyMute (Call& call, te::AudioTrack& track, const juce::String& id, bool muted)
    {
        // The mute is set first because the step that brings the returns in line works from the
        // state of the channels.
        track.setMute (muted);
        dawcore::coedits::user (call.session, dawcore::coedits::muteCoedit (call.session, id, muted));
        dawcore::channelops::syncReturnSolo (call.session, call.host.graphHeld());
    }

    juce::var setMute (Call& call)
    {
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("needs a track");

        // A missing argument is refused, since falling back to false would unmute the channel.
        if (! call.hasArg ("muted"))
            return call.needs ("muted: true | false (track.mute_toggle is the toggle)");

        auto* track = call.session.tracks().channelById (id);

        if (track == nullptr)
            return Call::fail (call.session.noChannel (id));

        applyMute (call, *track, id, (bool) call.args.getProperty ("muted", false));
        return Call::ok();
    }

    juce::var muteToggle (Call& call)
    {
        const auto id = targetOrFocus (call);
        te::AudioTrack* track = nullptr;

        if (const auto refusal = selectedChannel (call, id, track); refusal.isNotEmpty())
            return Call::fail (refusal);

        // With "on" the call sets a state, without it the mute flips. The false asks for the
        // track's own mute: one inherited from where the track is routed must not decide the
        // toggle.
        const bool muted = call.hasArg ("on") ? (bool) call.args.getProperty ("on", true) : ! track->isMuted (false);
        applyMute (call, *track, id, muted);
        call.host.mixChanged();

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("track", id);
        reply.getDynamicObject()->setProperty ("muted", muted);
        return reply;
    }

    juce::var solo (Call& call)
    {
        const auto id = targetOrFocus (call);
        te::AudioTrack* track = nullptr;

        // Fills track, which is safe to use only once the refusal has come back empty.
        if (const auto refusal = selectedChannel (call, id, track); refusal.isNotEmpty())
            return Call::fail (refusal);

        // As with mute, false asks for the track's own solo and leaves out one that reaches it
        // indirectly.
        const bool on = call.hasArg ("on") ? (bool) call.args.getProperty ("on", true) : ! track->isSolo (false);
        // The user's solo replaces the standing ones; the assistant's adds to them.
        const bool exclusive = call.hasArg ("exclusive") ? (bool) call.args.getProperty ("exclusive", false) : ! call.agentTurn;
        // Stays 0 when a solo is switched off or is not exclusive. If A is soloed and the user
        // solos B, A is cleared and the count is 1; in the assistant's turn both stay on unless
        // exclusive is given.
        int cleared = 0;

        if (on && exclusive)
            cleared = dawcore::channelops::clearSolosExcept (track->edit, { track });

        track->setSolo (on);
        // Runs after the other solos are cleared and this one is set, so the returns are matched
        // to the final state and not to one in between.
        dawcore::channelops::syncReturnSolo (call.session, call.host.graphHeld());
        call.host.mixChanged();

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("track", id);
        reply.getDynamicObject()->setProperty ("solo", on);

        // Left out when no other solo was cleared.
        if (cleared > 0)
            reply.getDynamicObject()->setProperty ("cleared", cleared);

        return reply;
    }

    juce::var setDelay (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const auto id = targetOrFocus (call);

        if (id.isEmpty())
            return Call::fail ("needs a track");

        // Neither a rack chain nor a VCA group is a channel, so both are named in the refusal
        // before a chain is looked for.
        if (id.startsWith ("rack:") || id.startsWith ("vca:"))
            return Call::fail (juce::String::fromUTF8 ("track delay is a channel control \xe2\x80\x94 a rack chain or VCA group has none"));

        // A missing delay would otherwise read as 0 and remove the one that is set.
        if (! call.hasArg ("delay_ms"))
            return Call::fail ("needs delay_ms");

        const double delayMs = numberOr (call, "delay_ms", 0.0);

        // The limit applies to the size, so a track may be moved up to 200 ms earlier or later.
        if (! std::isfinite (delayMs) || std::abs (delayMs) > delayLimitMs)
            return Call::fail (dawcmd::trackDelayRangeError());

        // Leaves a return the range 0 to 200: -5 is fine on a track and refused on "return:A".
        if (delayMs < 0 && id.startsWith ("return:"))
            return Call::fail (juce::String::fromUTF8 ("a return can only be delayed, not pre-delayed \xe2\x80\x94 it is fed by sends"));

        auto* chain = chainOf (call, id);

        if (chain == nullptr)
            return Call::fail ("no track " + id);

        chain->setTrackDelayMs (delayMs, &edit->getUndoManager());
        // The reconcile reads the delays from the edit, so it must come after the new value is
        // stored. The signature is taken last, so that it describes the delays just applied.
        dawsession::reconcileChannelDelays (*edit);
        call.session.channels().lastTrackDelaySignature = dawsession::trackDelaySignature (*edit);
        return Call::ok();
    }

    juce::var keepLatency (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const auto id = targetOrFocus (call);
        // Matches the exact track name. An empty id and an unknown name both end in the same
        // refusal.
        auto* track = id.isNotEmpty() ? call.session.tracks().trackByExactName (id) : nullptr;

        if (track == nullptr)
            return Call::fail ("needs a track");

        // Flips the stored setting when "on" is absent.
        const bool keep = call.hasArg ("on") ? (bool) call.args.getProperty ("on", true) : ! dawsession::trackKeepsLatency (*track);
        // Opened before the change so that the setting gets an undo step of its own.
        call.beginStep ("keep latency");
        dawsession::setTrackKeepsLatency (*track, keep, &edit->getUndoManager());
        // Same order as for a track delay: store, reconcile, then take the signature.
        dawsession::reconcileChannelDelays (*edit);
        call.session.channels().lastTrackDelaySignature = dawsession::trackDelaySignature (*edit);
        return Call::ok();
    }

    /** track.spectrogram: the channel's ("master" when none is named) recent spectrum. */
    juce::var spectrogram (Call& call)
    {
        auto id = call.strArg ("track");

        // Falls back to the master and not to the focused track, unlike the toggles above.
        if (id.isEmpty())
            id = "master";

        auto* chain = dawcore::channelops::chainOf (call.session, id);

        if (chain == nullptr)
            return Call::fail ("unknown track: " + id);

        // Without window_s the longest window is used.
        double windowS = chainspectrogram::longestWindowS;

        if (call.hasArg ("window_s"))
        {
            const auto value = call.args.getProperty ("window_s", windowS);
            windowS = (double) value;

            // Written as a negated range so that NaN is refused too, since both comparisons are
            // false for it. Text without a number converts to 0 and falls below the shortest
            // window. The message repeats the value as it was sent.
            if (! (windowS >= chainspectrogram::shortestWindowS && windowS <= chainspectrogram::longestWindowS))
                return Call::fail ("window_s is " + value.toString() + " - the history holds 1 to 60 seconds");
        }

        return chainspectrogram::historyReply (*chain, id, windowS);
    }
}

namespace dawcmd
{
// Enters the channel handlers in the same kind of table as the automation ones. A number must stay
// unique across the files that fill it, because a second assignment replaces the first.
void registerChannelSessionCases (SessionCaseTable& table)
{
    table[10953] = channel_commands_detail::spectrogram;
    table[10773] = channel_commands_detail::setGain;
    table[10774] = channel_commands_detail::setPan;
    table[10775] = channel_commands_detail::setWidth;
    table[10776] = channel_commands_detail::setMute;
    table[10928] = channel_commands_detail::solo;
    table[10929] = channel_commands_detail::muteToggle;
    table[11047] = channel_commands_detail::setDelay;
    table[11048] = channel_commands_detail::keepLatency;
}
}
