/*
 * Builds an edit with four tracks and a device chain for each, and from it the channel strips a
 * mixer shows, without the mixer itself. The edit owns the tracks and chains, while the test owns
 * the strips that point to them, so the strips have to go before the edit does. Strips can be set
 * side by side in a window, and a strip's callbacks can be turned into lines of text for a test to
 * compare.
 */
#pragma once

#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace app_mixer_strip
{
    namespace te = tracktion::engine;

    /* Goes through fromUTF8 because the plain juce::String constructor expects ASCII. */
    inline juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** A mouse event on the component at the point, pressed at `down`. */
    inline juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                                   juce::Point<float> down = {}, int clicks = 1, bool dragged = false)
    {
        /* `down` does not follow `at`: left out, it is the component's origin, so an event at (40,
           10) reads as 40 px right of and 10 px below its press. Press and event share one time,
           so no holding time lies between them. */
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, down, now, clicks, dragged);
    }

    /** An edit with the workstation's plug-ins: "Lead Vox" and "Kick" with their chains, the
        bus "bus:Drums", the return "return:A" and the master. The live preferences are put
        back after each test. */
    class StripTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            /* Copied before a test can change them; TearDown writes the whole set back. */
            savedPrefs = dawprefs::live();
            engine = std::make_unique<te::Engine> ("QuorvelTests");
            dawsession::registerNativeNodes (*engine);
            edit = te::createEmptyEdit (*engine, home().getChildFile ("songs/mix.tracktionedit"));

            /* The list is fetched anew on each turn, since deleting a track changes it. Afterwards
               the edit holds only the audio tracks added below. */
            while (! te::getAudioTracks (*edit).isEmpty())
                edit->deleteTrack (te::getAudioTracks (*edit).getFirst());

            /* Each call also hands back the track's chain through its last argument. */
            lead = dawsession::addBlankAudioTrack (*edit, "Lead Vox", &leadChain);
            kick = dawsession::addBlankAudioTrack (*edit, "Kick", &kickChain);
            drums = dawsession::addBlankAudioTrack (*edit, "bus:Drums", &drumsChain);
            ret = dawsession::addBlankAudioTrack (*edit, "return:A", &retChain);
            /* Leaves the set-up out of the history, so an undo in a test reaches only what the
               test did. */
            edit->getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            dawprefs::live() = savedPrefs;
            /* The edit goes before the engine it was made with. From here on the track and chain
               pointers are no longer valid, so a strip must not outlive this step. */
            edit.reset();
            engine.reset();
            qtest::TempHomeTest::TearDown();
        }

        std::unique_ptr<ChannelStrip> trackStrip (te::AudioTrack* t, te::DeviceChainPlugin* chain, const juce::String& name = {})
        {
            /* The track's own name is passed first and the given one after it: the bus passes
               "bus:Drums" and then "Drums". An empty name falls back to the track's own. The
               colour comes from the full name, so it does not change with the given one. */
            return std::make_unique<ChannelStrip> (t, t->getName(), name.isEmpty() ? t->getName() : name, t->getVolumePlugin(),
                                                   true, PelPalette::trackColour (t->getName().hashCode()), chain);
        }

        std::unique_ptr<ChannelStrip> leadStrip()   { return trackStrip (lead, leadChain); }
        std::unique_ptr<ChannelStrip> busStrip()    { return trackStrip (drums, drumsChain, "Drums"); }

        std::unique_ptr<ChannelStrip> returnStrip()
        {
            auto s = trackStrip (ret, retChain, "A");
            s->setReturnControls ("A", false);
            return s;
        }

        std::unique_ptr<ChannelStrip> masterStrip()
        {
            /* The master has no track and no chain, so both are null; its volume comes from the
               edit's master plug-in. */
            return std::make_unique<ChannelStrip> (nullptr, "master", "Master", edit->getMasterVolumePlugin(), false,
                                                   PelPalette::textDim, nullptr);
        }

        std::unique_ptr<ChannelStrip> vcaStrip (float& gain)
        {
            /* Without a track, plug-in or chain, the level lives in the caller's `gain`. It is
               held by reference, so that variable has to outlive the strip, and a test can read
               from it what the strip set. */
            auto s = std::make_unique<ChannelStrip> (nullptr, "vca:Drums", "Drums", nullptr, false, PelPalette::trackColour (5), nullptr);
            s->setVcaControls ([&gain] { return gain; }, [&gain] (float g) { gain = g; });
            return s;
        }

        /** The fixture's strips as the mixer shows them: the master, "Lead Vox" with a send to
            "A", "Kick", the bus heading its group, the return with its letter and the VCA. */
        std::vector<std::unique_ptr<ChannelStrip>> fixtureStrips (float& vcaGain)
        {
            std::vector<std::unique_ptr<ChannelStrip>> strips;
            strips.push_back (masterStrip());
            strips.push_back (leadStrip());
            strips.push_back (trackStrip (kick, kickChain));
            strips.push_back (busStrip());
            strips.push_back (returnStrip());
            strips.push_back (vcaStrip (vcaGain));
            /* The indexes rest on the order above: 1 is "Lead Vox", 3 the bus and 4 the return. A
               strip put in before them shifts all three. */
            strips[1]->setSendTargets ({ "A" }, {});
            strips[3]->hasFoldButton = true;
            strips[4]->letter = "A";
            return strips;
        }

        /** Puts the strips side by side in their default-width columns of a window, from
            x = 2; answers the width they take with the margins. */
        static int placeInColumns (juce::Component& window, std::vector<std::unique_ptr<ChannelStrip>>& strips, int height)
        {
            int x = 2;
            for (auto& s : strips)
            {
                /* The window only shows the strips; the vector goes on owning them. */
                window.addAndMakeVisible (*s);
                /* Set before the widths are asked for, as both are worked out from the mode. */
                s->widthMode = s->isVca ? 0 : 1;
                s->setBounds (x, 2, ChannelStrip::stripWidth (s->widthMode, s->isVca), height);
                /* Moves on by the column's width, not the strip's own, so a difference between the
                   two stays as a gap. With columns of 80 and 60 the strips start at 2 and 82, and
                   the answer is 144. */
                x += ChannelStrip::columnWidth (s->widthMode, s->isVca);
            }
            return x + 2;
        }

        /** Sets every callback of the strip to write its name (and arguments) into calls. */
        void record (ChannelStrip& s)
        {
            /* The callbacks keep copies of `add`, which points to this fixture, so they must not
               be called once it is gone. The lines stand in the order of the calls. */
            auto add = [this] (const juce::String& what) { calls.add (what); };
            s.onTouched = [add] { add ("touched"); };
            /* The text goes to `coedits` and only a fixed word to `calls`, so the order can be
               checked apart from the wording. */
            s.onCoedit = [this] (const juce::String& c) { coedits.add (c); calls.add ("coedit"); };
            /* Levels are written with one decimal: -3 dB for the key "x" gives "ride x -3.0". */
            s.onRideGain = [add] (const juce::String& k, float db) { add ("ride " + k + " " + juce::String (db, 1)); };
            s.onSendLevel = [add] (const juce::String& t, float db) { add ("send " + t + " " + juce::String (db, 1)); };
            s.onReturnLevel = [add] (float db) { add ("return level " + juce::String (db, 1)); };
            s.onReturnTap = [add] (bool pre) { add (juce::String ("tap ") + (pre ? "pre" : "post")); };
            s.onRevealLane = [add] (const juce::String& p) { add ("reveal " + p); };
            s.onArm = [add] { add ("arm"); };
            s.onDragStart = [add] (bool pan) { add (juce::String ("drag start ") + (pan ? "pan" : "fader")); };
            s.onDragEnd = [add] (bool pan) { add (juce::String ("drag end ") + (pan ? "pan" : "fader")); };
            /* Only the control is written; the amount of the drag is left out. */
            s.onGroupDrag = [add] (bool pan, double) { add (juce::String ("group ") + (pan ? "pan" : "fader")); };
            s.onDelay = [add] (double ms) { add ("delay " + juce::String (ms, 2)); };
            s.onKeepLatency = [add] (bool keep) { add (juce::String ("keep ") + (keep ? "on" : "off")); };
            s.onMonitor = [add] (const juce::String& m) { add ("monitor " + m); };
            s.onOutput = [add] (const juce::String& o) { add ("output " + o); };
            s.onFreeze = [add] (bool f) { add (juce::String ("freeze ") + (f ? "on" : "off")); };
            s.onMute = [add] (bool m) { add (juce::String ("mute ") + (m ? "on" : "off")); };
            s.onSolo = [add] (bool m) { add (juce::String ("solo ") + (m ? "on" : "off")); };
            /* This and `inputChannels` are questions, not events: they answer fixed lists, and
               being asked leaves no line in `calls`. */
            s.inputSources = [] { return juce::StringArray { "In 1", "In 2" }; };
            s.onInputSource = [add] (const juce::String& i) { add ("source " + i); };
            s.inputChannels = [] { return juce::StringArray { "1/2", "3/4" }; };
            s.onInputChannel = [add] (const juce::String& i) { add ("channel " + i); };
        }

        dawprefs::Prefs savedPrefs;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        /* Owned by the edit and valid from SetUp until TearDown resets it. */
        te::AudioTrack *lead = nullptr, *kick = nullptr, *drums = nullptr, *ret = nullptr;
        te::DeviceChainPlugin *leadChain = nullptr, *kickChain = nullptr, *drumsChain = nullptr, *retChain = nullptr;
        juce::StringArray calls, coedits;
    };
}
