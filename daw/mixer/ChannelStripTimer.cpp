// The strip's 60 Hz live refresh: controls that follow their sources, keys and cells kept in
// step with the track, the insert rack's chips and the meter ballistics.
#include "daw/mixer/ChannelStrip.h"

#include "daw/agent/AgentGlow.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/look/ShowingCheck.h"
#include "daw/look/TimerPace.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/mixer/LiveMeters.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <vector>

namespace te = tracktion::engine;

namespace channel_strip_timer_detail
{
    // At 60 ticks a second, every sixth tick is a slow one, so the slower polling runs ten times a
    // second.
    constexpr int slowEvery = 6;
    // Smaller differences count as equal, so float rounding between a control and its source does
    // not look like a movement.
    constexpr double followStep = 0.0001;
    constexpr float silentDb = -100.0f;
    constexpr juce::int64 holdMs = 1500, clipHoldMs = 3000;
    // The numbers fall by a fixed step per call, while the held line falls by elapsed time. The
    // cap on elapsed time means one late tick lowers the line by 12 * 0.25 = 3 dB at most.
    constexpr float numberFallDb = 0.2f, lineFallDbPerS = 12.0f, maxElapsedS = 0.25f;
    constexpr float riseCoeff = 0.6f, fallCoeff = 0.11f, rmsCoeff = 0.3f;
    constexpr float glowMark = 0.05f, lockedAlpha = 0.45f;
    // The strip draws no gain reduction of 0.05 dB or less.
    constexpr float grShownDb = 0.05f;

    juce::int64 millisecondCounter()
    {
        return (juce::int64) juce::Time::getMillisecondCounter();
    }

    // Atomic, so the clock can be swapped while another thread reads it.
    std::atomic<ChannelStrip::Clock> stripClock { &millisecondCounter };

    /** Sets the slider to the value without notification when it differs by the step or more;
        true when it did. A control the mouse holds is left alone. */
    bool follow (juce::Slider& slider, double value)
    {
        if (slider.isMouseButtonDown() || std::abs (slider.getValue() - value) < followStep)
            return false;

        // The value came from the source, so sending a notification here would hand it back as if
        // the user had moved the control.
        slider.setValue (value, juce::dontSendNotification);
        return true;
    }

    // Moves a fixed share of the remaining distance per call, quicker up than down. From -100
    // towards 0 it reaches -40, then -16; from 0 towards -100 it reaches -11 first. The speed
    // therefore depends on how often it is called.
    float ballistic (float current, float target)
    {
        return current + (target - current) * (target > current ? riseCoeff : fallCoeff);
    }

    /** The IN and OUT numbers' hold: a new high restarts it; 1.5 s later it falls by 0.2 dB
        a tick, never below the current value. */
    void holdNumber (float& held, juce::int64& heldAt, float value, juce::int64 now)
    {
        // An equal value also restarts the hold, so a steady level does not begin to fall.
        if (value >= held)
        {
            held = value;
            heldAt = now;
        }
        else if (now - heldAt > holdMs)
        {
            held = juce::jmax (value, held - numberFallDb);
        }
    }

    // Rounds to the tenth of a dB, so readings can be compared as integers: -12.34 and -12.31 both
    // give -123. Anything from -100 dB down gives -1000, and anything above 30 dB gives 300.
    int tenthsOf (float db)
    {
        if (db < silentDb)
            return -1000;

        return (int) std::round (juce::jmin (db, 30.0f) * 10.0f);
    }

    // Mirrors a state into the button without notification, so the refresh does not act like a
    // click.
    void setToggle (juce::Button& b, bool on)
    {
        if (b.getToggleState() != on)
            b.setToggleState (on, juce::dontSendNotification);
    }

    void setEnabledIfChanged (juce::Component& c, bool on)
    {
        if (c.isEnabled() != on)
            c.setEnabled (on);
    }

    void styleCell (juce::TextButton& b, bool enabled, const juce::String& text)
    {
        setEnabledIfChanged (b, enabled);
        b.setButtonText (text);
        const auto colour = enabled ? PelPalette::textDim : PelPalette::textFaint;

        if (b.findColour (juce::TextButton::textColourOffId) != colour)
            b.setColour (juce::TextButton::textColourOffId, colour);

        // A missing property reads as false and would match a disabled cell, so the contains test
        // makes sure the property is written the first time in either case.
        if (! b.getProperties().contains ("dropdown") || (bool) b.getProperties()["dropdown"] != enabled)
            b.getProperties().set ("dropdown", enabled);
    }
}

//==============================================================================
void ChannelStrip::setClock (Clock clock) noexcept
{
    // Null brings back the default clock, so the stored pointer can be called without a check.
    channel_strip_timer_detail::stripClock.store (clock != nullptr ? clock : &channel_strip_timer_detail::millisecondCounter);
}

juce::int64 ChannelStrip::nowMs() noexcept
{
    return channel_strip_timer_detail::stripClock.load()();
}

namespace channel_strip_timer_detail
{
    /** The one timer of every live strip: each frame it ticks the strips in the order they
        came, skipping any that a tick before it took away. Once every strip rested for half
        a second it ticks ten times a second, each tick a slow one (what the slow ticks poll
        is seen as soon as before); a strip that moves or a meter that wakes brings the full
        rate back at once. Message thread. */
    struct SharedTicker : private juce::Timer, private LiveMeters::WakeListener
    {
        static constexpr int fastHz = 60, slowHz = fastHz / slowEvery, restMsToSlow = 500;

        // These are plain pointers that own nothing: a strip has to leave before it is destroyed.
        // The second list is the working copy that one pass walks through.
        std::vector<ChannelStrip*> strips, ticking;
        TimerPace pace { *this, fastHz, slowHz, restMsToSlow };
        juce::int64 ticks = 0;

        // Expects a strip that is not in the list yet, since a second entry would be ticked a
        // second time in each pass.
        void join (ChannelStrip& s)
        {
            strips.push_back (&s);

            // The running timer also stands for the registered wake listener: the first strip
            // starts both and the last one to leave ends both.
            if (! isTimerRunning())
            {
                LiveMeters::addWakeListener (this);
                pace.runFast();
            }
        }

        void leave (ChannelStrip& s)
        {
            strips.erase (std::remove (strips.begin(), strips.end(), &s), strips.end());

            if (strips.empty())
            {
                stopTimer();
                pace.stopped();
                LiveMeters::removeWakeListener (this);
            }
        }

        void timerCallback() override
        {
            ++ticks;
            // A tick may make strips join or leave, which would invalidate iteration over the live
            // list. The copy keeps the loop valid, and the lookup below drops pointers that have
            // left meanwhile.
            ticking = strips;
            // Read once before the loop, so the strips of one pass all get the same answer even if
            // the pace changes during it.
            const bool everyPart = pace.isSlow();
            bool resting = true;

            for (auto* s : ticking)
                if (std::find (strips.begin(), strips.end(), s) != strips.end())
                {
                    s->tick (everyPart);
                    // One strip that does not rest is enough to make the whole pass count as
                    // active.
                    resting = resting && s->restsAfterTick;
                }

            // A tick may have removed the last strip and stopped the timer, in which case the pace
            // gets no report for this pass.
            if (isTimerRunning())
                pace.tickFound (resting);
        }

        /** A meter that showed nothing started measuring: its strip draws it now, not at the
            next tick. */
        void meterWoke() override
        {
            if (! isTimerRunning())
                return;

            // The rate goes up first, then the pass runs directly instead of waiting for the
            // timer. This extra pass counts in the tick total as well.
            pace.runFast();
            timerCallback();
        }
    };

    SharedTicker& sharedTicker()
    {
        // Built on first use and shared by all callers.
        static SharedTicker ticker;
        return ticker;
    }
}

void ChannelStrip::startLiveRefresh()
{
    channel_strip_timer_detail::sharedTicker().join (*this);
}

void ChannelStrip::stopLiveRefresh()
{
    // Has to run before the strip goes away, because the ticker keeps only its address.
    channel_strip_timer_detail::sharedTicker().leave (*this);
}

bool ChannelStrip::tickerRunsFast() noexcept
{
    return ! channel_strip_timer_detail::sharedTicker().pace.isSlow();
}

juce::int64 ChannelStrip::tickerTicks() noexcept
{
    return channel_strip_timer_detail::sharedTicker().ticks;
}

// Runs one frame of the strip in a fixed order: controls, chips, keys, meters. It leaves its
// verdict in restsAfterTick, which the ticker reads straight afterwards to choose its rate.
void ChannelStrip::tick (bool everyPart)
{
    using namespace channel_strip_timer_detail;

    if (! dawui::isShowingOnDesktop (*this))
    {
        // A strip that is not showing does no work and reports rest, so hidden strips do not hold
        // the ticker at the full rate. Its tick count stands still too.
        restsAfterTick = true;
        return;
    }

    // 1-2. The tick count, the fast-refresh countdown and the control refresh.
    ++tickCount;
    // At the slow rate the ticker passes true. Counting to six there would stretch the polling
    // interval from 0.1 s to 0.6 s.
    const bool slowTick = everyPart || tickCount % slowEvery == 0;
    // Taken before the countdown drops, so a remaining count of 1 still earns a refresh in this
    // tick.
    const bool fast = fastRefresh > 0;

    if (fast)
        --fastRefresh;

    // A control that moved restarts the countdown inside this call. Controls in motion are thus
    // read every tick, and those at rest only on slow ticks.
    if (fast || slowTick)
        refreshControls();

    // 3. Chips and identity.
    if (slowTick)
    {
        if (refreshChainChips (false))
        {
            resized();
            repaint();
        }

        // Runs on each slow tick, whether or not the chips changed.
        applyIdentity();
    }

    // 4. The track's keys.
    if (slowTick && hasTrackControls && track != nullptr)
        refreshKeys();

    // 5-7. Meters, then their repaints.
    if (runMeters())
        repaintMeters (slowTick);

    // Evaluated last, because the control refresh may have restarted the countdown and the meter
    // run has just updated its active flag.
    restsAfterTick = fastRefresh == 0 && ! metersWereActive;
}

//==============================================================================
void ChannelStrip::refreshControls()
{
    using namespace channel_strip_timer_detail;

    reflectReturnTap();
    // A VCA strip follows its own gain callback, or 0 when none is set; other strips follow
    // faderSource().
    bool changed = follow (fader, isVca ? (vcaGain != nullptr ? (double) vcaGain() : 0.0) : faderSource());

    // follow() stands to the left of the || on purpose: with the operands swapped, an earlier
    // change would short-circuit the call and this control would not be updated. The same holds
    // for the calls below.
    if (volumePlugin != nullptr)
        changed = follow (pan, (double) volumePlugin->getPan()) || changed;

    // Knobs and targets are separate lists, so the loop stops at the shorter one. A knob with an
    // empty target has no level to follow and is left as it is.
    if (sendLevelOf != nullptr)
        for (int i = 0; i < sendKnobs.size() && i < sendTargets.size(); ++i)
            if (sendTargets[i].isNotEmpty())
                changed = follow (*sendKnobs[i], (double) sendLevelOf (sendTargets[i])) || changed;

    if (widthSlider.isVisible())
        if (auto* c = liveChain())
            changed = follow (widthSlider, (double) c->getStemWidth()) || changed;

    reflectLevelOverride();

    if (delayCell.isVisible() && delayMs != nullptr)
        changed = follow (delayCell, delayMs()) || changed;

    if (keepLatencyButton.isVisible())
        refreshKeepLatch();

    if (inputSourceButton.isVisible())
        refreshIoCells();

    if (monitorInKey.isVisible())
        refreshMonitorKeys();

    if (changed)
        fastRefresh = fastRefreshTicks;
}

// Dereferences the track without a check, so the caller has to make sure there is one, as tick()
// does. It runs before the meters, so a freeze noticed here already silences them in the same
// tick.
void ChannelStrip::refreshKeys()
{
    using namespace channel_strip_timer_detail;

    const bool processing = track->isProcessing (false);
    setToggle (powerLamp, processing);
    setToggle (muteKey, track->isMuted (false));
    setToggle (soloKey, track->isSolo (false));
    setToggle (freezeKey, track->isFrozen (te::FreezeType::anyFreeze));

    reflectFrozenLock();

    if (const bool off = dawsession::trackInstrumentOff (*track); off != instrumentOff)
    {
        instrumentOff = off;
        repaint();
    }

    if (armKey.isVisible() && isArmed != nullptr)
    {
        const bool armed = isArmed();
        setToggle (armKey, armed);
        // The hint needs both an armed track and incoming MIDI; a missing callback counts as no
        // MIDI.
        const bool hint = armed && receivesMidi != nullptr && receivesMidi();

        if (hint != armHintShown)
        {
            armHintShown = hint;
            armKey.setTooltip (hint ? "Receiving MIDI: the selected MIDI track plays and records your keyboard. Click to arm it explicitly"
                                    : "Arm for recording");
            armKey.repaint();
        }
    }

    if (outputButton.isVisible() && currentOutput != nullptr)
    {
        const auto name = currentOutput().toUpperCase();
        // The arrow prefix appears only while the strip has no I/O area.
        outputButton.setButtonText (ioArea.isEmpty() ? juce::String::fromUTF8 ("\xe2\x96\xb8 ") + name : name);
    }

    setDisplayActive (processing);
}

//==============================================================================
void ChannelStrip::resetMeterState()
{
    // Levels go to the floor, and times go to 0, which stands for "not set": no clip is pending
    // and the next live tick sees no elapsed time.
    peakL = peakR = rmsL = rmsR = heldPeak = inPeak = outPeak = channel_strip_timer_detail::silentDb;
    heldPeakMs = inHoldMs = outHoldMs = clipMs = lastMeterMs = 0;
    clipLatched = false;
}

// Advances the levels by one tick and returns whether a repaint check is worthwhile. It paints
// nothing itself; tick() passes a true result on to repaintMeters().
bool ChannelStrip::runMeters()
{
    using namespace channel_strip_timer_detail;

    auto* c = liveChain();

    if (c == nullptr)
        return false;

    // Without a metersLive callback the meters count as live. A frozen strip's meters do not run,
    // whatever the callback says.
    const bool live = (metersLive == nullptr || metersLive()) && frozenBy.isEmpty();

    if (! live)
    {
        // Stopped, the strip shows no levels: its numbers and the over latch clear with the bars.
        peakL = peakR = rmsL = rmsR = silentDb;
        inPeak = outPeak = heldPeak = silentDb;
        clipLatched = false;
        gainReductionDb += (0.0f - gainReductionDb) * fallCoeff;
        // True only on the first tick after the meters stop, so the cleared state is painted once
        // and later idle ticks cost no repaint.
        const bool once = metersWereActive;
        metersWereActive = false;
        return once;
    }

    // One reading serves all holds and falls of this tick, so they agree on the time.
    const auto now = nowMs();

    // The first live tick after a pause starts from the floor, so neither old holds nor the length
    // of the pause affect the new readings.
    if (! metersWereActive)
    {
        heldPeak = inPeak = outPeak = silentDb;
        heldPeakMs = inHoldMs = outHoldMs = clipMs = lastMeterMs = 0;
        clipLatched = false;
    }

    metersWereActive = true;

    // The chain's cached snapshot, shared by every reader and refreshed at most every 4 ms.
    const auto stampBefore = c->meterSnapshotMs;
    const auto& snapshot = c->getMeterSnapshot ((juce::uint32) now);

    // The stamp moves only when the chain really took a new snapshot, so reads answered from its
    // cache are not counted.
    if (c->meterSnapshotMs != stampBefore)
        ++snapshotReads;

    peakL = ballistic (peakL, snapshot.peakDbL);
    peakR = ballistic (peakR, snapshot.peakDbR);
    // RMS uses one coefficient in both directions: from -40 towards -20 the first step gives -34.
    rmsL += (snapshot.rmsDbL - rmsL) * rmsCoeff;
    rmsR += (snapshot.rmsDbR - rmsR) * rmsCoeff;

    // The holds and the clip test use this raw peak. The smoothed bars would lag behind it and
    // miss short overs.
    const float peak = juce::jmax (snapshot.peakDbL, snapshot.peakDbR);
    holdNumber (inPeak, inHoldMs, c->getInputPeakDb(), now);
    holdNumber (outPeak, outHoldMs, peak, now);

    // The meter's held line falls by time, not by ticks.
    const float elapsedS = lastMeterMs == 0 ? 0.0f : juce::jmin (maxElapsedS, (float) (now - lastMeterMs) * 0.001f);
    // Stamped on every live tick, also while the line is held, so the fall starts with one tick's
    // worth of time and not with the whole hold. That is about 0.2 dB per tick at 60 Hz and 1.2 dB
    // at 10 Hz.
    lastMeterMs = now;

    if (peak >= heldPeak)
    {
        heldPeak = peak;
        heldPeakMs = now;
    }
    else if (now - heldPeakMs > holdMs)
    {
        heldPeak = juce::jmax (peak, heldPeak - lineFallDbPerS * elapsedS);
    }

    // Only a peak above 0 dB counts as an over, and each new one restarts the 3 s latch.
    if (peak > 0.0f)
        clipMs = now;

    if (clipMs != 0 && now - clipMs > clipHoldMs)
        clipMs = 0;

    clipLatched = clipMs != 0;

    // Every second live tick stores one entry, about 30 a second at the full rate.
    if (++historyTick % 2 == 0)
    {
        const auto index = (size_t) historyIndex;
        levelHistory[index] = juce::jmax (rmsL, rmsR);
        peakHistory[index] = juce::jmax (peakL, peakR);
        const auto& glow = agentglow::Registry::global();
        // An entry is marked when the glow of either the track or its fader is above the
        // threshold.
        historyMarks[index] = glow.level ("track:" + key) > glowMark || glow.level ("fader:" + key) > glowMark ? 1 : 0;
        // The index names the next slot to write, which in a full ring is also the oldest entry.
        historyIndex = (historyIndex + 1) % historyLength;
        // Quiet is judged in drawn steps, not in dB, because the smoothed levels only creep
        // towards the floor and may stay slightly above it.
        const auto floor = levelmeter::levelStep (silentDb);
        const bool quiet = levelmeter::levelStep (levelHistory[index]) == floor && levelmeter::levelStep (peakHistory[index]) == floor
                           && historyMarks[index] == 0;
        // Length of the current run of quiet entries. Once it reaches historyLength, the whole
        // ring holds nothing to draw; a single entry that is not quiet sets it back to 0.
        quietHistoryEntries = quiet ? juce::jmin (quietHistoryEntries + 1, historyLength) : 0;
    }

    // The sign is flipped so that reduction is held as a positive amount: a reading of -6 becomes
    // 6. Without a chip that shows reduction the target is 0 and the value eases back.
    const float target = chipsShowGr ? -c->getGainReductionDb() : 0.0f;
    gainReductionDb = ballistic (gainReductionDb, target);
    return true;
}

// Reduces the meter state to the integers that decide its look, so two pictures compare equal when
// nothing visible changed.
ChannelStrip::MeterPicture ChannelStrip::meterPicture() const
{
    using namespace channel_strip_timer_detail;

    using namespace levelmeter;
    // Counts in steps of 1/20 dB, so 3 dB gives 60. The cap at 60 dB gives 1200.
    const int gr = gainReductionDb <= grShownDb ? 0 : (int) std::round (juce::jmin (gainReductionDb, 60.0f) * 20.0f);
    // The history wall moves with every entry unless all it holds draws nothing.
    const int history = levelHistoryShown && quietHistoryEntries < historyLength ? historyIndex + 1 : 0;
    // The history part is the index plus one, which keeps slot 0 distinct from 0, the value for a
    // wall with nothing to draw.
    return { levelStep (peakL), levelStep (peakR), levelStep (rmsL), levelStep (rmsR), heldStep (heldPeak), gr,
             clipLatched ? 1 : 0, history };
}

void ChannelStrip::repaintMeters (bool slowTick)
{
    using namespace channel_strip_timer_detail;

    // Meters that show what they showed at their last repaint (fallen to silence on a quiet
    // track, or holding a steady level) are not painted again.
    const auto picture = meterPicture();

    // An owed repaint goes through even when the picture is the same as the last one painted.
    if (meterPaintOwed || picture != paintedMeter)
    {
        meterPaintOwed = false;
        paintedMeter = picture;

        if (levelHistoryShown && ! historyArea.isEmpty())
            repaint (historyArea);
        else
            repaint (meterArea);

        if (! grArea.isEmpty())
            repaint (grArea);
    }

    // The numbers and their bars change only on slow ticks, which keeps them readable and saves
    // repaints; without any of the three areas there is nothing to do.
    if (! slowTick || (readoutArea.isEmpty() && inBarArea.isEmpty() && outBarArea.isEmpty()))
        return;

    const int in = tenthsOf (inPeak), out = tenthsOf (outPeak);

    if (in == paintedInTenths && out == paintedOutTenths && clipLatched == paintedClip)
        return;

    paintedInTenths = in;
    paintedOutTenths = out;
    paintedClip = clipLatched;

    for (auto area : { readoutArea, inBarArea, outBarArea })
        if (! area.isEmpty())
            repaint (area);
}

//==============================================================================
bool ChannelStrip::refreshChainChips (bool force)
{
    auto* c = liveChain();

    if (c == nullptr)
        return false;

    const int revision = c->getChainRevision();

    // The revision is the cheap first test. When it has moved, the signature below decides whether
    // the chips themselves differ.
    if (! force && revision == chainRevision)
        return false;

    chainRevision = revision;

    auto description = c->getChainVar();

    // Falls back to the monitor's description when the chain does not supply an object.
    if (! description.isObject())
        description = c->getMonitor().getChain();

    std::vector<Chip> made;
    juce::String signature;
    bool gr = false;
    std::map<juce::String, int> occurrences;

    if (auto* entries = description.getProperty ("entries", {}).getArray())
        for (const auto& entry : *entries)
        {
            const auto type = entry.getProperty ("type", {}).toString();

            if (type.isEmpty() || type == "gain")
                continue;

            // Counted before any merging, so the number is the entry's position among entries of
            // its type: a second "reverb" gets 1 even when other devices stand between the two.
            const int occurrence = occurrences[type]++;
            const bool enabled = (bool) entry.getProperty ("enabled", true);
            signature << type << (enabled ? "1" : "0");

            if (type == "eq" || type == "dynamic_eq")
            {
                // Entries of the same EQ type share one chip, wherever they stand in the chain.
                // "eq" and "dynamic_eq" stay separate because the types must match exactly.
                auto merged = std::find_if (made.begin(), made.end(), [&type] (const Chip& chip) { return chip.type == type; });

                if (merged != made.end())
                {
                    ++merged->count;
                    // A merged chip shows as enabled as soon as one of its entries is.
                    merged->enabled = merged->enabled || enabled;
                    signature << "b";
                    continue;
                }
            }

            // The bar closes an entry that got its own chip, while a merged one ends in "b". An
            // enabled eq, a disabled reverb and another enabled eq give "eq1|reverb0|eq1b".
            signature << "|";
            Chip chip;
            chip.type = type;
            chip.occurrence = occurrence;
            chip.enabled = enabled;
            made.push_back (chip);
            gr = gr || isGrType (type);
        }

    // Applies to forced calls too: force skips only the revision test, so the result is true only
    // when the chips differ.
    if (signature == chipSignature)
        return false;

    chipSignature = signature;
    chips = std::move (made);
    chipsShowGr = gr;
    return true;
}

void ChannelStrip::refreshMonitorKeys()
{
    using namespace channel_strip_timer_detail;

    if (! monitorInKey.isVisible())
        return;

    const auto mode = currentMonitor != nullptr ? currentMonitor() : juce::String();
    // An empty mode means the monitor state is unknown: all three keys are then disabled and
    // switched off.
    const bool known = mode.isNotEmpty();
    const std::pair<RibbonButton*, const char*> keys[] { { &monitorInKey, "in" }, { &monitorAutoKey, "auto" }, { &monitorOffKey, "off" } };

    for (auto& [k, name] : keys)
    {
        setEnabledIfChanged (*k, known);
        setToggle (*k, known && mode == name);
    }
}

void ChannelStrip::refreshIoCells()
{
    using namespace channel_strip_timer_detail;

    if (ioArea.isEmpty() || ! inputSourceButton.isVisible())
        return;

    const auto source = currentInputSource != nullptr ? currentInputSource() : juce::String();
    // The cell is enabled by the presence of the source list, not of a source, so an input can
    // still be chosen while it reads "No Input".
    styleCell (inputSourceButton, inputSources != nullptr, source.isNotEmpty() ? source : juce::String ("No Input"));

    // A channel can be picked only when the cell is visible, the channel list has entries and a
    // source is set; otherwise the cell shows a dash.
    const bool channelOn = inputChannelButton.isVisible() && inputChannels != nullptr && ! inputChannels().isEmpty()
                           && source.isNotEmpty();
    const auto channel = currentInputChannel != nullptr ? currentInputChannel() : juce::String();
    styleCell (inputChannelButton, channelOn,
               channelOn && channel.isNotEmpty() ? channel : juce::String::fromUTF8 ("\xe2\x80\x94"));
}

void ChannelStrip::refreshKeepLatch()
{
    const bool keep = keepsLatency == nullptr || keepsLatency();
    const bool allowed = showsKeepLatency == nullptr || showsKeepLatency();

    // The styled flag lets the first call through even if the button already has the right state,
    // since its text and colours have not been set yet.
    if (keepLatencyStyled && keepLatencyButton.getToggleState() == keep && keepLatencyButton.isEnabled() == allowed)
        return;

    keepLatencyStyled = true;
    keepLatencyButton.setToggleState (keep, juce::dontSendNotification);
    keepLatencyButton.setEnabled (allowed);

    const auto colour = keep ? (allowed ? PelPalette::textDim : PelPalette::textFaint)
                             : (allowed ? PelPalette::accent : PelPalette::accent.withAlpha (0.45f));
    keepLatencyButton.setButtonText (keep ? "Keep Latency" : "Low Latency");
    keepLatencyButton.setColour (juce::TextButton::textColourOffId, colour);
    // Both colour ids get the same value, because the toggle state follows keep and the text must
    // look right in either state.
    keepLatencyButton.setColour (juce::TextButton::textColourOnId, colour);
}

void ChannelStrip::reflectLevelOverride()
{
    // Without track controls or a live chain this is null, so both the override and the held sends
    // read as none and any earlier marks are cleared.
    auto* c = hasTrackControls ? liveChain() : nullptr;
    const bool overridden = c != nullptr && c->faderLaneOverridden();

    juce::StringArray held;

    if (c != nullptr)
        for (const auto& target : c->overriddenTargets())
            if (dawsession::isSendTarget (target))
                held.add (dawsession::sendTargetReturn (target));

    if (held != heldSends)
    {
        heldSends = held;

        // Tooltips are rebuilt for all knobs, as a send may have entered or left the list. A knob
        // without a label uses its target's name.
        for (int i = 0; i < sendKnobs.size() && i < sendTargets.size(); ++i)
            sendKnobs[i]->setTooltip (sendTip (sendTargets[i], i < sendLabels.size() ? sendLabels[i] : sendTargets[i]));

        sendContent.repaint();
    }

    if (overridden == levelOverridden)
        return;

    levelOverridden = overridden;
    repaint();
}

void ChannelStrip::reflectReturnTap()
{
    if (! isReturn || returnIsPreFader == nullptr)
        return;

    const bool pre = returnIsPreFader();

    if (pre == returnPreFader)
        return;

    returnPreFader = pre;
    tapButton.setButtonText (pre ? "PRE" : "POST");
    tapButton.setColour (juce::TextButton::textColourOffId, pre ? PelPalette::accent : PelPalette::textDim);
}

// Acts only when the freeze reason changes: it locks or frees the fader and width, and sets the
// frozenBy text that runMeters() checks.
void ChannelStrip::reflectFrozenLock()
{
    using namespace channel_strip_timer_detail;

    const auto reason = lockedByFreeze();

    if (reason == frozenBy)
        return;

    // Has to be read before the new reason overwrites the old one.
    const bool wasLocked = frozenBy.isNotEmpty();
    frozenBy = reason;
    const bool free = reason.isEmpty();

    for (auto* c : std::initializer_list<juce::Component*> { &fader, &widthSlider })
    {
        c->setEnabled (free);
        c->setAlpha (free ? 1.0f : lockedAlpha);
    }

    widthSlider.setTooltip (free ? juce::String::fromUTF8 ("Stereo width \xe2\x80\x94 double-click: 100%")
                                 : dawsession::frozenTip (reason, "the width"));

    // The reason differs from an empty one here, so the strip has just become locked and its
    // meters drop to silence at once. A change from one reason to another skips this.
    if (! wasLocked)
    {
        resetMeterState();
        gainReductionDb = 0.0f;
    }

    repaint();
}
