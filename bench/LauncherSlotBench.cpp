// Loading a launcher pad: slot.set_clip of a 30-second stereo WAV through the interpreter
// against opening the same file with the engine's audio-file reader, which is what loading a
// pad cannot avoid (the file's length and format). Goal: ratio below 3.
#include "bench/Compare.h"
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <stdexcept>

namespace launcher_slot_bench
{
    namespace te = tracktion::engine;

    const char* const kName = "slot_set_clip_vs_file_open";

    // State the timed steps share: setUp fills w, wav and args, each side writes the length it
    // found, and sameResult compares the two lengths.
    struct Rig
    {
        std::unique_ptr<DawComponent> w;
        juce::File wav;
        juce::var args;
        double padSeconds = 0.0, readerSeconds = 0.0;
        juce::String readerFormat;
    };

    // Holds null until setUp has finished and again after tearDown, so the steps that dereference
    // it must run between those two.
    std::unique_ptr<Rig>& rig()
    {
        static std::unique_ptr<Rig> r;
        return r;
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c;
        c.name = kName;
        c.repeats = 9;
        c.setUp = []
        {
            auto r = std::make_unique<Rig>();
            const auto folder = qtest::makeTempFolder ("SlotSetClipBench");
            r->wav = folder.getChildFile ("Loop.wav");

            if (! qtest::audio::write (r->wav, qtest::audio::sine (110.0, 0.5f, 30.0, 44100.0, 2), 44100.0, 16))
                throw std::runtime_error ("the 30-second WAV was not written");

            // The message loop runs once the window exists and before its edit is used, so work
            // the constructor posted gets a chance to finish.
            r->w = std::make_unique<DawComponent> (folder.getChildFile ("Song"));
            qtest::pumpFor (30);
            auto& edit = *r->w->getEdit();
            edit.ensureNumberOfAudioTracks (1);
            auto& track = *te::getAudioTracks (edit)[0];
            // The command finds its track by this name, so it must match the "track" argument
            // below.
            track.setName ("Loops");
            // The track already plays the file for the assistant: the command registers nothing.
            track.state.setProperty (storedids::brainSource, r->wav.getFullPathName(), nullptr);

            // The var takes a reference to this object and frees it with the last copy, so there
            // is nothing to delete here.
            auto* o = new juce::DynamicObject();
            o->setProperty ("track", "Loops");
            o->setProperty ("scene", 0);
            o->setProperty ("source", r->wav.getFullPathName());
            r->args = juce::var (o);
            // Handed over last, so a set-up that throws leaves no half-built rig behind.
            rig() = std::move (r);
        };
        // Each run on a rig sends the same arguments, so from the second run on the pad in scene 0
        // already holds a clip.
        c.quorvel = []
        {
            auto& r = *rig();
            const auto reply = r.w->invokeCommand (dawcmd::idForKey ("slot.set_clip"), r.args);

            // A refused command throws, so its short time cannot count as a fast load.
            if (! (bool) reply["ok"])
                throw std::runtime_error ("slot.set_clip failed: " + reply["error"].toString().toStdString());

            // A missing slot, an empty one or a clip that is not audio gives 0 seconds, which
            // sameResult then reports.
            auto* track = te::getAudioTracks (*r.w->getEdit())[0];
            auto* slot = track->getClipSlotList().getSlot (0);
            auto* clip = slot != nullptr ? slot->getClip() : nullptr;
            auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);
            // What the pad plays, as the clip knows it (reading the file again is no part of loading).
            r.padSeconds = wave != nullptr ? wave->getSourceLength() : 0.0;
        };
        c.peer = []
        {
            auto& r = *rig();
            auto reader = te::AudioFile::createReader (r.wav);
            r.readerSeconds = reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
            r.readerFormat = reader != nullptr ? reader->getFormatName() : juce::String();
        };
        c.sameResult = []
        {
            auto& r = *rig();
            auto result = benchcmp::SameResult::agree();
            result.figure ("seconds", r.readerSeconds);

            // One sample at 44100 Hz lasts about 2.3e-5 s, so a single sample's difference already
            // exceeds the tolerance. The 29.9 floor catches the case where both sides failed and
            // hold 0, which would otherwise agree.
            if (std::abs (r.padSeconds - r.readerSeconds) > 1.0e-6 || r.readerSeconds < 29.9)
                result.differ ("the pad's clip does not play the whole file the reader opened");

            return result;
        };
        c.tearDown = [] { rig().reset(); };
        return c;
    }

    // Runs during static initialisation and only stores the callbacks; no window or file is made
    // until setUp is called.
    const bool registered = benchcmp::add (comparison());
}
