// What the strip's controls do when moved or clicked: the writes into the track's
// plug-ins, the co-edits, the freeze lock and the menus of the output and input buttons.
#include "daw/mixer/ChannelStrip.h"

#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/KeyMappings.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

// The prefix "bus:" on lockingName picks the group wording, anything else the track wording. The
// argument what is the subject of the first line, so "the fader" gives "Frozen — the fader is
// locked".
juce::String dawsession::frozenTip (const juce::String& lockingName, const juce::String& what)
{
    return juce::String::fromUTF8 ("Frozen \xe2\x80\x94 ") + what + " is locked\n"
         + (lockingName.startsWith ("bus:") ? "This track's group is frozen: it" : "This track is frozen: it")
         + " plays its freeze file, and a change here would be exported without being heard. Unfreeze it (the snowflake "
           "key) to change it.";
}

namespace channel_strip_controls_detail
{
    // Keeps just the allowed characters, wherever they stand, and reads what remains, so "12.5 L"
    // becomes 12.5 and text without digits becomes 0. A minus survives only if the caller lists
    // it.
    double numberIn (const juce::String& text, const char* allowed)
    {
        return text.retainCharacters (allowed).getDoubleValue();
    }
}

//==============================================================================
void ChannelStrip::pushEdit (const juce::String& text)
{
    // The key is escaped here, but text goes into the query as it is, so callers must pass
    // name=value pairs that are already fit for a URL.
    if (onCoedit != nullptr)
        onCoedit ("/api/set_stem?stem=" + juce::URL::addEscapeChars (key, true, true) + "&" + text);
}

// Gives the name of whatever holds the freeze, or an empty string when the strip may be changed.
// Callers test for emptiness before they write; VCA and return strips count as unlocked.
juce::String ChannelStrip::lockedByFreeze() const
{
    if (track == nullptr || isVca || isReturn)
        return {};

    const auto* owner = dawsession::freezeOwner (*track);
    return owner != nullptr ? owner->getName() : juce::String();
}

juce::String ChannelStrip::panText (double value)
{
    return dawcmd::panReadout (value);
}

// Reads the 0 to 50 scale back into -1 to 1. Direction is settled apart from the amount, so "-25L"
// does not flip twice: "25L" and "-25" both give -0.5, and "80" is held at 1.0.
double ChannelStrip::parsePan (const juce::String& typed)
{
    // A typographic minus, as in copied text, is turned into the plain hyphen that the test for
    // left looks for.
    const auto text = typed.trim().replace (juce::String::fromUTF8 ("\xe2\x88\x92"), "-");

    if (text.startsWithIgnoreCase ("c"))
        return 0.0;

    const double amount = juce::jlimit (0.0, 1.0, channel_strip_controls_detail::numberIn (text, "0123456789.") / 50.0);
    const bool left = text.startsWith ("-") || text.containsIgnoreCase ("l");
    return left ? -amount : amount;
}

juce::String ChannelStrip::widthText (double value)
{
    // Widths up to half a percent read as mono; above that the value is a rounded percentage, so
    // 0.006 shows "1%" and 1.25 shows "125%".
    return value <= 0.005 ? juce::String ("mono") : juce::String ((int) std::round (value * 100.0)) + "%";
}

double ChannelStrip::parseWidth (const juce::String& typed)
{
    const auto text = typed.trim();

    if (text.startsWithIgnoreCase ("m"))
        return 0.0;

    // Percent back to a factor, held between 0 and 2: "150%" gives 1.5 and "300" gives 2.0.
    return juce::jlimit (0.0, 2.0, channel_strip_controls_detail::numberIn (text, "0123456789.") / 100.0);
}

juce::String ChannelStrip::sendText (double db)
{
    // The bottom half decibel above -60 already reads as minus infinity, so a send that is almost
    // down does not show a number.
    return db <= -59.5 ? juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e dB") : juce::String (db, 1) + " dB";
}

// Must stay above zero because parseDelay() divides by it; a missing callback or a rate of 0 falls
// back to 48000.
double ChannelStrip::delayRate() const
{
    if (sampleRate != nullptr)
        if (const double rate = sampleRate(); rate > 0.0)
            return rate;

    return 48000.0;
}

juce::String ChannelStrip::delayText (double ms) const
{
    // The value is held in milliseconds whatever the unit shown. At 48000 Hz, 10 ms reads "480
    // smp".
    if (dawprefs::live().trackDelayInSamples)
        return juce::String ((long long) std::round (ms * 0.001 * delayRate())) + " smp";

    return juce::String (ms, 2) + " ms";
}

// Returns milliseconds. A unit typed with the number wins over the preference, which decides for a
// bare number: "480 smp" at 48000 Hz gives 10 ms even while the cell shows milliseconds. The minus
// is allowed here, so negative delays can be typed.
double ChannelStrip::parseDelay (const juce::String& text) const
{
    const double number = channel_strip_controls_detail::numberIn (text, "-0123456789.");
    bool samples = dawprefs::live().trackDelayInSamples;

    if (text.containsIgnoreCase ("smp") || text.containsIgnoreCase ("sample"))
        samples = true;
    else if (text.containsIgnoreCase ("ms"))
        samples = false;

    return samples ? number * 1000.0 / delayRate() : number;
}

//==============================================================================
void ChannelStrip::attachControls()
{
    // Wraps a handler so that onTouched runs before the action itself. The inner function is
    // captured by value because the wrapper outlives this method.
    auto touched = [this] (std::function<void()> then)
    {
        return [this, then]
        {
            if (onTouched != nullptr)
                onTouched();

            then();
        };
    };

    fader.onValueChange = touched ([this] { faderMoved(); });
    // The flag tells the listener which control is dragged: false for the fader, true for the pan.
    // onGroupDrag uses the same convention.
    fader.onDragStart = [this] { if (onDragStart != nullptr) onDragStart (false); };
    // A released control follows its source from the next tick on.
    fader.onDragEnd = [this] { fastRefresh = fastRefreshTicks; if (onDragEnd != nullptr) onDragEnd (false); };
    // The first state that applies supplies the text, so a freeze hides the VCA tip, and a
    // hand-held override hides the plain level tips.
    fader.tooltipFunction = [this]
    {
        if (frozenBy.isNotEmpty())
            return dawsession::frozenTip (frozenBy, "the fader");

        // The qualified call fetches the text stored with setTooltip() directly, without going
        // through an override that could lead back into this function.
        if (isVca)
            return fader.juce::SettableTooltipClient::getTooltip();

        if (levelOverridden)
            return levelStageTitle() + juce::String::fromUTF8 (" \xe2\x80\x94 held by hand\nThe volume automation is overridden: the level "
                                                               "set here holds. Re-Enable Automation gives the lane back.");

        if (faderOnMeter)
            return levelStageTitle() + juce::String::fromUTF8 (" \xe2\x80\x94 the reading line\n") + levelStageText()
                 + " It is drawn as a line across the meter at the level you set. The numerals under it are its scale, shared "
                   "with the two bars either side. Drag anywhere in this column; shift-drag for fine moves, double-click for "
                   "unity. While automation is armed, moves record as rides.";

        return levelTip();
    };
    // When the fader lies over the meter it takes the mouse in a centre column as wide as the cap,
    // over the full height, and within 2.5 px of the level line across the whole width. Elsewhere
    // the mouse goes to what is beneath.
    fader.hitTestFunction = [this] (juce::Point<int> p)
    {
        if (! faderOnMeter)
            return true;

        const float half = (float) juce::jmin (fader.getWidth(), faderLook.capWidth) * 0.5f;
        // Maps -60 to +6 dB onto 0 to 1. At 0 dB t is 60/66, so in a fader 220 px high the line
        // sits 20 px from the top.
        const float t = juce::jlimit (0.0f, 1.0f, (float) (fader.getValue() + 60.0) / 66.0f);
        const float lineY = (float) fader.getHeight() - (float) fader.getHeight() * t;
        return std::abs ((float) p.x - (float) fader.getWidth() * 0.5f) <= half || std::abs ((float) p.y - lineY) <= 2.5f;
    };

    pan.onValueChange = touched ([this] { panMoved(); });
    pan.onDragStart = [this] { if (onDragStart != nullptr) onDragStart (true); };
    pan.onDragEnd = [this] { fastRefresh = fastRefreshTicks; if (onDragEnd != nullptr) onDragEnd (true); };
    pan.tooltipFunction = [this]
    {
        return juce::String::fromUTF8 ("Pan \xe2\x80\x94 ") + panText (pan.getValue())
             + juce::String::fromUTF8 ("\nPosition in the stereo field, 0\xe2\x80\xa6" "50 either side of centre. Double-click to type a value, ")
             + dawui::modifierText (juce::ModifierKeys::altModifier) + "+double-click to recentre.";
    };

    widthSlider.onValueChange = touched ([this] { widthMoved(); });
    powerLamp.onClick = touched ([this] { powerClicked(); });
    muteKey.onClick = touched ([this] { muteClicked(); });
    soloKey.onClick = touched ([this] { soloClicked(); });
    freezeKey.onClick = touched ([this] { freezeClicked(); });
    armKey.onClick = touched ([this] { if (onArm != nullptr) onArm(); });

    const std::pair<RibbonButton*, const char*> monitors[] { { &monitorInKey, "in" }, { &monitorAutoKey, "auto" }, { &monitorOffKey, "off" } };

    for (auto [keyButton, mode] : monitors)
        keyButton->onClick = touched ([this, m = juce::String (mode)] { if (onMonitor != nullptr) onMonitor (m); });

    // Menus are built at the click, so their entries and ticks show the routing of that moment.
    outputButton.onClick = touched ([this] { showMenu (outputMenu(), outputButton); });
    inputSourceButton.onClick = touched ([this] { showMenu (inputMenu (inputSources, currentInputSource, onInputSource), inputSourceButton); });
    inputChannelButton.onClick = touched ([this] { showMenu (inputMenu (inputChannels, currentInputChannel, onInputChannel), inputChannelButton); });

    delayCell.onValueChange = touched ([this] { if (onDelay != nullptr) onDelay (delayCell.getValue()); });
    delayCell.onRightClick = [this]
    {
        auto unit = delayUnitMenu();
        unit.menu.showMenuAsync (menus::atMouse(), unit.pick);
    };

    keepLatencyButton.onClick = touched ([this]
    {
        // With no way to ask for the present state, a click requests true.
        if (onKeepLatency != nullptr)
            onKeepLatency (keepsLatency != nullptr ? ! keepsLatency() : true);
    });
}

void ChannelStrip::faderMoved()
{
    // A VCA reports its gain and stops here: the freeze check, plug-in writes, co-edit and group
    // drag below do not apply to it.
    if (isVca)
    {
        if (onVcaGain != nullptr)
            onVcaGain ((float) fader.getValue());

        fader.repaint();
        return;
    }

    if (lockedByFreeze().isNotEmpty())
    {
        // Puts the fader back on its source. The set is silent because a notification would call
        // this method again.
        fader.setValue (faderSource(), juce::dontSendNotification);
        fader.repaint();
        return;
    }

    if (automationArmed != nullptr && automationArmed() && onRevealLane != nullptr)
        onRevealLane ("volume");

    const auto v = (float) fader.getValue();
    auto* liveChainPlugin = liveChain();

    // One of the two plug-ins gets the level: the live chain plug-in if there is one, otherwise
    // the volume plug-in.
    if (liveChainPlugin != nullptr)
        liveChainPlugin->setStemGainDb (v);
    else if (volumePlugin != nullptr)
        volumePlugin->setVolumeDb (v);

    if (onRideGain != nullptr && liveChainPlugin != nullptr)
        onRideGain (key, v);

    // A return's level leaves through its own callback, while other strips send a co-edit with two
    // decimals.
    if (isReturn)
    {
        if (onReturnLevel != nullptr)
            onReturnLevel (v);
    }
    else
    {
        pushEdit ("gain_db=" + juce::String (v, 2));
    }

    repaint (fader.getBounds());

    // The level line is drawn across the meter, so the meter area has to be redrawn along with the
    // fader.
    if (faderOnMeter && ! meterArea.isEmpty())
        repaint (meterArea);

    if (onGroupDrag != nullptr)
        onGroupDrag (false, fader.getValue());
}

void ChannelStrip::panMoved()
{
    if (isVca)
        return;

    if (automationArmed != nullptr && automationArmed() && onRevealLane != nullptr)
        onRevealLane ("pan");

    if (volumePlugin != nullptr)
    {
        auto p = juce::jlimit (-1.0f, 1.0f, (float) pan.getValue());

        // A small dead zone makes true centre reachable by dragging: 0.004 is written to the
        // plug-in as exactly 0.
        if (std::abs (p) <= 0.005f)
            p = 0.0f;

        // Writing the property with no undo manager keeps the drag out of the undo history. The
        // parameter must then be told to read the new value back.
        volumePlugin->state.setProperty (volumePlugin->pan.getPropertyID(), p, nullptr);
        volumePlugin->panParam->updateFromAttachedValue();

        // A pan set by hand over its lane holds until automation.reenable, as the fader does.
        if (volumePlugin->panParam->hasAutomationPoints())
            if (auto* chain = liveChain())
                chain->setTargetOverridden ("pan", true);
    }

    if (key != "master")
        pushEdit ("pan=" + juce::String (pan.getValue(), 3));

    if (onGroupDrag != nullptr)
        onGroupDrag (true, pan.getValue());
}

void ChannelStrip::widthMoved()
{
    // On a frozen track the slider returns silently to the chain's stored width, and neither the
    // plug-in nor the co-edit sees the move.
    if (lockedByFreeze().isNotEmpty())
    {
        if (auto* c = liveChain())
            widthSlider.setValue (c->getStemWidth(), juce::dontSendNotification);

        return;
    }

    if (auto* c = liveChain())
        c->setStemWidth ((float) widthSlider.getValue(), nullptr);

    pushEdit ("width=" + juce::String ((float) widthSlider.getValue(), 3));
}

void ChannelStrip::powerClicked()
{
    if (track == nullptr)
        return;

    const bool on = powerLamp.getToggleState();

    // The lamp's toggle state is the wanted state; the track is written only if it differs. The
    // display follows either way.
    if (track->isProcessing (false) != on)
        track->setProcessing (on);

    setDisplayActive (on);
}

void ChannelStrip::muteClicked()
{
    if (track == nullptr)
        return;

    const bool muted = muteKey.getToggleState();

    // A mute handler takes over the whole job, so the direct write and the co-edit below are
    // skipped.
    if (onMute != nullptr)
    {
        onMute (muted);
        return;
    }

    track->setMute (muted);
    pushEdit (juce::String ("muted=") + (muted ? "true" : "false"));
}

void ChannelStrip::soloClicked()
{
    if (track == nullptr)
        return;

    if (onSolo != nullptr)
        onSolo (soloKey.getToggleState());
    else
        track->setSolo (soloKey.getToggleState());
}

void ChannelStrip::freezeClicked()
{
    if (onFreeze != nullptr)
        onFreeze (freezeKey.getToggleState());
    else
        freezeKey.setToggleState (! freezeKey.getToggleState(), juce::dontSendNotification);
}

//==============================================================================
void ChannelStrip::showMenu (StripMenu m, juce::Component& target)
{
    // A menu without a pick function means there is nothing to choose; inputMenu() returns one
    // when its list or setter is missing.
    if (m.pick == nullptr)
        return;

    m.menu.showMenuAsync (menus::base().withTargetComponent (&target), m.pick);
}

ChannelStrip::StripMenu ChannelStrip::outputMenu()
{
    StripMenu m;
    const auto current = currentOutput != nullptr ? currentOutput() : juce::String ("Master");
    // The menu is shown asynchronously and the strip may be deleted while it is open, so the pick
    // function holds a safe pointer and checks it first.
    juce::Component::SafePointer<ChannelStrip> safe (this);

    if (outputTargets != nullptr)
    {
        const auto entries = outputTargets();

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];

            if (entry.separatorBefore)
                m.menu.addSeparator();

            const bool ticked = currentOutputValue != nullptr ? currentOutputValue() == entry.value : entry.label == current;
            // Item ids start at 1 because a popup menu reports 0 when it is dismissed; the pick
            // function subtracts 1 again.
            m.menu.addItem ((int) i + 1, entry.label, true, ticked);
        }

        // Captures a copy of the entries, so an id still means the line that was shown if the
        // targets change while the menu is open.
        m.pick = [safe, entries] (int id)
        {
            if (safe == nullptr || id < 1 || id > (int) entries.size() || safe->onOutput == nullptr)
                return;

            safe->onOutput (entries[(size_t) id - 1].value);
        };
        return m;
    }

    // Without outputTargets a plain list is built: id 1 is Master and target i has id i + 2.
    // Labels are in capitals, but the pick hands on the name as it was supplied.
    const auto targets = routeTargets != nullptr ? routeTargets() : juce::StringArray();
    m.menu.addItem (1, "Master", true, current == "Master");

    for (int i = 0; i < targets.size(); ++i)
        m.menu.addItem (i + 2, targets[i].toUpperCase(), true, targets[i] == current);

    m.pick = [safe, targets] (int id)
    {
        if (safe == nullptr || safe->onOutput == nullptr)
            return;

        if (id == 1)
            safe->onOutput ("master");
        else if (id >= 2 && id - 2 < targets.size())
            safe->onOutput (targets[id - 2]);
    };
    return m;
}

ChannelStrip::StripMenu ChannelStrip::inputMenu (std::function<juce::StringArray()> list, std::function<juce::String()> current,
                                                 std::function<void (const juce::String&)> setter)
{
    StripMenu m;

    if (list == nullptr || setter == nullptr)
        return m;

    const auto items = list();
    const auto now = current != nullptr ? current() : juce::String();

    for (int i = 0; i < items.size(); ++i)
        m.menu.addItem (i + 1, items[i], true, items[i] == now);

    if (onConfigureInputs != nullptr)
    {
        m.menu.addSeparator();
        // Items use ids from 1 to the list size, so this id stays distinct as long as the list has
        // fewer than 9000 entries.
        m.menu.addItem (9000, juce::String::fromUTF8 ("Configure\xe2\x80\xa6"));
    }

    juce::Component::SafePointer<ChannelStrip> safe (this);
    m.pick = [safe, items, setter] (int id)
    {
        if (safe == nullptr)
            return;

        if (id == 9000)
        {
            if (safe->onConfigureInputs != nullptr)
                safe->onConfigureInputs();
        }
        else if (id >= 1 && id <= items.size())
        {
            setter (items[id - 1]);
        }
    };
    return m;
}

ChannelStrip::StripMenu ChannelStrip::delayUnitMenu()
{
    StripMenu m;
    const bool samples = dawprefs::live().trackDelayInSamples;
    m.menu.addItem (1, "Milliseconds", true, ! samples);
    m.menu.addItem (2, "Samples", true, samples);

    juce::Component::SafePointer<ChannelStrip> safe (this);
    m.pick = [safe] (int id)
    {
        if (safe == nullptr || (id != 1 && id != 2))
            return;

        // This changes the shared preference, not the delay itself. The parent is repainted so
        // that neighbouring strips show the new unit too.
        dawprefs::live().trackDelayInSamples = id == 2;

        if (auto* parent = safe->getParentComponent())
            parent->repaint();
        else
            safe->repaint();
    };
    return m;
}
