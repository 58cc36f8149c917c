// The file browser's operations on a session with no window: a file's tempo against the
// song's, a groove put on a MIDI clip as one undo step, a groove taken out of the pool only
// once no clip uses it, a file made a sampler track, a file made the reference, and the
// song's key the browser matches files against, read from its text.
#include "daw/core/BrowserOps.h"
#include "daw/core/brain/TurnInputs.h"
#include "daw/session/DawBrowserQueries.h"
#include "tests/support/CoreClipFixture.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"

namespace core_browser_ops_tests
{
    namespace te = tracktion::engine;
    namespace ops = dawcore::browserops;

    /** A host that starts the errands its way (as told, recording their names) and counts
        the reference being shown loading. */
    struct ReferenceHost : qtest::KeepingHost
    {
        // The name is recorded before the answer is given, so a refused start shows up in
        // errandsStarted just like an accepted one.
        std::optional<bool> startErrand (const juce::String& name) override
        {
            errandsStarted.add (name);
            return errandStarts;
        }

        bool referenceDoor (bool choose) override
        {
            doors.add (choose ? "choose" : "loading");
            return true;
        }

        // Set to false, this makes the host answer as if another errand were running.
        bool errandStarts = true;
        juce::StringArray errandsStarted, doors;
    };

    class CoreBrowserReference : public qtest::SessionTestWith<ReferenceHost> {};

    class CoreBrowserOps : public qtest::ClipSessionTest
    {
    protected:
        // Every call inserts another clip on track 0. The reference outlives the local pointer
        // because the track keeps the clip. The note at beat 0.5 falls on the second of two steps
        // in a beat, the one a groove with latenesses 0.0 and 0.3 plays late.
        te::MidiClip& midiClip()
        {
            auto clip = track (0).insertMIDIClip ("Part", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
            clip->getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
            return *clip;
        }

        // The pool belongs to the engine and not to the edit, so undoing a step in the edit does
        // not take a groove out of it.
        bool poolHas (const juce::String& name) const
        {
            return engine->getGrooveTemplateManager().getTemplateNames().contains (name);
        }
    };
}

using namespace core_browser_ops_tests;

TEST_F (CoreBrowserOps, AFilesTempoComesFromItsNameElseTheWholeBarsNearestTheSong)
{
    // The edges of the reading: the file's length (1.2 s to a minute), the tempo's range
    // (50 to 220 BPM) and its distance from the song's (about 2/3 to 1.5 times).
    struct Bpm { const char* name; double seconds, song, answer; };
    // The tempo is bars x 4 beats x 60 / seconds: 2.5 s as one bar gives 96, 5 s as four bars
    // gives 192. A minute gives 128, which is 32 bars, although 30 bars would match the song's 120
    // exactly; the expected answers all fit bar counts that double from 1. One bar in 1.5 s would
    // be 160, twice the song's 80 and so too far away, hence 0.
    const Bpm bpms[] = {
        { "loop.wav", 1.19, 120.0, 0.0 },   { "loop.wav", 4.0, 120.0, 120.0 },  { "loop.wav", 2.5, 100.0, 96.0 },
        { "loop.wav", 60.0, 120.0, 128.0 }, { "loop.wav", 60.5, 120.0, 0.0 },   { "loop.wav", 5.0, 200.0, 192.0 },
        { "loop.wav", 1.5, 80.0, 0.0 },     { "Beat 140bpm.wav", 4.0, 120.0, 140.0 },
    };

    for (const auto& c : bpms)
    {
        setBpm (c.song);
        // No file of these names is written here: the length is passed in, and a tempo in the name
        // wins over the one worked out from it, 140 against the 120 that 4 s would give.
        EXPECT_NEAR (ops::bpmForFile (&edit(), home().getChildFile (c.name), c.seconds), c.answer, 1.0e-6)
            << c.name << " " << c.seconds << " at " << c.song;
    }

    // Two seconds would make one bar at 120, but without a song's tempo to measure against the
    // answer is 0, which stands for no tempo.
    EXPECT_EQ (ops::bpmForFile (nullptr, home().getChildFile ("loop.wav"), 2.0), 0.0) << "no song to compare with";
    EXPECT_EQ (ops::bpmForFile (nullptr, home().getChildFile ("Beat 93bpm.wav"), 2.0), 93.0) << "the name needs none";
}

TEST_F (CoreBrowserOps, AGrooveGoesOnTheMidiClipAsOneStepAndLeavesThePoolOnlyOnceNoClipUsesIt)
{
    ASSERT_TRUE ((bool) run ("groove.create", R"({"name": "Feel", "latenesses": [0.0, 0.3], "notes_per_beat": 2})")["ok"]);
    ASSERT_TRUE (poolHas ("Feel"));

    EXPECT_EQ (ops::applyGroove (&edit(), nullptr, nullptr, "Feel").line, "select a clip first, or drag the groove onto one");
    EXPECT_EQ (ops::applyGroove (nullptr, nullptr, nullptr, "Feel").line, "select a clip first, or drag the groove onto one");

    auto& clip = midiClip();
    // Inserting the clip and its note may leave undo steps of their own. Clearing them makes sure
    // that the description read below, and the later undo, concern the groove alone.
    edit().getUndoManager().clearUndoHistory();
    const auto applied = ops::applyGroove (&edit(), &clip, nullptr, "Feel");
    EXPECT_EQ (applied.line, "groove: Feel");
    EXPECT_FALSE (applied.audioRendering);
    EXPECT_EQ (clip.getGrooveTemplate(), "Feel");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set clip groove");

    // Starts as true so that the false expected below can only have been written by deleteGroove.
    bool removed = true;
    // fromUTF8 is needed because the text holds bytes outside ASCII, which a juce::String must not
    // be given as a plain char pointer.
    EXPECT_EQ (ops::deleteGroove (*engine, &edit(), "Feel", removed),
               juce::String::fromUTF8 ("\"Feel\" is still used by 1 clip \xe2\x80\x94 take it off them first (Groove \xe2\x96\xb8 None)"));
    EXPECT_FALSE (removed);
    EXPECT_TRUE (poolHas ("Feel"));

    // The undo has to come before the second delete, since it frees the groove from its last user.
    // The pool still holds "Feel" at this point.
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_EQ (clip.getGrooveTemplate(), "") << "the step takes the groove off again";
    EXPECT_EQ (ops::deleteGroove (*engine, &edit(), "Feel", removed), "removed \"Feel\" from the pool");
    EXPECT_TRUE (removed);
    EXPECT_FALSE (poolHas ("Feel"));
}

TEST_F (CoreBrowserOps, AFileMadeASamplerIsANewSelectedTrackWithTheSampleOrTheReasonWhyNot)
{
    const int tracksBefore = te::getAudioTracks (edit()).size();
    const auto rebuildsBefore = host.trackRebuilds;
    const auto file = qtest::sineFileIn (home(), "Vox Chop.wav", 1.0);

    // The returned name is the key for everything after it: the focused track, the selection and
    // the chain node map all have to use exactly this string.
    const auto name = ops::addSampler (*session, file);
    ASSERT_TRUE (name.isNotEmpty());
    EXPECT_EQ (te::getAudioTracks (edit()).size(), tracksBefore + 1);
    // Only the beginning is compared, so a name with something added after the file's own still
    // passes.
    EXPECT_TRUE (name.startsWith ("Vox Chop")) << name;
    EXPECT_GT (host.trackRebuilds, rebuildsBefore);
    EXPECT_EQ (session->selection().focused, name);
    EXPECT_TRUE (session->selection().selected.contains (name));
    EXPECT_NE (session->mixResults().chainNodes.count (name), 0u) << "its chain node is registered";
    EXPECT_EQ (host.lines[host.lines.size() - 1], "Sampler instrument added: Vox Chop");

    // A file the sampler cannot load: the track stays, the status line says why.
    const auto missing = home().getChildFile ("gone.wav");
    const auto second = ops::addSampler (*session, missing);
    ASSERT_TRUE (second.isNotEmpty());
    EXPECT_EQ (te::getAudioTracks (edit()).size(), tracksBefore + 2);
    const auto said = host.lines[host.lines.size() - 1];
    EXPECT_FALSE (said.startsWith ("Sampler instrument added")) << said;
    // Needed beside the check above, because an empty line would also not start with the success
    // text.
    EXPECT_TRUE (said.isNotEmpty());
}

TEST_F (CoreBrowserReference, AFileMadeTheReferenceIsShownLoadingAndProfiledByTheErrand)
{
    const auto file = qtest::sineFileIn (home(), "Reference.wav", 1.0);

    EXPECT_TRUE (ops::setReference (*session, file));
    EXPECT_EQ (session->turnInputs().referencePath, file.getFullPathName());
    EXPECT_EQ (host.doors.joinIntoString (","), "loading");
    EXPECT_EQ (host.errandsStarted.joinIntoString (","), "reference");

    // While another errand runs the start is refused; a file that is not there changes nothing.
    host.errandStarts = false;
    EXPECT_FALSE (ops::setReference (*session, file));
    // The second entry is the refused attempt: setReference asked the host again and passed its
    // false on to the caller.
    EXPECT_EQ (host.errandsStarted.joinIntoString (","), "reference,reference");

    // What the earlier calls left is wiped, path included, so that the empty values below speak
    // for the missing file alone. The host still refuses errands here, so false by itself would
    // prove little; the empty errandsStarted shows that none was even asked for.
    host.doors.clear();
    host.errandsStarted.clear();
    session->turnInputs().referencePath = {};
    EXPECT_FALSE (ops::setReference (*session, home().getChildFile ("gone.wav")));
    EXPECT_TRUE (session->turnInputs().referencePath.isEmpty());
    EXPECT_TRUE (host.doors.isEmpty());
    EXPECT_TRUE (host.errandsStarted.isEmpty());
}

TEST_F (CoreBrowserOps, TheSongsKeyIsTheProjectsElseTheOneTheReadoutHeard)
{
    // Pitch 60 with a major scale counts as not set, so the readout's text is used even when it
    // names another key. Pitch 57 is 4 x 12 + 9, nine semitones above a C, which is why it reads
    // as A.
    const struct
    {
        int pitch;
        te::Scale::ScaleType scale;
        const char* readout;
        const char* expected;
    } cases[] = {
        { 60, te::Scale::major, "", "" },             // C major, set by nobody: no key
        { 60, te::Scale::major, "E min", "E min" },   // the readout's
        { 57, te::Scale::minor, "E min", "A min" },   // the project's wins
        { 57, te::Scale::minor, "", "A min" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitch) + " " + c.readout);
        // Pitch, scale and readout are all written again for each row, so no row depends on the
        // one before it.
        edit().pitchSequence.getPitch (0)->setPitch (c.pitch);
        edit().pitchSequence.getPitch (0)->setScaleID (c.scale);
        session->mixResults().readoutKeyText = c.readout;
        EXPECT_EQ (ops::songKeyText (*session), juce::String (c.expected));
    }
}

TEST_F (CoreBrowserOps, AKeyIsReadFromItsTextItsTonicAndWhetherItIsMinor)
{
    struct Key { const char* text; int tonic; bool minor; };
    // The tonic counts semitones up from C, so Eb is 3, F# is 6 and A is 9, and -1 means no key.
    // The space before "min" is optional, and a word that is not understood leaves the key major.
    const Key keys[] = {
        { "A min", 9, true }, { "Amin", 9, true }, { "C maj", 0, false }, { "Eb", 3, false },
        { "Eb whatever", 3, false }, { "", -1, false }, { "   ", -1, false }, { "F# minor", 6, true },
    };

    for (const auto& c : keys)
    {
        const auto k = dawsession::keyFromText (c.text);
        EXPECT_EQ (k.tonic, c.tonic) << c.text;
        // The minor flag is compared only when a key was read, so its value in the blank rows is a
        // filler.
        if (k.isKey())
            EXPECT_EQ (k.minor, c.minor) << c.text;
    }
}

TEST_F (CoreBrowserOps, ANewEditIsMadeAndOpenedOrTheReasonWhyNotIsSaid)
{
    juce::StringArray ran;
    juce::var made;
    // The id is copied now because edit() returns whichever edit is open, which is another one
    // after the call.
    const auto before = edit().getProjectItemID();
    // newEdit reaches the session only through the function it is given, so the test can pass the
    // commands on to the real session while noting their order and keeping the reply that holds
    // the new id.
    const auto line = ops::newEdit ([this, &ran, &made] (const juce::String& key, const juce::var& args)
    {
        ran.add (key);
        auto reply = session->run (key, args);

        if (key == "edit.new")
            made = reply;

        return reply;
    });

    // An empty line means success; any other text is the reason to show.
    EXPECT_EQ (line, "");
    EXPECT_EQ (ran.joinIntoString (","), "edit.new,edit.open");
    ASSERT_TRUE (made["id"].toString().isNotEmpty()) << juce::JSON::toString (made);
    EXPECT_NE (edit().getProjectItemID(), before);
    EXPECT_EQ (edit().getProjectItemID().toString(), made["id"].toString()) << "the new edit is the one open";

    // A new edit refused: its reason (or the fallback) is the line, and nothing is opened.
    struct Case { const char* reply; const char* line; };
    for (const auto& c : { Case { R"({"ok": false, "error": "the disk is full"})", "the disk is full" },
                           Case { R"({"ok": false})", "could not create a new edit" } })
    {
        ran.clear();
        // Here the function answers with a canned reply and never touches the session. The single
        // "edit.new" recorded shows that edit.open is not asked for after a refusal.
        EXPECT_EQ (ops::newEdit ([&ran, &c] (const juce::String& key, const juce::var&)
        {
            ran.add (key);
            return juce::JSON::parse (c.reply);
        }), c.line);
        EXPECT_EQ (ran.joinIntoString (","), "edit.new");
    }
}
