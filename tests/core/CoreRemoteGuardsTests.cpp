// What a chat application connected over MCP may run on a session, and the words of each
// refusal, in their order.
#include "tests/support/CoreSessionFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/RemoteGuards.h"

namespace core_remote_guards_tests
{
    /** A host that may show the launcher deck. */
    struct DeckHost : qtest::KeepingHost
    {
        bool deckPanel = false, deckOnScreen = false;

        std::optional<bool> hasDeckPanel() const override { return deckPanel; }
        bool deckShown() const override                   { return deckOnScreen; }
    };

    juce::String guardsUtf8 (const char* text) { return juce::String::fromUTF8 (text); }

    juce::var guardArgs (const juce::String& json) { return juce::JSON::parse (json); }

    juce::String guardsNotRemote (const juce::String& key)
    {
        return "'" + key + "' is not available remotely (recording, the screen, this computer's audio and MIDI settings, "
               "other projects and Quorvel's own model stay in the app)";
    }

    /** A session with the one track "Audio 1". */
    class CoreRemoteGuards : public qtest::SessionTestWith<DeckHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<DeckHost>::SetUp();

            if (! HasFatalFailure())
                setTrackCount (1);
        }

        juce::String refusal (const juce::String& key, const juce::String& json)
        {
            return dawcore::remoteguards::refusal (*session, key, guardArgs (json));
        }
    };
}

using namespace core_remote_guards_tests;

TEST_F (CoreRemoteGuards, DenyListsCoverWholeFamiliesAndNamedCommands)
{
    struct Case { const char* key; bool allowed; };
    const Case cases[] {
        { "record.arm", false }, { "midi_sync.set", false }, { "browser.search_focus", false },
        { "transport.record", false }, { "view.snapshot", false }, { "edit.open", false }, { "agent.cancel", false },
        { "view.shortcuts", false }, { "", false },
        { "track.set_gain", true }, { "marker.add", true }, { "view.toggle_mixer", true }, { "recorder.x", true },
        { "Record.arm", true } // the lists are compared case-sensitively
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::remoteguards::commandAllowed (c.key), c.allowed) << c.key;

    // Every catalogue row of a denied family is denied.
    for (const auto& row : dawcmd::specs())
        if (juce::String (row.key).startsWith ("audio_input.") || juce::String (row.key).startsWith ("osc."))
            EXPECT_FALSE (dawcore::remoteguards::commandAllowed (row.key)) << row.key;
}

TEST_F (CoreRemoteGuards, RefusalsComeInTheirOrder)
{
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("elsewhere.wav").getFullPathName();

    struct Case { const char* key; juce::String args; bool fromBrain; juce::String error; };
    const Case cases[] {
        { "nope.x", "{}", false, "unknown command: nope.x (list_commands names them)" },
        { "", "{}", false, "unknown command:  (list_commands names them)" },
        { "record.arm", "{}", false, guardsNotRemote ("record.arm") },
        { "agent.run", "{}", true, guardsNotRemote ("agent.run") },
        { "agent.undo", "{}", false, {} },
        { "library.import", "{\"path\":\"" + outside + "\"}", false,
          "'library.import' was given 'path' outside this project's folder (" + session->folder().getFullPathName()
              + "): remote control does not reach the rest of the disk" },
        { "return.remove", R"({"id":"1"})", false, guardsUtf8 ("'return.remove' needs the user's yes in Quorvel \xe2\x80\x94 ask them to do it in the app") },
        // The brain's entry asks the user itself.
        { "return.remove", R"({"id":"1"})", true, {} },
        { "marker.add", R"({"position_s":1})", false, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::remoteguards::commandRefusal (*session, c.key, guardArgs (c.args), c.fromBrain), c.error) << c.key << " " << c.args;
}

TEST_F (CoreRemoteGuards, RunCommandChecksTheEngineerTheUserOnlyFlagAndTheTake)
{
    EXPECT_EQ (refusal ("marker.add", "{}"), "");

    // A take in progress refuses playhead moves, unless the arrows steer the deck.
    host.taking = true;
    EXPECT_EQ (refusal ("transport.seek", R"({"position_s":2})"), "stop recording first - moving the playhead ends the take in progress");
    EXPECT_EQ (refusal ("arrange.playhead_left", "{}"), "stop recording first - moving the playhead ends the take in progress");
    host.deckPanel = true;
    host.deckOnScreen = true;
    session->deckSelection().channel = "Audio 1";
    session->deckSelection().slot = 0;
    EXPECT_EQ (refusal ("arrange.playhead_left", "{}"), "");
    host.taking = false;

    // The engineer at work refuses before the key is even looked up.
    {
        const juce::ScopedLock sl (session->chatWaits().lock);
        session->chatWaits().pending["chat-1"] = juce::Time::getMillisecondCounter();
    }
    EXPECT_EQ (refusal ("nope.x", "{}"), guardsUtf8 ("Quorvel's own engineer is working in this project \xe2\x80\x94 try again when it has finished"));
    {
        const juce::ScopedLock sl (session->chatWaits().lock);
        session->chatWaits().pending.clear();
    }

    // Another chat app's call through the engineer's tools is named as that, not as the engineer.
    session->errandQueues().remoteToolRunning = true;
    EXPECT_EQ (refusal ("nope.x", "{}"), guardsUtf8 ("another chat app's call is running in this project \xe2\x80\x94 try again in a moment"));
    session->errandQueues().remoteToolRunning = false;
    EXPECT_EQ (refusal ("nope.x", "{}"), "unknown command: nope.x (list_commands names them)");

    // The master limiter belongs to the user here too.
    EXPECT_EQ (refusal ("device.enable", R"({"track":"master","device":"limiter","on":false})"),
               guardsUtf8 ("a limiter on the master is not the engineer's to change \xe2\x80\x94 only you can switch it off, remove it or move it"));
}
