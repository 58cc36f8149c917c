#pragma once

// A headless session for the core's tests: a fresh project folder in a temporary home, an
// engine, and a Session opened on the folder with a host that keeps what it was shown. No
// window is made and no display is needed.
#include "daw/core/Session.h"
#include "daw/core/ClipOps.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/Engine.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace qtest
{
    /** A host that keeps what the session showed it and answers its questions as told. */
    struct KeepingHost : dawcore::SessionHost
    {
        void status (const juce::String& text) override       { const juce::ScopedLock sl (lock); lines.add (text); }
        void statusNow (const juce::String& text) override    { const juce::ScopedLock sl (lock); lines.add (text); }
        void feed (const juce::var& event) override           { feedEvents.add (event); }
        void tracksChanged() override                         { ++trackRebuilds; }
        void clipsChanged (const dawcore::ClipChange&) override { ++clipRefreshes; }
        void snapshotOwed (bool) override                     { ++snapshotsOwed; }
        void vcasChanged() override                           { ++vcaChanges; }
        void mixChanged() override                            { ++mixChanges; }
        void coloursChanged() override                        { ++colourChanges; }
        void idRenamed (const juce::String& from, const juce::String& to) override { renames.add (from + ">" + to); }
        juce::StringArray selectedTracks() const override     { return selection; }
        juce::String focusedTrack() const override            { return focus; }
        void coeditQueued (const juce::String& request, bool) override { coedits.add (request); }
        bool takeInProgress() const override                  { return taking; }
        std::optional<bool> openInputs() override             { return inputsOpen; }
        void automationChanged() override                     { ++automationRedraws; }
        void automationArmChanged (const juce::String& track, bool armed) override
        {
            automationArms.add ((track.isEmpty() ? juce::String ("*") : track) + (armed ? " armed" : " disarmed"));
        }
        void devicesChanged (const juce::String& channel) override { ++deviceRefreshes; deviceChanges.add (channel); }
        void pluginsChanged() override                        { ++pluginRefreshes; }
        void showChannel (const juce::String& channel) override    { shownChannels.add (channel); }
        void libraryChanged (bool edits) override             { libraryChanges.add (edits ? "edits" : "items"); }
        void watchNotice (const juce::String& text) override  { notices.add (text); SessionHost::watchNotice (text); }
        int selectedPluginIndex() const override              { return selectedPlugin; }
        void presetsChanged() override                        { ++presetChanges; }
        void takeStopped() override                           { ++takeChecks; }
        void armsChanged() override                           { ++armRedraws; }
        void arrangeSelectionChanged() override               { ++selectionShows; }
        void showMadeClip (tracktion::engine::MidiClip& clip) override { madeClips.add (clip.getName()); }
        void deviceRemoved (const juce::String& channel, const juce::String& type, int occurrence) override
        {
            removedDevices.add (channel + " " + type + "#" + juce::String (occurrence));
        }

        void tempoChanged (double startSeconds, double oldBpm, double newBpm) override
        {
            tempos.add (juce::String (startSeconds) + " " + juce::String (oldBpm) + ">" + juce::String (newBpm));
        }

        /** Keeps the question; answers it with the next of `answers` (no when none is left). */
        void ask (const juce::String& question, std::function<void (bool)> answer) override
        {
            questions.add (question);
            const bool yes = ! answers.empty() && answers.front();

            if (! answers.empty())
                answers.pop_front();

            if (answer != nullptr)
                answer (yes);
        }

        juce::var viewChoices() const override { return choices; }

        void trackMade (tracktion::engine::AudioTrack& track) override { madeTracks.add (track.getName()); }
        void trackShown (const juce::String& id, bool choose) override  { shownTracks.add (id + (choose ? " chosen" : "")); }
        void noteSounded (const tracktion::engine::Track& track, int note) override
        {
            soundedNotes.add (track.getName() + " " + juce::String (note));
        }
        /** The tracks commands made, those shown (" chosen" when chosen) and the notes sounded ("<track> <note>"). */
        juce::StringArray madeTracks, shownTracks, soundedNotes;
        OpenNotes openNotes() const override { return notesOpen; }
        void openNotesEdited() override      { ++openNoteEdits; }
        /** What openNotes answers, and how often the open notes were edited. */
        OpenNotes notesOpen;
        int openNoteEdits = 0;
        void takeChanged (const juce::String& track) override { changedTakes.add (track); }
        /** The tracks whose played take changed. */
        juce::StringArray changedTakes;
        bool offerTrackColour (const juce::String& track) override { palettesOffered.add (track); return hasDoors; }
        /** Edits of the arrangement's selection asked for, answered with `selectionEdited` while
            `arrangementShown`. */
        std::optional<SelectionEdited> editSelection (SelectionEdit edit) override
        {
            selectionEdits.add ((int) edit);

            if (! arrangementShown)
                return std::nullopt;

            return selectionEdited;
        }
        bool offerAddTrack() override { ++addTrackOffers; return hasDoors; }
        /** A preview player while `hasPlayer`: a prehear of the file sounding stops it. */
        std::optional<Prehear> prehear (const juce::File& file, double pitch, float gain) override
        {
            prehears.add (file.getFileName() + " " + juce::String (pitch, 1) + " " + juce::String (gain, 2));

            if (! hasPlayer)
                return std::nullopt;

            Prehear heard { prehearing == file, prehearing != file && playerStarts };
            prehearing = heard.sounding ? file : juce::File();
            return heard;
        }
        juce::StringArray prehears;
        juce::File prehearing;
        bool hasPlayer = false, playerStarts = true;
        /** The tracks whose palette was offered, how often a file chooser was, and whether the
            host has those doors of the user's to offer. */
        juce::StringArray palettesOffered;
        int addTrackOffers = 0;
        bool hasDoors = false, arrangementShown = false;
        SelectionEdited selectionEdited;
        juce::Array<int> selectionEdits;

        /** The status lines so far, joined with " | " (for failure messages). */
        juce::String statusText() const { const juce::ScopedLock sl (lock); return lines.joinIntoString (" | "); }
        /** A status line shown so far contains the text. */
        bool saw (const juce::String& text) const
        {
            const juce::ScopedLock sl (lock);

            for (auto& line : lines)
                if (line.contains (text))
                    return true;

            return false;
        }

        juce::CriticalSection lock;
        juce::StringArray lines, tempos, questions, renames, selection, coedits, deviceChanges, shownChannels, libraryChanges, notices,
                          removedDevices, madeClips;
        juce::String focus;
        /** What selectedPluginIndex answers. */
        int selectedPlugin = -1;
        bool taking = false;
        /** What openInputs answers (none: the session opens the engine's inputs). */
        std::optional<bool> inputsOpen;
        juce::Array<juce::var> feedEvents;
        std::deque<bool> answers;
        juce::var choices;
        juce::StringArray automationArms;
        int trackRebuilds = 0, clipRefreshes = 0, snapshotsOwed = 0, vcaChanges = 0, colourChanges = 0, automationRedraws = 0,
            deviceRefreshes = 0, pluginRefreshes = 0, presetChanges = 0, takeChecks = 0, armRedraws = 0, selectionShows = 0,
            mixChanges = 0;
    };

    /** A KeepingHost that shows a playhead of its own when told one (a held or previewed one). */
    struct PlayheadHost : KeepingHost
    {
        std::optional<double> shownPlayhead() const override { return playhead; }

        std::optional<double> playhead;
    };

    /** A session opened on "Song" in a fresh temporary home, with a KeepingHost. No errand
        starts by itself (PELVARON_DAW_NO_AUTOBRAIN: the session's clock would start the first
        readout): a test starts what it runs, or clears the variable. */
    class SessionTest : public TempHomeTest
    {
    protected:
        void SetUp() override
        {
            autoBrainOff = std::make_unique<ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            TempHomeTest::SetUp();
            engine = makeEngine();
            folder = home().getChildFile ("Song");
            session = dawcore::Session::open (*engine, folder, hostForSession());
            ASSERT_NE (session, nullptr);
            ASSERT_NE (session->edit(), nullptr);
        }

        /** The engine the session runs on: the engine's own hooks, unless a fixture brings the
            program's (daw/session/DawEngineBehaviour.h). */
        virtual std::unique_ptr<tracktion::engine::Engine> makeEngine()
        {
            return std::make_unique<tracktion::engine::Engine> ("QuorvelTests");
        }

        /** The host the session is opened with: `host`, unless a fixture brings its own. */
        virtual dawcore::SessionHost& hostForSession() { return host; }

        void TearDown() override
        {
            session.reset();
            engine.reset();
            TempHomeTest::TearDown();
            autoBrainOff.reset();
        }

        tracktion::engine::Edit& edit() const { return *session->edit(); }

        /** Runs the command by key with the arguments as JSON text. */
        juce::var run (const juce::String& key, const juce::String& args = "{}")
        {
            return session->run (key, juce::JSON::parse (args));
        }

        /** Runs the command and expects it to succeed; answers its reply. */
        juce::var ok (const juce::String& key, const juce::String& args = "{}")
        {
            const auto reply = run (key, args);
            EXPECT_TRUE ((bool) reply.getProperty ("ok", false)) << key << " " << args << " -> " << juce::JSON::toString (reply, true);
            return reply;
        }

        /** Runs the command and expects it to be refused; answers the refusal's text. */
        juce::String refused (const juce::String& key, const juce::String& args = "{}")
        {
            const auto reply = run (key, args);
            EXPECT_FALSE ((bool) reply.getProperty ("ok", true)) << key << " " << args << " -> " << juce::JSON::toString (reply, true);
            return reply.getProperty ("error", {}).toString();
        }

        /** The audio track of that name; null when none. */
        tracktion::engine::AudioTrack* trackNamed (const juce::String& name) const
        {
            for (auto* t : tracktion::engine::getAudioTracks (edit()))
                if (t->getName() == name)
                    return t;

            return nullptr;
        }

        /** Exactly n audio tracks, named "Audio 1" … "Audio n". */
        void setTrackCount (int n)
        {
            edit().ensureNumberOfAudioTracks (n);

            while (tracktion::engine::getAudioTracks (edit()).size() > n)
                edit().deleteTrack (tracktion::engine::getAudioTracks (edit()).getLast());

            for (int i = 0; i < n; ++i)
                tracktion::engine::getAudioTracks (edit())[i]->setName ("Audio " + juce::String (i + 1));
        }

        /** The audio tracks' names in edit order, joined with commas. */
        juce::String trackNames() const
        {
            juce::StringArray out;

            for (auto* t : tracktion::engine::getAudioTracks (edit()))
                out.add (t->getName());

            return out.joinIntoString (",");
        }

        /** The stems queued for registration with the brain (the register errand's lines, which
            wait while no brain is up), each as "path|stem|bus|copy source|optional 1/0|start s". */
        juce::StringArray queuedRegistrations() const
        {
            auto& queues = session->errandQueues();
            const juce::ScopedLock sl (queues.registerLock);
            juce::StringArray out;

            for (const auto& line : queues.registerQueue)
            {
                auto f = juce::StringArray::fromLines (line);
                f.ensureStorageAllocated (8);

                while (f.size() < 8)
                    f.add ({});

                out.add (f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3] + "|" + (f[4] == "1" ? "1" : "0") + "|"
                         + juce::String (f[7].getDoubleValue()));
            }

            return out;
        }

        /** Closes the session (its edit saved first when `save`) and opens the folder again. */
        void reopen (bool save = true)
        {
            if (save)
                ASSERT_TRUE (session->save());

            session.reset();
            session = dawcore::Session::open (*engine, folder, hostForSession());
            ASSERT_NE (session, nullptr);
        }

        std::unique_ptr<ScopedEnv> autoBrainOff;
        KeepingHost host;
        std::unique_ptr<tracktion::engine::Engine> engine;
        juce::File folder;
        std::unique_ptr<dawcore::Session> session;
    };

    /** A SessionTest whose session is opened with a host of the test's own type, `host`
        (the base's stands unused). */
    template <typename Host>
    class SessionTestWith : public SessionTest
    {
    protected:
        dawcore::SessionHost& hostForSession() override { return host; }

        Host host;
    };
}
