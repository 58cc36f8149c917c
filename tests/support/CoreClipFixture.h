#pragma once

// A headless session with helpers that place clips and run the clip commands by key, as the
// window's clip tests do through the interpreter, with no window made.
#include "tests/support/AudioGen.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/ReplyChecks.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/MidiNoteTexts.h"

#include "daw/core/ClipClipboard.h"
#include "daw/session/DawTrackClipboard.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace qtest
{
    /** A session on "Song" with two audio tracks "Audio 1" and "Audio 2" and a 4 s tone. */
    class ClipSessionTest : public SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            wav = home().getChildFile ("tone4s.wav");
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 4.0, 44100.0), 44100.0));
            setTrackCount (2);
        }

        void TearDown() override
        {
            session->turns().active() = false;
            SessionTest::TearDown();
        }

        tracktion::engine::AudioTrack& track (int i)  { return *tracktion::engine::getAudioTracks (edit())[i]; }

        void setBpm (double bpm)  { edit().tempoSequence.getTempo (0)->setBpm (bpm); }

        /** A wave clip of the 4 s file at [start, end) playing the file from offset. */
        tracktion::engine::Clip* addWave (int trackIndex, double start, double end, double offset = 0.0,
                                          const juce::String& name = "Tone")
        {
            namespace te = tracktion::engine;
            const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) },
                                           te::TimeDuration::fromSeconds (offset) };
            return track (trackIndex).insertWaveClip (name, wav, where, te::DeleteExistingClips::no).get();
        }

        /** The same call as the assistant makes it, inside its turn. */
        juce::var runAsAgent (const juce::String& key, const juce::String& args = "{}")
        {
            session->turns().active() = true;
            auto reply = run (key, args);
            session->turns().active() = false;
            return reply;
        }

        static juce::String errorOf (const juce::var& reply)   { return refusalOf (reply); }
        static void expectOk (const juce::var& reply)           { expectOkReply (reply); }

        /** The property names of a reply object, in order. */
        static juce::StringArray keysOf (const juce::var& reply)  { return qtest::replies::keysOf (reply); }

        /** The track's clips as "start-end" with three decimals, in list order. */
        juce::String spans (int trackIndex)     { return clipSpans (track (trackIndex)); }

        /** The track's clips as spans, in time order. */
        juce::String sortedSpans (int trackIndex)
        {
            auto pieces = juce::StringArray::fromTokens (spans (trackIndex), " ", "");
            pieces.sortNatural();
            return pieces.joinIntoString (" ");
        }

        juce::String undoName()  { return edit().getUndoManager().getUndoDescription(); }

        juce::File wav;
    };

    /** The clip session with audio files of chosen names and lengths, for the warp, pitch and
        groove tests. */
    /** A ClipSessionTest whose clip and track clipboards (one for the process) start empty,
        and whose clip clipboard is left empty. */
    class ClipboardSessionTest : public ClipSessionTest
    {
    protected:
        void SetUp() override
        {
            dawcore::ClipClipboard::shared().clear();
            TrackClipboard::instance().clear();
            ClipSessionTest::SetUp();
        }

        void TearDown() override
        {
            dawcore::ClipClipboard::shared().clear();
            ClipSessionTest::TearDown();
        }
    };

    class WarpSessionTest : public ClipSessionTest
    {
    protected:
        /** A sine file of that name and length in the home folder. */
        juce::File audioFile (const juce::String& name, double seconds)  { return sineFileIn (home(), name, seconds); }

        /** A clip of the file on the track at [start, end), playing the file from offset. */
        tracktion::engine::AudioClipBase& place (int trackIndex, const juce::File& file, double start, double end, double offset = 0.0)
        {
            namespace te = tracktion::engine;
            const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) },
                                           te::TimeDuration::fromSeconds (offset) };
            auto clip = track (trackIndex).insertWaveClip (file.getFileNameWithoutExtension(), file, where,
                                                           te::DeleteExistingClips::no);
            return *clip;
        }

        /** The last status line the session showed; empty when none. */
        juce::String shownStatus() const
        {
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        static double startOf (const tracktion::engine::Clip& c)   { return c.getPosition().getStart().inSeconds(); }
        static double lengthOf (const tracktion::engine::Clip& c)  { return c.getPosition().getLength().inSeconds(); }
        static double offsetOf (const tracktion::engine::Clip& c)  { return c.getPosition().getOffset().inSeconds(); }
    };

    /** The clip session with MIDI tracks made by command, and readers of the notes the MIDI
        commands write. */
    class MidiSessionTest : public ClipSessionTest
    {
    protected:
        /** Adds a MIDI track through track.add_midi; answers its name. */
        juce::String addMidiTrack (const juce::String& args = "{}")
        {
            const auto reply = run ("track.add_midi", args);
            expectOk (reply);
            return reply["track"].toString();
        }

        tracktion::engine::AudioTrack& named (const juce::String& name)
        {
            auto* t = session->tracks().trackById (name);
            EXPECT_NE (t, nullptr) << name;
            return *t;
        }

        /** Makes a MIDI clip through midi.add_clip and answers it. */
        tracktion::engine::MidiClip* addClip (const juce::String& trackName, double start = 0.0, double length = 4.0)
        {
            const auto reply = run ("midi.add_clip", "{\"track\":\"" + trackName + "\",\"start_s\":" + juce::String (start)
                                                     + ",\"length_s\":" + juce::String (length) + "}");
            expectOk (reply);
            return dynamic_cast<tracktion::engine::MidiClip*> (dawcore::ClipOps::clipAtIndex (&named (trackName), (int) reply["clip"]));
        }

        static juce::String notesOf (tracktion::engine::MidiClip& clip)    { return midiNotesOf (clip); }
        static juce::String pitchesOf (tracktion::engine::MidiClip& clip)  { return midiPitchesOf (clip); }
    };
}
