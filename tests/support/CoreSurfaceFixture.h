#pragma once

// A headless session with a control surface, for the core's surface tests: audio tracks "Vox",
// "Gtr" and "Keys" (a MIDI track), the return "return:A" (aux return on bus 1) with a send from
// Vox, the bus "bus:Drums", the track "sink:null", markers at 4 s and 8 s, and a Mackie unit
// bound to the virtual MIDI ports "QStrip In" and "QStrip Out", wired to the session. Every
// command the session runs is recorded; a test may answer chosen replies instead of running
// them.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/SurfaceMidi.h"

#include "daw/app/StoredIds.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/PluginCache.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/model/surfaces/MackieProtocol.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

#include <map>
#include <optional>
#include <vector>

namespace qtest
{
    /** The host's clock, whether it holds the remote off, the last notice it showed and the
        snap and follow lights its views would show (none: nothing shows them). */
    struct SurfaceHost : KeepingHost
    {
        juce::uint32 now = 9000000;
        bool heldOff = false;
        juce::String notice;
        std::optional<bool> snap, follow;

        juce::uint32 millisecondCounter() const override       { return now; }
        bool remoteHeldOff() const override                     { return heldOff; }
        void surfaceNotice (const juce::String& text) override  { notice = text; }
        std::optional<bool> snapShown() const override          { return snap; }
        std::optional<bool> followShown() const override        { return follow; }
    };

    /** One command the session was asked to run: its key and its arguments. */
    struct SeenSurfaceCommand
    {
        juce::String key;
        juce::var args;
    };

    class SurfaceSessionTest : public SessionTestWith<SurfaceHost>
    {
    protected:
        tracktion::engine::ExternalControllerManager* manager = nullptr;
        tracktion::engine::ExternalController* mcu = nullptr;
        tracktion::engine::MidiInputDevice* surfIn = nullptr;
        tracktion::engine::MidiOutputDevice* surfOut = nullptr;
        tracktion::engine::AuxSendPlugin* voxSend = nullptr;
        std::vector<SeenSurfaceCommand> seen;
        /** Replies answered instead of running the command, by command key. */
        std::map<juce::String, juce::var> answers;
        /** When set, every command not in answers is answered {"ok": true} and not run. */
        bool answerAll = false;

        void SetUp() override
        {
            namespace te = tracktion::engine;
            SessionTestWith<SurfaceHost>::SetUp();

            if (HasFatalFailure())
                return;

            const juce::StringArray names { "Vox", "Gtr", "Keys", "return:A", "bus:Drums", "sink:null" };
            setTrackCount (names.size());

            for (int i = 0; i < names.size(); ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);

            session->mixResults().chainNodes = dawsession::insertTrackedNodes (edit(), names);
            track ("Keys")->state.setProperty (storedids::trackKind, "midi", nullptr);

            auto aux = edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
            track ("return:A")->pluginList.insertPlugin (aux, 0);

            auto send = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            voxSend = dynamic_cast<te::AuxSendPlugin*> (send.get());
            voxSend->setBusNumber (1);
            voxSend->setGainDb (-12.0f);
            track ("Vox")->pluginList.insertPlugin (send, 0);

            for (double at : { 4.0, 8.0 })
                edit().getMarkerManager().createMarker (-1, te::TimePosition::fromSeconds (at), te::TimeDuration::fromSeconds (1.0), nullptr);

            auto& devices = engine->getDeviceManager();
            surfIn = &devices.createVirtualMidiDevice ("QStrip In");
            surfOut = &devices.createVirtualMidiOutputDevice ("QStrip Out");
            surfOut->setEnabled (true);

            manager = &engine->getExternalControllerManager();
            mcu = manager->findController ("QStrip MCU");

            if (mcu == nullptr)
                mcu = &manager->addController ("QStrip MCU", te::SurfaceKind::mackieMCU);

            ASSERT_TRUE (dawsession::setControlSurface (*engine, "QStrip MCU", true, juce::String ("QStrip In"), juce::String ("QStrip Out")));
            session->attachSurfaces (false);
            session->surfaces().wire();
            session->surfaces().present = true;

            session->onCommandSeen = [this] (const juce::String& key, const juce::var& args) { seen.push_back ({ key, args }); };
            session->onCommandAnswer = [this] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
            {
                if (auto found = answers.find (key); found != answers.end())
                    return found->second;

                if (answerAll)
                    return juce::JSON::parse (R"({"ok": true})");

                return std::nullopt;
            };
            surfOut->takeSentMessages();
        }

        void TearDown() override
        {
            if (session != nullptr)
            {
                session->surfaces().unwire();
                session->onCommandSeen = nullptr;
                session->onCommandAnswer = nullptr;
            }

            SessionTestWith<SurfaceHost>::TearDown();
        }

        tracktion::engine::AudioTrack* track (const juce::String& name)
        {
            auto* found = trackNamed (name);

            if (found == nullptr)
                ADD_FAILURE() << "no track " << name;

            return found;
        }

        tracktion::engine::DeviceChainPlugin* chainOf (const juce::String& name)
        {
            auto& nodes = session->mixResults().chainNodes;
            const auto found = nodes.find (name);
            return found != nodes.end() ? found->second : nullptr;
        }

        dawcore::SurfaceWiring& surfaces()  { return session->surfaces(); }

        /** Forgets what was seen and the last notice (so a repeat is shown again). */
        void forget()
        {
            seen.clear();
            surfaces().noticeText = {};
            host.notice = {};
        }

        /** The keys of the commands seen, in order, joined with commas. */
        juce::String commandKeys() const
        {
            juce::StringArray keys;

            for (auto& c : seen)
                keys.add (c.key);

            return keys.joinIntoString (",");
        }

        /** Plays a message into "QStrip In" and lets the surface handle it. */
        void feed (const juce::MidiMessage& m)    { feedSurface (*surfIn, *mcu, m); }
        void pressNote (int note)                  { pressSurfaceNote (*surfIn, *mcu, note); }

        /** The MCU fader message of a strip (0-based) at a position. */
        static juce::MidiMessage faderMessage (int strip, float position) { return surfaceFaderMessage (strip, position); }

        /** Fader positions that reached "QStrip Out", by 1-based MIDI channel. */
        std::map<int, float> fadersOut()     { return surfaceFadersOut (*surfOut); }
    };
}
