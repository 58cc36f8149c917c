// The transport bar's pickers on a headless session: the metronome's settings as its menu reads
// them and each choice run as its command, the automation record toggle and the record mode
// stored in the preferences (the host's way when it has one), and the edit picker's new and
// chosen edits with their refusals said.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/StandInRecord.h"

#include "daw/app/Prefs.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/core/TransportPicks.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/projects/Project.h"

#include <vector>

namespace core_transport_picks_tests
{
    namespace te = tracktion::engine;
    namespace picks = dawcore::transportpicks;

    /** A host that stores the preferences its own way when told to, counting the times. */
    struct PicksHost : qtest::KeepingHost
    {
        // While false, prefsChosen() tells the session that the host stored nothing, so the
        // session writes the file itself; true leaves the file as it was.
        bool storesPrefs = false;
        // Counts each question whatever the answer, so it also shows that the host was asked when
        // the session did the writing.
        int prefsChoices = 0;

        bool prefsChosen() override
        {
            ++prefsChoices;
            return storesPrefs;
        }
    };

    // The live preferences are shared beyond one test, so the fixture swaps in default ones,
    // redirects their file into the temporary home and puts both back afterwards.
    class CoreTransportPicks : public qtest::SessionTestWith<PicksHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<PicksHost>::SetUp();

            // A failed ASSERT in the base SetUp() only leaves that function, so without this check
            // the lines below would go on and use a session that may not exist.
            if (HasFatalFailure())
                return;

            // Copied before the reset on the next line, so TearDown() can give back what was live.
            // The tests then start from default values, whatever ran before.
            saved = dawprefs::live();
            dawprefs::live() = {};
            prefsFile = home().getChildFile ("settings/prefs.json");
            // The override lasts as long as this object, which is why it is a member and not a
            // local of SetUp().
            prefsEnv = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PREFS_FILE", prefsFile.getFullPathName());
            // Only the key is kept, in the order the commands run. The callback captures the
            // fixture, so TearDown() has to clear it.
            session->onCommandSeen = [this] (const juce::String& key, const juce::var&) { seen.add (key); };
        }

        void TearDown() override
        {
            // The session is null when the base SetUp() failed early, and TearDown() runs even
            // then.
            if (session != nullptr)
                session->onCommandSeen = nullptr;

            dawprefs::live() = saved;
            prefsEnv.reset();
            qtest::SessionTestWith<PicksHost>::TearDown();
        }

        // Reads the file anew on each call, so a test can tell the stored mode from the live one.
        // A missing or unreadable file gives an empty string.
        juce::String storedRecordMode() const
        {
            return juce::JSON::parse (prefsFile)["automationRecordMode"].toString();
        }

        dawprefs::Prefs saved;
        juce::File prefsFile;
        std::unique_ptr<qtest::ScopedEnv> prefsEnv;
        juce::StringArray seen;
    };
}

using namespace core_transport_picks_tests;

TEST_F (CoreTransportPicks, TheMetronomeChoicesRunTheirCommandsAndTheSettingsFollow)
{
    using Choice = picks::MetronomeChoice;
    const auto before = picks::metronomeOf (*session);
    ASSERT_TRUE (before.has_value());
    EXPECT_EQ (before->countInBars, 0);
    EXPECT_EQ (before->sound, "classic");
    EXPECT_EQ (before->rhythm, "auto");
    EXPECT_FALSE (before->recordOnly);
    EXPECT_EQ (picks::metronomeSounds().joinIntoString (","), "classic,click,wood");
    EXPECT_EQ (picks::metronomeRhythms().joinIntoString (","), "auto,bar,1/2,1/2T,1/4,1/4T,1/8,1/8T,1/16,1/16T");

    // One choice from the menu: the entry's index within its list and the command expected to run
    // for it.
    struct Row
    {
        Choice choice;
        int index;
        const char* command;     // empty: nothing runs
    };

    // Indexes count from zero in the lists checked above: sound 2 is "wood" and 3 is one past the
    // end; rhythm 7 is "1/8T" and 10 is one past the end. Each refused index follows an accepted
    // one of the same kind, so the final check also shows that a refusal leaves the earlier choice
    // alone.
    const Row rows[] = {
        { Choice::countIn, 2, "record.count_in" },
        { Choice::countIn, 3, "" },
        { Choice::countIn, -1, "" },
        { Choice::sound, 2, "metronome.set_sound" },
        { Choice::sound, 3, "" },
        { Choice::rhythm, 7, "metronome.set_rhythm" },
        { Choice::rhythm, 10, "" },
        { Choice::recordOnly, 0, "metronome.set_record_only" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ((int) row.choice) + " " + juce::String (row.index));
        seen.clear();
        const auto reply = picks::chooseMetronome (*session, row.choice, row.index);

        // Looks at the first character, which is the terminator when the expected command is
        // empty.
        if (*row.command == 0)
        {
            // A void reply means no command was run at all, unlike a command that ran and answered
            // with an error.
            EXPECT_TRUE (reply.isVoid());
            EXPECT_TRUE (seen.isEmpty());
        }
        else
        {
            EXPECT_EQ (seen.joinIntoString (","), row.command);
            EXPECT_TRUE ((bool) reply.getProperty ("ok", false)) << juce::JSON::toString (reply, true);
        }
    }

    const auto after = picks::metronomeOf (*session);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (after->countInBars, 2);
    EXPECT_EQ (after->sound, "wood");
    EXPECT_EQ (after->rhythm, "1/8T");
    EXPECT_TRUE (after->recordOnly);
    // The engine's own values are read as well, so the choices are shown to reach the edit and not
    // only the menu's picture of it.
    EXPECT_EQ (edit().getCountInMode(), te::Edit::CountIn::twoBar);
    EXPECT_TRUE (edit().clickTrackRecordingOnly.get());
    // No row touches these two, so they are compared with the edit instead of with fixed values.
    EXPECT_EQ (after->on, edit().clickTrackEnabled.get());
    EXPECT_EQ (after->punch, edit().isPunchEnabled());
}

TEST_F (CoreTransportPicks, TheArmToggleArmsAllOrNoneAndTheRecordModeIsStoredAndSwitchesTheArmedTracks)
{
    setTrackCount (2);
    auto& track = *te::getAudioTracks (edit())[0];
    ASSERT_FALSE (dawcore::automationArmed (*session));

    picks::toggleAutomationRecord (*session);
    EXPECT_TRUE (dawcore::automationArmed (*session));
    picks::toggleAutomationRecord (*session);
    EXPECT_FALSE (dawcore::automationArmed (*session));
    // Disarming puts the track back to read; the later checks for touch and latch start from this.
    EXPECT_EQ (track.getAutomationMode(), te::AutomationMode::read);

    // Write with no armed track: only the preference, written by the session.
    seen.clear();
    picks::chooseRecordMode (*session, "write");
    EXPECT_FALSE (dawcore::automationArmed (*session));
    EXPECT_EQ (dawprefs::live().automationRecordMode, "write");
    EXPECT_EQ (storedRecordMode(), "write");
    EXPECT_TRUE (seen.isEmpty()) << seen.joinIntoString (",");
    // One, although the record toggle ran twice before: toggling does not ask the host about
    // preferences, choosing a mode does.
    EXPECT_EQ (host.prefsChoices, 1);

    // With an armed track the tracks switch at once.
    picks::toggleAutomationRecord (*session);
    ASSERT_TRUE (dawcore::automationArmed (*session));
    seen.clear();
    picks::chooseRecordMode (*session, "touch");
    // The same choice that ran no command above now runs one, because a track is armed.
    EXPECT_EQ (seen.joinIntoString (","), "automation.record");
    EXPECT_EQ (dawprefs::live().automationRecordMode, "touch");
    EXPECT_EQ (storedRecordMode(), "touch");
    EXPECT_EQ (track.getAutomationMode(), te::AutomationMode::touch);

    // A host that stores the preferences itself is left to: the session writes nothing.
    host.storesPrefs = true;
    picks::chooseRecordMode (*session, "latch");
    // Three choices so far: write, touch and latch. The host is asked each time, also when it does
    // the storing.
    EXPECT_EQ (host.prefsChoices, 3);
    EXPECT_EQ (dawprefs::live().automationRecordMode, "latch");
    // The file still holds the previous choice while the live value has moved on to latch.
    EXPECT_EQ (storedRecordMode(), "touch");
    EXPECT_EQ (track.getAutomationMode(), te::AutomationMode::latch);
}

TEST_F (CoreTransportPicks, ANewEditIsMadeAndOpenedAndARefusedOpenIsSaid)
{
    // The library's edits, as the picker lists them.
    const auto editIds = [this]
    {
        juce::StringArray ids;

        // Without a library the list stays empty, and the size check below stops the test before
        // anything is indexed.
        if (auto* library = session->libraryForCommands())
            for (auto& item : library->getAllProjectItems())
                if (item->isEdit())
                    ids.add (item->getID().toString());

        return ids;
    };

    const auto listed = editIds();
    ASSERT_EQ (listed.size(), 1) << listed.joinIntoString (",");
    // Kept only to compare addresses later; it must not be dereferenced once another edit has been
    // opened.
    const auto* first = session->edit();
    seen.clear();

    const auto opened = picks::openNewEdit (*session);
    EXPECT_TRUE ((bool) opened.getProperty ("ok", false)) << juce::JSON::toString (opened, true);
    // The order matters: the edit has to exist in the library before it can be opened.
    EXPECT_EQ (seen.joinIntoString (","), "edit.new,edit.open");
    EXPECT_EQ (editIds().size(), 2);
    ASSERT_NE (session->edit(), nullptr);
    EXPECT_NE (session->edit(), first);
    // Relies on the library listing the new edit after the one that was there.
    EXPECT_EQ (session->edit()->getProjectItemID().toString(), editIds()[1]);

    // Choosing the first edit again opens it.
    const auto firstId = listed[0];
    EXPECT_TRUE ((bool) picks::openEdit (*session, firstId).getProperty ("ok", false));
    EXPECT_EQ (session->edit()->getProjectItemID().toString(), firstId);

    // An edit the library does not hold: the refusal goes to the status line.
    host.lines.clear();
    const auto refused = picks::openEdit (*session, "999_999");
    // The default is true here, so a reply without "ok" fails the test instead of passing for a
    // refusal. The success checks use false for the same reason.
    ASSERT_FALSE ((bool) refused.getProperty ("ok", true));
    // A refused open leaves the current edit in place.
    EXPECT_EQ (session->edit()->getProjectItemID().toString(), firstId);
    EXPECT_TRUE (host.lines.contains (refused["error"].toString())) << host.lines.joinIntoString (" | ");
}

TEST_F (CoreTransportPicks, TheSignatureMenuChangesTheSignatureInForceAtThePlayhead)
{
    auto& transport = edit().getTransport();
    auto& sequence = edit().tempoSequence;
    ASSERT_NE (sequence.insertTimeSig (te::BeatPosition::fromBeats (16.0)), nullptr);    // 8 s at 120 BPM
    const auto sigAt = [&] (double seconds) { return sequence.getTimeSigAt (te::TimePosition::fromSeconds (seconds)).getStringTimeSig(); };
    ASSERT_EQ (sigAt (9.0), "4/4");

    // The expected texts are the song's first signature and the one inserted at beat 16, both read
    // after the row's change.
    struct Row { double at; int numerator, denominator; const char* first; const char* second; };
    // The rows build on each other. At 3 s the first signature is in force and becomes 7/8 while
    // the second stays 4/4; at 9 s only the second changes, to 3/4; at 0 s the first becomes 5/4
    // and the second keeps its 3/4.
    const Row rows[] = {
        { 3.0, 7, 8, "7/8", "4/4" },
        { 9.0, 3, 4, "7/8", "3/4" },
        { 0.0, 5, 4, "5/4", "3/4" },        // at the start: the song's own
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.at);
        transport.setPosition (te::TimePosition::fromSeconds (row.at));
        seen.clear();
        EXPECT_TRUE ((bool) picks::chooseSignature (*session, row.numerator, row.denominator).getProperty ("ok", false));
        EXPECT_EQ (seen.joinIntoString (","), "tempo.set_time_sig");
        EXPECT_EQ (sigAt (1.0), row.first);
        // Read by index, so the check does not depend on where the second signature falls in
        // seconds.
        EXPECT_EQ (sequence.getTimeSig (1)->getStringTimeSig(), row.second);
    }
}
