// The Rizu Vuva's menus: a pad's slot menu, a snapshot key's menu and its inline rename,
// the loop-length grid menu and a pad's own loop-length menu. No item changes the edit: each
// sends one command through the panel's dispatch, finding its pad or snapshot again at the
// moment of the choice.
#include "daw/launcher/LauncherPanel.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/SourceFileReference.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/Scene.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

namespace te = tracktion::engine;

namespace launcher_panel_menus
{
    using Safe = juce::Component::SafePointer<LauncherPanel>;

    /** The loop counts of the follow-action items and the bar counts of the loop menu. */
    constexpr double counts[] = { 1.0, 2.0, 4.0, 8.0 };
    constexpr int snapBars[] = { 1, 2, 4, 8, 16, 32 };

    void addItem (juce::PopupMenu& menu, const juce::String& text, bool enabled, bool ticked, std::function<void()> action)
    {
        juce::PopupMenu::Item item (text);
        item.isEnabled = enabled;
        item.isTicked = ticked;
        item.action = std::move (action);
        menu.addItem (std::move (item));
    }

    /** A value in one decimal when it has a fraction, else whole, with "+" above 0. */
    juce::String signedAmount (double v, bool alwaysOneDecimal)
    {
        // The tolerance of 1e-6 hides floating-point residue: 2.9999999 prints as "+3", -2.5 as
        // "-2.5", and 3.0 as "+3.0" when alwaysOneDecimal is set. Zero gets no sign.
        const bool whole = std::abs (v - std::round (v)) < 1e-6;
        const auto text = alwaysOneDecimal || ! whole ? juce::String (v, 1) : juce::String ((juce::int64) std::round (v));
        return (v > 0.0 ? "+" : "") + text;
    }

    juce::String countLabel (double n, const char* one, const char* many)
    {
        return juce::String ((juce::int64) n) + (n == 1.0 ? one : many);
    }

    /** The record item's text for a loop grid of b bars. */
    juce::String recordItemText (double b)
    {
        // A grid of 0 sets no length, so the text names none. 0.5 needs its own case because the
        // integer cast further down would print it as 0.
        if (b <= 0.0)
            return "Record into this slot";

        if (b == 0.5)
            return "Record " + juce::String::fromUTF8 ("\xc2\xbd") + " bar into this slot";

        return "Record " + juce::String ((juce::int64) b) + (b <= 1.0 ? " bar into this slot" : " bars into this slot");
    }
}

//==============================================================================
LauncherPanel::SlotMenuTarget LauncherPanel::slotMenuTargetFor (const juce::String& channel, int slot) const
{
    // Keeps the scene's state besides its index. A ValueTree copy refers to the same underlying
    // node, so the pad can be recognised after scenes have been inserted, removed or moved while
    // the menu was open. A slot without a scene leaves sceneState invalid.
    SlotMenuTarget target;
    target.trackName = channel;
    target.sceneIndex = slot;

    if (auto* scene = edit.getSceneList().getScene (slot))
        target.sceneState = scene->state;

    return target;
}

// Turns a target back into a present scene index. A captured state is looked up by identity, so a
// pad taken at index 2 resolves to 3 once a scene has been inserted above it. With no captured
// state the stored index is returned as it is. A state that matches no scene gives -1, which
// callers must test before sending anything.
int LauncherPanel::slotMenuSceneOrSay (const SlotMenuTarget& target)
{
    int scene = target.sceneIndex;

    if (target.sceneState.isValid())
    {
        scene = -1;
        const auto scenes = edit.getSceneList().getScenes();

        for (int i = 0; i < scenes.size(); ++i)
            if (scenes[i]->state == target.sceneState)
            {
                scene = i;
                break;
            }
    }

    if (scene < 0 && say)
        say ("that pad's scene is no longer there");

    return scene;
}

// Common path of the slot and loop-length items: resolve the scene, build the pad's arguments, let
// the item add its own, then dispatch. When the scene has gone, no command is sent and an empty
// var comes back.
juce::var LauncherPanel::slotMenuInvoke (int commandId, const SlotMenuTarget& target, const juce::String& source,
                                         std::function<void (juce::DynamicObject&)> addArgs)
{
    const int scene = slotMenuSceneOrSay (target);

    if (scene < 0)
        return {};

    auto args = slotArgs (target.trackName, scene, source);

    if (addArgs != nullptr)
        if (auto* o = args.getDynamicObject())
            addArgs (*o);

    return invoke (commandId, args);
}

void LauncherPanel::showMenuAtMouse (juce::PopupMenu menu)
{
    // When menuSeam is set it receives the finished menu and nothing is popped up.
    if (menuSeam)
    {
        menuSeam (menu);
        return;
    }

    // Returns at once; the item's action runs later, when the panel may have been deleted, which
    // is why the menus capture a SafePointer and test it.
    menu.showMenuAsync (menus::atMouse());
}

//==============================================================================
void LauncherPanel::showSlotMenu (const juce::String& channel, int slot)
{
    showMenuAtMouse (slotMenu (channel, slot));
}

// Reads the pad once to set the texts, ticks and enabled states, and gives the actions only copied
// values, the target and a safe pointer. The clip pointers must stay out of the actions, because
// the clip may be deleted before a choice is made. An empty pad still gets a menu, in which only
// loading and recording are enabled.
juce::PopupMenu LauncherPanel::slotMenu (const juce::String& channel, int slot)
{
    using namespace launcher_panel_menus;

    auto* track = trackByName (channel);
    auto* clip = slotClipAt (track, slot);
    auto* audio = dynamic_cast<te::AudioClipBase*> (clip);
    auto* midi = dynamic_cast<te::MidiClip*> (clip);
    const bool has = clip != nullptr;
    const auto target = slotMenuTargetFor (channel, slot);
    const Safe safe (this);

    juce::File source;
    double tune = 0.0, gain = 0.0;

    if (audio != nullptr)
    {
        source = audio->getSourceFileReference().getFile();
        tune = (double) audio->getPitchChange();
        gain = (double) audio->getGainDB();
    }
    else if (midi != nullptr)
    {
        tune = (double) dawsession::slotMidiTranspose (*midi);
    }

    const bool looping = has && clip->isLooping();
    juce::String follow;
    double loops = 1.0;

    // An empty follow string stands for no action, and the follow items below rely on that. Only
    // the first action is read. The loop count is raised to at least 1, so a stored 0 is sent and
    // shown as 1.
    if (auto* actions = has ? clip->getFollowActions() : nullptr)
    {
        if (actions->getNumActions() > 0)
            follow = te::toString (actions->getActions().front().type);

        loops = juce::jmax (1.0, actions->getNumLoops());
    }

    // Every sending item: the command with the pad's keys and what the item adds.
    auto send = [safe, target] (const char* key, std::function<void (juce::DynamicObject&)> add = {})
    {
        // The key is kept as a bare pointer, so it must outlive the menu; the string literals
        // passed here do. An empty add is skipped by slotMenuInvoke.
        return [safe, target, key, add]
        {
            if (auto* panel = safe.getComponent())
                panel->slotMenuInvoke (dawcmd::idForKey (key), target, {}, add);
        };
    };

    auto withNumber = [] (const char* name, double value)
    {
        return [name, value] (juce::DynamicObject& o) { o.setProperty (name, value); };
    };

    juce::PopupMenu menu;
    addItem (menu, "Stop", has, false, send ("slot.stop"));

    if (audio != nullptr)
    {
        const bool exists = source.existsAsFile();
        const bool auditioning = exists && previewFile && previewFile() == source;
        addItem (menu, "Audition loop", exists, auditioning, send ("slot.audition"));
    }

    menu.addSeparator();

    addItem (menu, juce::String::fromUTF8 ("Load audio file\xe2\x80\xa6"), ! has, false, [safe, target]
    {
        // The scene is checked before the chooser opens, so nobody picks a file for a pad that has
        // gone. slotMenuInvoke resolves it again once a file is picked, as scenes can change in
        // between.
        auto* panel = safe.getComponent();

        if (panel == nullptr || panel->slotMenuSceneOrSay (target) < 0)
            return;

        panel->openChooser ("Load a loop into the slot", [safe, target] (const juce::File& file)
        {
            if (auto* p = safe.getComponent(); p != nullptr && file.existsAsFile())
                p->slotMenuInvoke (dawcmd::idForKey ("slot.set_clip"), target, file.getFullPathName(), {});
        });
    });

    addItem (menu, recordItemText (loopLenBars()), ! has, false, send ("slot.record"));
    // Sends the opposite of the state read when the menu was built, not a toggle at the moment of
    // choice.
    addItem (menu, "Loop", has, looping, send ("slot.set_play_mode", [loop = ! looping] (juce::DynamicObject& o) { o.setProperty ("loop", loop); }));
    addItem (menu, "Duplicate", has, false, send ("slot.duplicate"));

    if (audio != nullptr || midi != nullptr)
    {
        juce::PopupMenu tuneMenu;

        if (audio != nullptr)
        {
            addItem (tuneMenu, "Match song key", true, false, send ("clip.match_key"));
            tuneMenu.addSeparator();
        }

        // Each item sends the resulting tuning, not the step, worked out when the menu was built:
        // with tune at 2, up a semitone sends 3 and down an octave sends -10. The gain items work
        // the same way.
        addItem (tuneMenu, "Up a semitone", true, false, send ("clip.pitch", withNumber ("semitones", tune + 1.0)));
        addItem (tuneMenu, "Down a semitone", true, false, send ("clip.pitch", withNumber ("semitones", tune - 1.0)));
        addItem (tuneMenu, "Up an octave", true, false, send ("clip.pitch", withNumber ("semitones", tune + 12.0)));
        addItem (tuneMenu, "Down an octave", true, false, send ("clip.pitch", withNumber ("semitones", tune - 12.0)));
        tuneMenu.addSeparator();
        addItem (tuneMenu, "Reset tuning", tune != 0.0, false, send ("clip.pitch", withNumber ("semitones", 0.0)));
        menu.addSubMenu (tune == 0.0 ? juce::String ("Tune") : "Tune (" + signedAmount (tune, false) + " st)", tuneMenu);
    }

    if (audio != nullptr)
    {
        juce::PopupMenu gainMenu;
        addItem (gainMenu, "Up 3 dB", true, false, send ("clip.gain", withNumber ("gain_db", gain + 3.0)));
        addItem (gainMenu, "Up 1 dB", true, false, send ("clip.gain", withNumber ("gain_db", gain + 1.0)));
        addItem (gainMenu, "Down 1 dB", true, false, send ("clip.gain", withNumber ("gain_db", gain - 1.0)));
        addItem (gainMenu, "Down 3 dB", true, false, send ("clip.gain", withNumber ("gain_db", gain - 3.0)));
        gainMenu.addSeparator();
        addItem (gainMenu, "Reset gain", gain != 0.0, false, send ("clip.gain", withNumber ("gain_db", 0.0)));
        menu.addSubMenu (gain == 0.0 ? juce::String ("Gain") : "Gain (" + signedAmount (gain, true) + " dB)", gainMenu);
    }

    addItem (menu, "Move to arrangement (at playhead)", has, false, send ("slot.to_arrangement"));
    addItem (menu, "Clear", has, false, send ("slot.clear"));

    auto followWith = [] (const juce::String& action, double after)
    {
        return [action, after] (juce::DynamicObject& o)
        {
            o.setProperty ("action", action);
            o.setProperty ("after_loops", after);
        };
    };

    juce::PopupMenu followMenu;
    // The tick compares the engine's name for the stored action, while the item sends the
    // command's own word. The present loop count goes along, so changing the action keeps it; None
    // sends 1.
    addItem (followMenu, "Next clip", has, follow == "trackNext", send ("slot.set_follow_action", followWith ("next", loops)));
    addItem (followMenu, "Repeat", has, follow == "globalPlayAgain", send ("slot.set_follow_action", followWith ("again", loops)));
    addItem (followMenu, "Stop", has, follow == "globalStop", send ("slot.set_follow_action", followWith ("stop", loops)));
    addItem (followMenu, "None", has, follow.isEmpty(), send ("slot.set_follow_action", followWith ("none", 1.0)));
    followMenu.addSeparator();

    // These items need an action to attach to, so they are disabled while follow is empty. The
    // tick allows 0.01 of difference, and a count outside the list, such as 3, ticks none.
    for (const double n : counts)
        addItem (followMenu, "After " + countLabel (n, " loop", " loops"), has && follow.isNotEmpty(),
                 follow.isNotEmpty() && std::abs (loops - n) < 0.01, send ("slot.set_follow_action", followWith (follow, n)));

    menu.addSubMenu ("Follow action", followMenu, has);
    return menu;
}

//==============================================================================
int LauncherPanel::snapIndexFor (int snapshot, const juce::String& name) const
{
    // The remembered index wins while it still holds the remembered name, which settles duplicate
    // names in favour of the key that was clicked. Otherwise the first snapshot of that name is
    // taken: a key opened at 2 is found at 1 after an earlier one is deleted. No match, or a list
    // that is not an array, gives -1.
    const auto list = dawsession::launcherSnapshots (edit);

    if (! list.isArray())
        return -1;

    if (snapshot >= 0 && snapshot < list.size() && list[snapshot].getProperty ("name", {}).toString() == name)
        return snapshot;

    for (int i = 0; i < list.size(); ++i)
        if (list[i].getProperty ("name", {}).toString() == name)
            return i;

    return -1;
}

void LauncherPanel::showSnapMenu (int snapshot)
{
    showMenuAtMouse (snapMenu (snapshot));
}

juce::PopupMenu LauncherPanel::snapMenu (int snapshot)
{
    using namespace launcher_panel_menus;

    const auto name = snapName (snapshot);
    const auto followVar = snapFollow (snapshot);
    // A snapshot without a stored follow object reads as action "none" and 8 bars, so the first
    // action picked for it is sent with 8 bars.
    const auto action = followVar.isObject() ? followVar.getProperty ("action", "none").toString() : juce::String ("none");
    const int bars = followVar.isObject() ? tracktion::engine::checked::toInt (followVar.getProperty ("after_bars", 8)) : 8;
    const bool follows = action != "none";
    const Safe safe (this);

    // Finds the snapshot again by name and sends the command with its current name.
    auto send = [safe, snapshot, name] (const char* key, std::function<void (juce::DynamicObject&)> add)
    {
        return [safe, snapshot, name, key, add]
        {
            auto* panel = safe.getComponent();

            if (panel == nullptr)
                return;

            // The lookup comes before the allocation, because the raw DynamicObject has an owner
            // only once juce::var takes it; no return may come between the two.
            const int found = panel->snapIndexFor (snapshot, name);

            if (found < 0)
                return;

            auto* o = new juce::DynamicObject();
            o->setProperty ("snap", panel->snapName (found));

            if (add != nullptr)
                add (*o);

            panel->invoke (dawcmd::idForKey (key), juce::var (o));
            panel->repaintPanel();
        };
    };

    auto followWith = [] (const juce::String& a, int after)
    {
        return [a, after] (juce::DynamicObject& o)
        {
            o.setProperty ("action", a);
            o.setProperty ("after_bars", after);
        };
    };

    juce::PopupMenu menu;
    addItem (menu, juce::String::fromUTF8 ("Rename\xe2\x80\xa6"), true, false, [safe, snapshot, name]
    {
        if (auto* panel = safe.getComponent())
            if (const int found = panel->snapIndexFor (snapshot, name); found >= 0)
                panel->renameSnapshot (found);
    });
    menu.addSeparator();

    static const std::pair<const char*, const char*> thenItems[] = {
        { "Nothing", "none" },          { "The next key", "next" }, { "The key before", "previous" },
        { "The first key", "first" },   { "The last key", "last" }, { "Any key", "any" },
        { "Another key", "other" },     { "This key again", "again" }, { "Stop the deck", "stop" },
    };

    juce::PopupMenu thenMenu;

    // Each item sends both halves of the setting, so choosing an action keeps the bar count, and
    // the After items in turn keep the action.
    for (const auto& [text, word] : thenItems)
        addItem (thenMenu, text, true, action == word, send ("launcher.snapshot_follow", followWith (word, bars)));

    juce::PopupMenu afterMenu;

    for (const int n : snapBars)
        addItem (afterMenu, juce::String (n) + (n == 1 ? " bar" : " bars"), follows, follows && bars == n,
                 send ("launcher.snapshot_follow", followWith (action, n)));

    menu.addSubMenu ("Then", thenMenu);
    menu.addSubMenu ("After", afterMenu, follows);
    menu.addSeparator();
    addItem (menu, "Delete snapshot", true, false, send ("launcher.snapshot_delete", {}));
    return menu;
}

void LauncherPanel::renameSnapshot (int snapshot)
{
    const auto list = snapshotList();

    if (snapshot < 0 || ! list.isArray() || snapshot >= list.size())
        return;

    const auto name = snapName (snapshot);
    // Room for the text inside the key: a key 100 wide gives 84 - 14 = 70. The floor of 14 stops
    // the result going negative, so a key of 30 or less gives 0.
    const int width = juce::jmax (14, snapKeyW (snapshot) - 16) - 14;
    const juce::Component::SafePointer<LauncherPanel> safe (this);

    rename.show ({ snapKeyX (snapshot) + 22, 38, width, 17 }, name, [safe, snapshot, name] (const juce::String& typed)
    {
        auto* panel = safe.getComponent();

        if (panel == nullptr)
            return;

        const auto newName = typed.trim();

        if (newName.isEmpty())
            return;

        // Looks for the name held when the editor opened, since the snapshot may have moved during
        // the typing.
        if (const int found = panel->snapIndexFor (snapshot, name); found >= 0)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("snap", panel->snapName (found));
            o->setProperty ("name", newName);
            panel->invoke (dawcmd::idForKey ("launcher.snapshot_rename"), juce::var (o));
        }

        panel->repaintPanel();
    }, 11.0f, PelPalette::text);
}

//==============================================================================
void LauncherPanel::showQuantiseMenu()
{
    showMenuAtMouse (quantiseMenu());
}

juce::PopupMenu LauncherPanel::quantiseMenu()
{
    using namespace launcher_panel_menus;

    static const char* const barsNames[] = { "Free (full clip)", "1/2 Bar", "1 Bar", "2 Bars", "4 Bars", "8 Bars" };
    static constexpr double barsValues[] = { 0.0, 0.5, 1.0, 2.0, 4.0, 8.0 };

    const double stored = loopLenBars();
    const Safe safe (this);
    juce::PopupMenu menu;

    // The names and values are paired by position, and the bound of 6 must match both arrays.
    for (int i = 0; i < 6; ++i)
    {
        const double value = barsValues[i];
        addItem (menu, barsNames[i], true, stored == value, [safe, value]
        {
            if (auto* panel = safe.getComponent())
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("bars", value);
                panel->invoke (dawcmd::idForKey ("launcher.set_loop_length"), juce::var (o));
                panel->repaintPanel();
            }
        });
    }

    return menu;
}

void LauncherPanel::showChannelLoopMenu (const juce::String& channel, int slot)
{
    auto menu = channelLoopMenu (channel, slot);

    if (menu.getNumItems() > 0)
        showMenuAtMouse (std::move (menu));
}

// Builds the list from the clip's full length and the pad's override, both in beats, and ends with
// rows that explain a trimmed length or undo a shifted loop start. Ticks follow the override, not
// the length in use, so a trimmed override still shows as the choice made. An empty pad gives a
// menu without items, which the caller does not show.
juce::PopupMenu LauncherPanel::channelLoopMenu (const juce::String& channel, int slot)
{
    using namespace launcher_panel_menus;

    juce::PopupMenu menu;
    auto* clip = slotClipAt (trackByName (channel), slot);

    if (clip == nullptr)
        return menu;

    const double beatsPerBar = dawsession::deckBeatsPerBar (edit);
    const double full = dawsession::fullSlotLoopBeats (*clip);
    const double override_ = dawsession::slotLoopLenOverrideBeats (*clip);
    const double start = dawsession::slotLoopStartBeats (*clip);
    const double looped = clip->getLoopLengthBeats().inBeats();
    const double effective = clip->isLooping() && looped > 0.0 ? looped : full;
    const double grid = beatsPerBar * loopLenBars();
    // The length asked for, by precedence: the pad's override, then the grid, then the full clip
    // when the grid is 0. With 4 beats a bar and a grid of 2 bars, a pad without an override wants
    // 8 beats.
    const double wanted = override_ > 0.0 ? override_ : grid > 0.0 ? grid : full;
    const auto target = slotMenuTargetFor (channel, slot);
    const Safe safe (this);

    // The region command with a start and a length in beats, -1 leaving a key out.
    auto region = [safe, target] (double startBeats, double lengthBeats)
    {
        return [safe, target, startBeats, lengthBeats]
        {
            if (auto* panel = safe.getComponent())
                panel->slotMenuInvoke (dawcmd::idForKey ("slot.set_loop_region"), target, {}, [startBeats, lengthBeats] (juce::DynamicObject& o)
                {
                    // Zero is a real value here and must pass: it is the start at the top, or the
                    // length that the grid item sends. Only a negative number leaves its property
                    // out.
                    if (startBeats >= 0.0)
                        o.setProperty ("start_beats", startBeats);

                    if (lengthBeats >= 0.0)
                        o.setProperty ("length_beats", lengthBeats);
                });
        };
    };

    addItem (menu, "Follow the loop length grid (" + loopLenLabel (false).toLowerCase() + ")", true, override_ <= 0.0, region (-1.0, 0.0));
    menu.addSeparator();

    bool fullShown = false, anyTicked = false;

    for (const double n : counts)
    {
        const double beats = n * beatsPerBar;

        // Lengths beyond the clip are left out, with 0.01 beat of slack for rounding. A clip of 8
        // beats at 4 a bar offers "1 bar" and "2 bars (full loop)", and skips 4 and 8 bars.
        if (beats > full + 0.01)
            continue;

        const bool isFull = std::abs (beats - full) < 0.01;
        const bool ticked = override_ > 0.0 && std::abs (override_ - beats) < 0.01;
        fullShown = fullShown || isFull;
        anyTicked = anyTicked || ticked;
        addItem (menu, countLabel (n, " bar", " bars") + (isFull ? " (full loop)" : ""), true, ticked, region (-1.0, beats));
    }

    // Needed when no listed count equals the full length: a clip of 12 beats at 4 a bar lists 1
    // and 2 bars, then this row sends 12.
    if (full > 0.01 && ! fullShown)
    {
        const bool ticked = override_ > 0.0 && std::abs (override_ - full) < 0.01;
        anyTicked = anyTicked || ticked;
        addItem (menu, "Full loop", true, ticked, region (-1.0, full));
    }

    // An override that matches no row, such as 6 beats in that clip, is shown ticked but disabled,
    // so the menu still tells what is set.
    if (override_ > 0.0 && ! anyTicked)
        addItem (menu, "Custom (" + beatsLabel (override_).toLowerCase() + ")", false, true, [] {});

    // Appears when the length in use differs from the length asked for, as with 8 beats wanted and
    // 6 looping. It only informs, hence the disabled item and empty action.
    if (std::abs (effective - wanted) > 0.01)
        addItem (menu, "Loop start trims this to " + beatsLabel (effective).toLowerCase(), false, false, [] {});

    if (start > 0.0)
    {
        menu.addSeparator();
        addItem (menu, "Reset the loop start to the top", true, false, region (0.0, -1.0));
    }

    return menu;
}
