#pragma once

// The window fixture of the control-surface tests: audio tracks "Vox", "Gtr" and "Keys" (a
// MIDI track), the return "return:A" (aux return on bus 1) with a send from Vox, the bus
// "bus:Drums", the track "sink:null", markers at 4 s and 8 s, 4/4 at 120 BPM, and a Mackie
// unit bound to the virtual MIDI ports "QSurf In" and "QSurf Out". Every command the window
// runs is recorded; a test may answer chosen replies instead of running them.
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppSessionTimerClock.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/SurfaceMidi.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/PluginCache.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/model/surfaces/MackieProtocol.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <map>
#include <optional>
#include <vector>

namespace app_surface_window
{
    namespace te = tracktion::engine;

    /** One command the window ran: its key and its arguments. */
    struct SeenCommand
    {
        juce::String key;
        juce::var args;
    };

    class SurfaceWindow : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<AppSessionTimerClock> clock;
        std::unique_ptr<DawComponent> w;
        te::ExternalControllerManager* manager = nullptr;
        te::ExternalController* mcu = nullptr;
        te::MidiInputDevice* surfIn = nullptr;
        te::MidiOutputDevice* surfOut = nullptr;
        te::AuxSendPlugin* voxSend = nullptr;
        std::vector<SeenCommand> seen;
        /** Replies answered instead of running the command, by command key. */
        std::map<juce::String, juce::var> answers;
        /** When set, every command not in answers is answered {"ok": true} and not run. */
        bool answerAll = false;

        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            clock = std::make_unique<AppSessionTimerClock>();
            w = session_window_test::openWithTracks (folderInHome ("Song"),
                                                     { "Vox", "Gtr", "Keys", "return:A", "bus:Drums", "sink:null" });
            w->stopSessionTimer();
            auto& edit = *w->getEdit();
            track ("Keys")->state.setProperty (storedids::trackKind, "midi", nullptr);

            auto aux = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
            track ("return:A")->pluginList.insertPlugin (aux, 0);

            auto send = edit.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            voxSend = dynamic_cast<te::AuxSendPlugin*> (send.get());
            voxSend->setBusNumber (1);
            voxSend->setGainDb (-12.0f);
            track ("Vox")->pluginList.insertPlugin (send, 0);

            for (double at : { 4.0, 8.0 })
                edit.getMarkerManager().createMarker (-1, te::TimePosition::fromSeconds (at), te::TimeDuration::fromSeconds (1.0), nullptr);

            auto& devices = w->getEngine().getDeviceManager();
            surfIn = &devices.createVirtualMidiDevice ("QSurf In");
            surfOut = &devices.createVirtualMidiOutputDevice ("QSurf Out");
            surfOut->setEnabled (true);

            manager = &w->getEngine().getExternalControllerManager();
            mcu = manager->findController ("QSurf MCU");

            if (mcu == nullptr)
                mcu = &manager->addController ("QSurf MCU", te::SurfaceKind::mackieMCU);

            ASSERT_TRUE (dawsession::setControlSurface (w->getEngine(), "QSurf MCU", true,
                                                        juce::String ("QSurf In"), juce::String ("QSurf Out")));
            manager->setCurrentEdit (&edit, &w->selectionManager);
            w->surfacePresent = true;

            w->onCommandSeen = [this] (const juce::String& key, const juce::var& args) { seen.push_back ({ key, args }); };
            w->onCommandAnswer = [this] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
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
            w.reset();
            clock.reset();
            qtest::TempHomeTest::TearDown();
        }

        te::AudioTrack* track (const juce::String& name)
        {
            for (auto* t : te::getAudioTracks (*w->getEdit()))
                if (t->getName() == name)
                    return t;

            ADD_FAILURE() << "no track " << name;
            return nullptr;
        }

        te::DeviceChainPlugin* chainOf (const juce::String& name)
        {
            const auto found = w->trackedNodes.find (name);
            return found != w->trackedNodes.end() ? found->second : nullptr;
        }

        /** Forgets what was seen and the last notice (so a repeat is shown again). */
        void forget()
        {
            seen.clear();
            w->surfaceNoticeText = {};
            w->noticeText = {};
        }

        juce::String commandKeys() const
        {
            juce::StringArray keys;

            for (auto& c : seen)
                keys.add (c.key);

            return keys.joinIntoString (",");
        }

        /** Plays a message into "QSurf In" and lets the surface handle it. */
        void feed (const juce::MidiMessage& m)    { qtest::feedSurface (*surfIn, *mcu, m); }
        void pressNote (int note)                  { qtest::pressSurfaceNote (*surfIn, *mcu, note); }

        /** The MCU fader message of a strip (0-based) at a position. */
        static juce::MidiMessage faderMessage (int strip, float position) { return qtest::surfaceFaderMessage (strip, position); }

        /** Fader positions that reached "QSurf Out", by 1-based MIDI channel. */
        std::map<int, float> fadersOut()     { return qtest::surfaceFadersOut (*surfOut); }
    };
}
