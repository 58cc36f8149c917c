// The session's control-surface hooks: what a surface's strip keys do on the session's edit,
// and nothing while the host holds the remote off (a window behind another).
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/SurfaceWiring.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace core_session_remote_hooks_tests
{
    namespace te = tracktion::engine;

    /** A host that may hold the remote off, and keeps the surfaces' notices. */
    struct HooksHost : qtest::KeepingHost
    {
        // Read afresh at each remoteHeldOff call, so a test can flip it midway without wiring the
        // surfaces again.
        bool heldOff = false;
        juce::StringArray surfaceNotices;

        bool remoteHeldOff() const override                        { return heldOff; }
        void surfaceNotice (const juce::String& text) override      { surfaceNotices.add (text); }
    };

    /** "Vox" and "bus:drums", with the session's hooks on the engine's surfaces. */
    class CoreSessionRemoteHooks : public qtest::SessionTestWith<HooksHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<HooksHost>::SetUp();

            // A fatal assertion in the base set-up only returns from that function, so without
            // this check the lines below would go on with a session or edit that may not exist.
            if (HasFatalFailure())
                return;

            // The tracks must exist before they are named: the lookups by index below are
            // dereferenced unchecked.
            setTrackCount (2);
            te::getAudioTracks (edit())[0]->setName ("Vox");
            te::getAudioTracks (edit())[1]->setName ("bus:drums");
            session->attachSurfaces (false);
            session->surfaces().wire();
        }

        void TearDown() override
        {
            // TearDown runs even when the set-up failed, so the session may be null. The hooks
            // come off before the base tears down what they act on.
            if (session != nullptr)
                session->surfaces().unwire();

            qtest::SessionTestWith<HooksHost>::TearDown();
        }

        // Index 0 is "Vox" and 1 is "bus:drums"; an index past the last track would dereference
        // null.
        te::AudioTrack& track (int index) { return *te::getAudioTracks (edit())[index]; }

        /** The last notice the surfaces were shown; empty when none. */
        juce::String lastNotice() const
        {
            return host.surfaceNotices.isEmpty() ? juce::String() : host.surfaceNotices[host.surfaceNotices.size() - 1];
        }
    };
}

using namespace core_session_remote_hooks_tests;

TEST_F (CoreSessionRemoteHooks, SurfaceEventsChangeOnlyAFrontWindowsEdit)
{
    auto& manager = engine->getExternalControllerManager();
    auto& vox = track (0);
    auto& bus = track (1);

    // Compared as a count, since the set-up may already have left lines in the host.
    const auto linesBefore = host.lines.size();
    host.heldOff = true;
    // The press returns true held off or not, so only the mute state and the host's lines tell the
    // two apart.
    EXPECT_TRUE (manager.onMutePressed (vox, false));
    EXPECT_FALSE (vox.isMuted (false)) << "a session held off ignores the surfaces";
    EXPECT_EQ (host.lines.size(), linesBefore) << "nothing is said: " << host.statusText();

    host.heldOff = false;
    EXPECT_TRUE (manager.onMutePressed (vox, false));
    // The press reaches the interpreter: the track mutes, or its reply is said.
    EXPECT_TRUE (vox.isMuted (false) || host.saw ("track.mute_toggle")) << host.statusText();

    // The set-up gives the two tracks different names and nothing else, so the name "bus:drums" is
    // what keeps this one off the surfaces.
    EXPECT_FALSE (manager.faderPositionOverride (bus).has_value()) << "surfaces do not show a bus";
    EXPECT_FALSE (manager.channelTrackFilter (bus));
    EXPECT_TRUE (manager.channelTrackFilter (vox));

    // The plugin list holds its own reference, which keeps the raw pointer valid after the
    // returned one is gone; index -1 appends.
    auto* send = dynamic_cast<te::AuxSendPlugin*> (
        vox.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::AuxSendPlugin::xmlTypeName, nullptr), -1).get());
    ASSERT_NE (send, nullptr);

    struct Case { std::function<bool()> press; const char* said; };
    const Case cases[] = {
        { [&] { return manager.onSoloPressed (vox, true); },       "Solo-safe is not set from a control surface (FX returns are solo-safe already)" },
        { [&] { return manager.onRecEnablePressed (vox, true); },  "Input monitoring is set on the track's header, not from a control surface" },
        { [&] { return manager.onAuxPressed (vox, *send); },       "A send has no switch: turn it all the way down to take it out" },
    };

    for (const auto& c : cases)
    {
        // Counted anew for each case, after the send was inserted, so the insertion's own undo
        // actions are not taken for the press's.
        const auto undoBefore = edit().getUndoManager().getNumActionsInCurrentTransaction();
        EXPECT_TRUE (c.press());
        // The three texts differ, so a notice left over from the case before cannot pass for this
        // one.
        EXPECT_EQ (lastNotice(), juce::String (c.said)) << "a surface's refusal shows as the host's notice";
        EXPECT_FALSE (vox.isSolo (false));
        EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), undoBefore);
    }
}
