// The context menu of one mixer node, from a strip or the header column: adding tracks and
// returns, renaming, duplicating, stems, deleting, the MIDI arm, the audio input, grouping
// into a bus or a VCA, the mix role, the colour and the strip's meter view. What it offers a
// node and what a choice runs are the session's (daw/core/TrackMenuChoices.h).
#include "daw/window/DawComponent.h"

#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/StemRoles.h"
#include "daw/core/TrackMenuChoices.h"
#include "daw/core/VarObjects.h"
#include "daw/look/PopupMenus.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/PaletteMenuItem.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/KeyMappings.h"

#include "engine/model/Edit.h"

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
    namespace tm = dawcore::trackmenu;
    using Kind = tm::Kind;

    juce::PopupMenu menu;
    auto weak = weakSelf;
    const auto offer = tm::offer (*session, id);

    // What a choice runs is the session's; the choices below it are the window's own.
    auto runOffered = [weak, id, offer] (int picked)
    {
        auto* w = weak.get();
        const auto command = w != nullptr ? tm::commandFor (picked, id, offer) : std::nullopt;

        if (command.has_value())
        {
            const auto commandId = dawcmd::idForKey (command->key);
            command->checked ? w->invokeChecked (commandId, command->args) : w->invokeCommand (commandId, command->args);
        }

        return command.has_value();
    };

    if (offer.kind == Kind::vca)
    {
        menu.addItem (tm::removeOrAddEmpty, "Remove VCA group");
        choose = runOffered;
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
        view.addItem (tm::levels, "Levels", true, ! strip->levelHistoryShown);
        view.addItem (tm::history, "History", true, strip->levelHistoryShown);
        menu.addSubMenu ("Meter view", view);
    };

    if (offer.kind == Kind::ret)
    {
        menu.addItem (tm::renameReturn, juce::String::fromUTF8 ("Rename FX return\xe2\x80\xa6"));
        menu.addItem (tm::removeOrAddEmpty, "Remove FX return");
        addMeterView();
        choose = [weak, id, runOffered] (int picked)
        {
            if (runOffered (picked))
                return;

            if (auto* w = weak.get(); w != nullptr && picked == tm::renameReturn)
                dawsession::promptRenameTrack (*w, id);
        };
        return menu;
    }

    const bool isMaster = offer.kind == Kind::master, plain = offer.kind == Kind::track;
    const int plainSelected = offer.plainSelected.size();

    juce::PopupMenu add;
    add.addItem (tm::removeOrAddEmpty, "Empty audio track");
    add.addItem (tm::importAudio, juce::String::fromUTF8 ("Import audio file\xe2\x80\xa6"));
    add.addItem (tm::synthTrack, "Synth track (4OSC)");
    add.addItem (tm::drumKitTrack, "Drum Kit track");
    menu.addSubMenu ("Add track", add);
    menu.addItem (tm::addReturn, "Add FX return");

    if (! isMaster)
    {
        menu.addSeparator();

        if (plain)
        {
            menu.addItem (tm::rename, juce::String::fromUTF8 ("Rename track\xe2\x80\xa6"));
            menu.addItem (tm::duplicate, "Duplicate track");
            menu.addItem (tm::separate, "Split into stems (AI)", ! runThread.isThreadRunning());
        }

        menu.addItem (tm::remove, offer.kind == Kind::bus ? juce::String ("Remove bus")
                                  : offer.targets < 2     ? juce::String ("Delete track")
                                                          : "Delete " + juce::String (offer.targets) + " tracks");

        if (offer.midi)
        {
            menu.addSeparator();
            menu.addItem (tm::midiArm, "Arm for MIDI input", true, offer.midiArmed);
        }

        if (! offer.inputs.empty())
        {
            juce::PopupMenu inputMenu;

            for (size_t i = 0; i < offer.inputs.size(); ++i)
                inputMenu.addItem (tm::firstInput + (int) i, offer.inputs[i].name, offer.inputs[i].enabled,
                                   offer.inputs[i].name == offer.currentInput);

            inputMenu.addSeparator();
            inputMenu.addItem (tm::noInput, "No input", true, offer.currentInput.isEmpty());
            menu.addSubMenu ("Audio input", inputMenu);
        }

        if (plain && plainSelected > 1)
        {
            const auto keys = dawui::keyPressText (juce::KeyPress ('g', juce::ModifierKeys::commandModifier, 0));
            menu.addItem (tm::createBus, "Create bus from " + juce::String (plainSelected) + " tracks  " + keys);
            menu.addItem (tm::groupIntoVca, "Group " + juce::String (plainSelected) + juce::String::fromUTF8 (" tracks into VCA\xe2\x80\xa6"));
        }

        if (plain && offer.vcaGroup.isNotEmpty())
            menu.addItem (tm::removeFromVca, "Remove from VCA \"" + offer.vcaGroup + "\"");

        if (plain)
        {
            juce::PopupMenu roles;
            const auto& words = dawcore::stemroles::words();

            for (int i = 0; i < words.size(); ++i)
                roles.addItem (tm::firstRole + i, words[i], true, offer.role == words[i]);

            menu.addSubMenu ("Set role", roles);
        }
    }

    menu.addSeparator();
    menu.addCustomItem (-1, std::make_unique<PaletteMenuItem> (effectiveTrackColour (id), [weak, id] (juce::Colour colour)
    {
        if (auto* w = weak.get())
            dawcore::channelops::recolourTrack (*w->session, id, colour, true);
    }), nullptr, "Colour");

    if (offer.family > 1)
    {
        menu.addSeparator();
        menu.addItem (tm::colourGroup, "Assign track colour to group (" + juce::String (offer.family) + " tracks)");
    }

    addMeterView();

    choose = [weak, id, offer, runOffered] (int picked)
    {
        auto* w = weak.get();

        if (w == nullptr || picked == 0 || runOffered (picked))
            return;

        switch (picked)
        {
            case tm::removeOrAddEmpty: w->addBlankTrack ({}, false); return;
            case tm::drumKitTrack:
                tm::addDrumKitTrack ([w] (const juce::String& key, const juce::var& args)
                                     { return w->invokeChecked (dawcmd::idForKey (key), args); });
                return;
            case tm::remove:       w->deleteTracksFrom (id); return;
            case tm::groupIntoVca: w->promptCreateVca (offer.plainSelected); return;
            case tm::colourGroup:  w->assignColourToGroup (id); return;
            default: break;
        }

        if (picked >= tm::firstRole && picked < tm::firstRole + dawcore::stemroles::words().size())
        {
            w->statusText = dawcore::stemroles::choose (*w->session, id, dawcore::stemroles::words()[picked - tm::firstRole]);
            w->statusAt = juce::Time::getMillisecondCounter();
            w->repaint (0, 0, w->getWidth(), DawComponent::statusStripHeight);
        }
    };

    return menu;
}

void DawComponent::showTrackMenu (const juce::String& id, bool fromStrip)
{
    std::function<void (int)> choose;
    auto menu = buildTrackMenu (id, fromStrip, choose);
    menu.showMenuAsync (menus::atMouse(), [choose] (int picked) { if (choose != nullptr) choose (picked); });
}
