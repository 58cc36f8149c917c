// The context menu of one mixer node, from a strip or the header column: adding tracks and
// returns, renaming, duplicating, stems, deleting, the MIDI arm, the audio input, grouping
// into a bus or a VCA, the mix role, the colour and the strip's meter view.
#include "daw/window/DawComponent.h"

#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/StemRoles.h"
#include "daw/look/PopupMenus.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/PaletteMenuItem.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/KeyMappings.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"

namespace
{
    namespace te = tracktion::engine;

    juce::var menuArgs (std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        auto* object = new juce::DynamicObject();
        for (const auto& [name, value] : entries)
            object->setProperty (name, value);
        return juce::var (object);
    }

    bool isPlainTrackId (const juce::String& id)
    {
        return id != "master" && ! id.startsWith ("bus:") && ! id.startsWith ("return:") && ! id.startsWith ("vca:");
    }

    constexpr int roleBase = 4000, levelsId = 4200, historyId = 4201, inputBase = 6000, noInputId = 6999;
}

juce::String DawComponent::trackDisplayName (const juce::String& id)
{
    return dawcore::stemroles::displayName (id);
}

void DawComponent::assignColourToGroup (const juce::String& id)
{
    // The family takes the colour the track shows.
    dawcore::channelops::colourGroup (*session, id, effectiveTrackColour (id));
}

juce::PopupMenu DawComponent::buildTrackMenu (const juce::String& id, bool fromStrip, std::function<void (int)>& choose)
{
    juce::PopupMenu menu;
    auto weak = weakSelf;
    auto run = [weak] (const char* key, juce::var args, bool checked)
    {
        if (auto* w = weak.get())
            checked ? w->invokeChecked (dawcmd::idForKey (key), args) : w->invokeCommand (dawcmd::idForKey (key), args);
    };

    if (id.startsWith ("vca:"))
    {
        menu.addItem (1, "Remove VCA group");
        const auto name = id.substring (4);
        choose = [run, name] (int picked) { if (picked == 1) run ("vca.remove", menuArgs ({ { "name", name } }), false); };
        return menu;
    }

    // The meter view of the strip, when asked from one.
    ChannelStrip* strip = nullptr;

    if (fromStrip)
        for (auto* s : strips)
            if (s->key == id)
                strip = s;

    auto addMeterView = [&menu, strip]
    {
        if (strip == nullptr)
            return;

        juce::PopupMenu view;
        view.addItem (levelsId, "Levels", true, ! strip->levelHistoryShown);
        view.addItem (historyId, "History", true, strip->levelHistoryShown);
        menu.addSubMenu ("Meter view", view);
    };
    auto meterChoice = [run, id] (int picked)
    {
        if (picked == levelsId || picked == historyId)
            run ("view.meter_history", menuArgs ({ { "track", id }, { "history", picked == historyId } }), false);
    };

    if (id.startsWith ("return:"))
    {
        menu.addItem (2, juce::String::fromUTF8 ("Rename FX return\xe2\x80\xa6"));
        menu.addItem (1, "Remove FX return");
        addMeterView();
        const auto returnId = id.fromFirstOccurrenceOf (":", false, false);
        choose = [weak, run, id, returnId, meterChoice] (int picked)
        {
            auto* w = weak.get();

            if (w == nullptr)
                return;

            if (picked == 2)
                dawsession::promptRenameTrack (*w, id);
            else if (picked == 1)
                run ("return.remove", menuArgs ({ { "id", returnId } }), false);
            else
                meterChoice (picked);
        };
        return menu;
    }

    const bool isMaster = id == "master", isBus = id.startsWith ("bus:"), plain = ! isMaster && ! isBus;
    auto* track = edit != nullptr && ! isMaster ? trackByExactName (id) : nullptr;
    const bool midi = track != nullptr && dawsession::isMidiTrack (*track);
    const bool midiArmed = midi && dawsession::isTrackMidiArmed (*edit, *track);

    const auto targets = selectedTrackNames.size() > 1 && selectedTrackNames.contains (id) ? selectedTrackNames
                                                                                          : juce::StringArray (id);
    int plainSelected = 0;

    for (const auto& n : selectedTrackNames)
        if (isPlainTrackId (n))
            ++plainSelected;

    juce::PopupMenu add;
    add.addItem (1, "Empty audio track");
    add.addItem (10, juce::String::fromUTF8 ("Import audio file\xe2\x80\xa6"));
    add.addItem (11, "Synth track (4OSC)");
    add.addItem (12, "Drum Kit track");
    menu.addSubMenu ("Add track", add);
    menu.addItem (40, "Add FX return");

    juce::StringArray inputNames;

    if (! isMaster)
    {
        menu.addSeparator();

        if (plain)
        {
            menu.addItem (5, juce::String::fromUTF8 ("Rename track\xe2\x80\xa6"));
            menu.addItem (13, "Duplicate track");
            menu.addItem (14, "Split into stems (AI)", ! runThread.isThreadRunning());
        }

        menu.addItem (3, isBus ? juce::String ("Remove bus")
                               : targets.size() < 2 ? juce::String ("Delete track")
                                                    : "Delete " + juce::String (targets.size()) + " tracks");

        if (midi)
        {
            menu.addSeparator();
            menu.addItem (4, "Arm for MIDI input", true, midiArmed);
        }

        if (plain && track != nullptr && ! midi)
        {
            ensureInputs();
            const auto inputs = dawsession::listWaveInputs (engine);
            const auto current = dawsession::trackInputName (*edit, *track);

            if (! inputs.empty())
            {
                juce::PopupMenu inputMenu;

                for (size_t i = 0; i < inputs.size(); ++i)
                {
                    inputNames.add (inputs[i].name);
                    inputMenu.addItem (inputBase + (int) i, inputs[i].name, inputs[i].enabled, inputs[i].name == current);
                }

                inputMenu.addSeparator();
                inputMenu.addItem (noInputId, "No input", true, current.isEmpty());
                menu.addSubMenu ("Audio input", inputMenu);
            }
        }

        if (plain && plainSelected > 1)
        {
            const auto keys = dawui::keyPressText (juce::KeyPress ('g', juce::ModifierKeys::commandModifier, 0));
            menu.addItem (6, "Create bus from " + juce::String (plainSelected) + " tracks  " + keys);
            menu.addItem (8, "Group " + juce::String (plainSelected) + juce::String::fromUTF8 (" tracks into VCA\xe2\x80\xa6"));
        }

        if (plain && track != nullptr)
            if (auto* folder = dynamic_cast<te::FolderTrack*> (track->getParentTrack()); folder != nullptr && folder->getVCAPlugin() != nullptr)
                menu.addItem (7, "Remove from VCA \"" + folder->getName() + "\"");

        if (plain)
        {
            juce::PopupMenu roles;
            const auto& words = dawcore::stemroles::words();
            const auto known = dawcore::stemroles::roleOf (*session, id);

            for (int i = 0; i < words.size(); ++i)
                roles.addItem (roleBase + i, words[i], true, known == words[i]);

            menu.addSubMenu ("Set role", roles);
        }
    }

    menu.addSeparator();
    menu.addCustomItem (-1, std::make_unique<PaletteMenuItem> (effectiveTrackColour (id), [weak, id] (juce::Colour colour)
    {
        if (auto* w = weak.get())
            dawsession::recolourTrack (*w, id, colour, true);
    }), nullptr, "Colour");

    if (const int family = isMaster ? 0 : dawsession::groupFamilyNames (*this, id).size(); family > 1)
    {
        menu.addSeparator();
        menu.addItem (9, "Assign track colour to group (" + juce::String (family) + " tracks)");
    }

    addMeterView();

    const bool several = selectedTrackNames.size() > 1 && selectedTrackNames.contains (id);
    const auto selection = selectedTrackNames;

    choose = [weak, run, id, midiArmed, inputNames, several, selection, meterChoice] (int picked)
    {
        auto* w = weak.get();

        if (w == nullptr || picked == 0)
            return;

        switch (picked)
        {
            case 1:  w->addBlankTrack ({}, false); return;
            case 10: run ("track.add", menuArgs ({}), false); return;
            case 11: run ("track.add_midi", menuArgs ({ { "instrument", "synth" } }), true); return;
            case 12:
            {
                const auto reply = w->invokeChecked (dawcmd::idForKey ("track.add_midi"), menuArgs ({ { "instrument", "none" } }));
                if (reply["track"].toString().isNotEmpty())
                    run ("track.set_instrument", menuArgs ({ { "track", reply["track"] }, { "instrument", "drums" } }), true);
                return;
            }
            case 40: run ("return.add", menuArgs ({ { "track", id }, { "kind", "blank" } }), true); return;
            case 5:  run ("track.rename", menuArgs ({ { "track", id } }), false); return;
            case 13: run ("track.duplicate", several ? menuArgs ({}) : menuArgs ({ { "track", id } }), false); return;
            case 14: run ("track.separate", menuArgs ({ { "track", id } }), true); return;
            case 3:  w->deleteTracksFrom (id); return;
            case 4:  run ("midi_input.arm", menuArgs ({ { "track", id }, { "on", ! midiArmed } }), false); return;
            case 6:  run ("group.create", menuArgs ({}), true); return;
            case 8:
            {
                juce::StringArray tracks;
                for (const auto& n : selection)
                    if (isPlainTrackId (n))
                        tracks.add (n);
                w->promptCreateVca (tracks);
                return;
            }
            case 7:  run ("vca.unassign", menuArgs ({ { "track", id } }), false); return;
            case 9:  w->assignColourToGroup (id); return;
            case noInputId: run ("track.set_input", menuArgs ({ { "track", id }, { "input", "" } }), false); return;
            default: break;
        }

        if (picked >= inputBase && picked < inputBase + inputNames.size())
        {
            run ("track.set_input", menuArgs ({ { "track", id }, { "input", inputNames[picked - inputBase] } }), false);
            return;
        }

        if (picked >= roleBase && picked < roleBase + dawcore::stemroles::words().size())
        {
            w->statusText = dawcore::stemroles::choose (*w->session, id, dawcore::stemroles::words()[picked - roleBase]);
            w->statusAt = juce::Time::getMillisecondCounter();
            w->repaint (0, 0, w->getWidth(), DawComponent::statusStripHeight);
            return;
        }

        meterChoice (picked);
    };

    return menu;
}

void DawComponent::showTrackMenu (const juce::String& id, bool fromStrip)
{
    std::function<void (int)> choose;
    auto menu = buildTrackMenu (id, fromStrip, choose);
    menu.showMenuAsync (menus::atMouse(), [choose] (int picked) { if (choose != nullptr) choose (picked); });
}
