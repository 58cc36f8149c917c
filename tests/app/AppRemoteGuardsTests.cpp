// What a chat application connected over MCP may run on the open project, and the words
// of each refusal, in their order.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

// The tests call the window's guard methods directly, with no server or connection, and compare
// the returned text. An empty string means the command may run. Three layers are covered: the deny
// lists by key, the refusal for one command with its arguments, and the full check that also looks
// at what the window is doing.
class AppRemoteGuards : public qtest::TempHomeTest
{
protected:
    static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    static juce::var args (const juce::String& json) { return juce::JSON::parse (json); }

    // The expected refusal for a key on the deny lists, with the key quoted, so each case compares
    // the complete sentence.
    static juce::String notRemote (const juce::String& key)
    {
        return "'" + key + "' is not available remotely (recording, the screen, this computer's audio and MIDI settings, "
               "other projects and Quorvel's own model stay in the app)";
    }

    std::unique_ptr<DawComponent> openProject()
    {
        auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->getEdit()->ensureNumberOfAudioTracks (1);
        // The name is used again below, where the launcher's selected cell is given by its channel
        // name.
        te::getAudioTracks (*w->getEdit())[0]->setName ("Audio 1");
        return w;
    }
};

TEST_F (AppRemoteGuards, DenyListsCoverWholeFamiliesAndNamedCommands)
{
    struct Case { const char* key; bool allowed; };
    // Whole families are denied by a prefix that includes the dot, so "recorder.x" passes although
    // it begins with "record". Other keys are denied by name: "view.snapshot" is refused while
    // "view.toggle_mixer" is allowed. This check does not ask whether the command exists.
    const Case cases[] {
        { "record.arm", false }, { "midi_sync.set", false }, { "browser.search_focus", false },
        { "transport.record", false }, { "view.snapshot", false }, { "edit.open", false }, { "agent.cancel", false },
        { "view.shortcuts", false }, { "", false },
        { "track.set_gain", true }, { "marker.add", true }, { "view.toggle_mixer", true }, { "recorder.x", true },
        { "Record.arm", true } // the lists are compared case-sensitively
    };

    for (const auto& c : cases)
        EXPECT_EQ (DawComponent::mcpCommandAllowed (c.key), c.allowed) << c.key;

    // Every catalogue row of a denied family is denied.
    for (const auto& row : dawcmd::specs())
        if (juce::String (row.key).startsWith ("audio_input.") || juce::String (row.key).startsWith ("osc."))
            EXPECT_FALSE (DawComponent::mcpCommandAllowed (row.key)) << row.key;
}

TEST_F (AppRemoteGuards, RefusalsComeInTheirOrder)
{
    auto w = openProject();
    // A path in the temporary directory, outside the project folder. The refusal depends on where
    // the path points, so no file is created.
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("elsewhere.wav").getFullPathName();

    struct Case { const char* key; juce::String args; bool fromBrain; juce::String error; };
    // The empty key is on the denied side in the test above, yet here it is reported as unknown,
    // which shows that the catalogue lookup comes before the deny lists. "agent.run" stays refused
    // even when the call comes from the brain, while "return.remove" passes there.
    const Case cases[] {
        { "nope.x", "{}", false, "unknown command: nope.x (list_commands names them)" },
        { "", "{}", false, "unknown command:  (list_commands names them)" },
        { "record.arm", "{}", false, notRemote ("record.arm") },
        { "agent.run", "{}", true, notRemote ("agent.run") },
        { "agent.undo", "{}", false, {} },
        { "library.import", "{\"path\":\"" + outside + "\"}", false,
          "'library.import' was given 'path' outside this project's folder (" + w->getProjectFolder().getFullPathName()
              + "): remote control does not reach the rest of the disk" },
        { "return.remove", R"({"id":"1"})", false, u8 ("'return.remove' needs the user's yes in Quorvel \xe2\x80\x94 ask them to do it in the app") },
        // The brain's entry asks the user itself.
        { "return.remove", R"({"id":"1"})", true, {} },
        { "marker.add", R"({"position_s":1})", false, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (w->mcpCommandRefusal (c.key, args (c.args), c.fromBrain), c.error) << c.key << " " << c.args;
}

// The window's state is changed one step at a time, and each flag is put back before the next
// check so that one refusal cannot hide another.
TEST_F (AppRemoteGuards, RunCommandChecksTheEngineerTheUserOnlyFlagAndTheTake)
{
    auto w = openProject();

    // With nothing going on, the result is empty even though the arguments are: this check does
    // not look for a missing position.
    EXPECT_EQ (w->mcpRefusal ("marker.add", args ("{}")), "");

    // A take in progress refuses playhead moves, unless the arrows steer the deck.
    w->takeFlag = true;
    EXPECT_EQ (w->mcpRefusal ("transport.seek", args (R"({"position_s":2})")),
               "stop recording first - moving the playhead ends the take in progress");
    EXPECT_EQ (w->mcpRefusal ("arrange.playhead_left", args ("{}")),
               "stop recording first - moving the playhead ends the take in progress");
    w->launcherShown = true;
    ASSERT_NE (w->launcherPanel, nullptr);
    // The arrows count as steering the deck when the launcher is shown and a cell is selected,
    // here slot 0 of "Audio 1". The take is still running, so the same key that was refused above
    // now passes.
    w->launcherPanel->keySelChannel = "Audio 1";
    w->launcherPanel->keySelSlot = 0;
    EXPECT_EQ (w->mcpRefusal ("arrange.playhead_left", args ("{}")), "");
    w->takeFlag = false;

    // The engineer at work refuses before the key is even looked up.
    {
        // pendingChats is guarded by this lock, which is held for the change alone and released
        // before the refusal is asked for.
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats["chat-1"] = juce::Time::getMillisecondCounter();
    }
    EXPECT_EQ (w->mcpRefusal ("nope.x", args ("{}")),
               u8 ("Quorvel's own engineer is working in this project \xe2\x80\x94 try again when it has finished"));
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats.clear();
    }

    // Another chat app's call through the engineer's tools is named as that, not as the engineer.
    w->remoteToolRunning = true;
    // The pending chats are empty by now, so this text comes from the flag alone. The key is
    // unknown again, which shows that this check also precedes the lookup.
    EXPECT_EQ (w->mcpRefusal ("nope.x", args ("{}")),
               u8 ("another chat app's call is running in this project \xe2\x80\x94 try again in a moment"));
    w->remoteToolRunning = false;
    // With both kinds of work over, the same key reaches the catalogue lookup and gets the
    // ordinary answer.
    EXPECT_EQ (w->mcpRefusal ("nope.x", args ("{}")), "unknown command: nope.x (list_commands names them)");

    // The master limiter belongs to the user here too.
    EXPECT_EQ (w->mcpRefusal ("device.enable", args (R"({"track":"master","device":"limiter","on":false})")),
               u8 ("a limiter on the master is not the engineer's to change \xe2\x80\x94 only you can switch it off, remove it or move it"));
}
