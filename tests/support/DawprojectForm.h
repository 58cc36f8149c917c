#pragma once

// DAWproject files written in a test with the format's own elements, the way other
// programs write them: project descriptions, archives with generated audio, and a fixture
// that imports one into a new project folder and opens its saved edit.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawprojectImport.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/ProjectFolders.h"
#include "tests/support/AudioGen.h"
#include "tests/support/DawprojectSchema.h"

namespace te = tracktion::engine;

namespace dawproject_form_tests
{
    /** A whole project description at 120 BPM in 4/4: the structure's elements and the
        arrangement's top timeline (in beats). */
    inline juce::String formProject (const juce::String& structure, const juce::String& lanes,
                                     const juce::String& afterLanes = {})
    {
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<Project version="1.0">
  <Application name="Quorvel tests" version="1"/>
  <Transport>
    <Tempo unit="bpm" value="120" id="tempo"/>
    <TimeSignature numerator="4" denominator="4" id="sig"/>
  </Transport>
  <Structure>)" + structure + R"(</Structure>
  <Arrangement id="arrangement">
    <Lanes timeUnit="beats" id="top">)" + lanes + R"(</Lanes>)" + afterLanes + R"(
  </Arrangement>
</Project>)";
    }

    /** A track with a plain channel (volume and pan at rest) and its ids "<id>" and "<id>c". */
    inline juce::String formTrack (const juce::String& id, const juce::String& name, const juce::String& channelBody = {},
                                   const juce::String& contentType = "audio")
    {
        return "<Track contentType=\"" + contentType + "\" loaded=\"true\" id=\"" + id + "\" name=\"" + name + "\">"
               "<Channel audioChannels=\"2\" role=\"regular\" solo=\"false\" id=\"" + id + "c\">" + channelBody
               + "</Channel></Track>";
    }

    /** An audio clip of the archive's file, in beats. */
    inline juce::String formAudioClip (double time, double duration, const juce::String& path, bool external = false)
    {
        return "<Clip time=\"" + juce::String (time) + "\" duration=\"" + juce::String (duration) + "\" playStart=\"0\">"
               "<Audio channels=\"1\" sampleRate=\"44100\" duration=\"1\"><File path=\"" + path + "\""
               + (external ? " external=\"true\"" : "") + "/></Audio></Clip>";
    }

    inline juce::MemoryBlock formWav (double seconds = 1.0)
    {
        juce::TemporaryFile temp (".wav");
        qtest::audio::write (temp.getFile(), qtest::audio::sine (440.0, 0.5f, seconds, 44100.0, 1), 44100.0, 16);
        juce::MemoryBlock data;
        temp.getFile().loadFileAsData (data);
        return data;
    }

    /** Writes the archive: "project.xml" with the description, then the other entries. */
    inline juce::File formArchive (const juce::File& file, const juce::String& projectXml,
                                   const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries = {})
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (projectXml.toRawUTF8(), projectXml.getNumBytesAsUTF8(), true), 6,
                          "project.xml", juce::Time::getCurrentTime());
        for (const auto& [name, data] : entries)
            builder.addEntry (new juce::MemoryInputStream (data, true), 6, name, juce::Time::getCurrentTime());
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && builder.writeToStream (out, nullptr));
        return file;
    }

    /** The peak of all channels between two times (seconds). */
    inline float peakBetween (const juce::AudioBuffer<float>& b, double sampleRate, double from, double to)
    {
        const auto start = juce::jlimit (0, b.getNumSamples(), (int) (from * sampleRate));
        const auto end = juce::jlimit (start, b.getNumSamples(), (int) (to * sampleRate));
        float peak = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            peak = std::max (peak, b.getMagnitude (c, start, end - start));
        return peak;
    }

    /** The strings of a reply's array. */
    inline juce::StringArray replyStrings (const juce::var& array)
    {
        juce::StringArray out;
        if (auto* a = array.getArray())
            for (const auto& v : *a)
                out.add (v.toString());
        return out;
    }

    inline te::AudioTrack* formTrackNamed (te::Edit& edit, const juce::String& name)
    {
        for (auto* t : te::getAudioTracks (edit))
            if (t->getName() == name)
                return t;
        return nullptr;
    }

    /** The mix of a file in both of the format's volume units: Kick at 0.2 (linear, about
        -14 dB) playing from 0 s, Snare at -6 dB (decibel) from 4 s (beats), Hat panned to 0.25
        (normalized) and the master at 0.5 (linear). */
    inline juce::String formMixVolumesProject()
    {
        return formProject (
            formTrack ("t1", "Kick", "<Volume unit=\"linear\" value=\"0.2\" min=\"0\" max=\"2\" id=\"v1\"/>")
            + formTrack ("t2", "Snare", "<Volume unit=\"decibel\" value=\"-6\" id=\"v2\"/>")
            + formTrack ("t3", "Hat", "<Pan unit=\"normalized\" value=\"0.25\" min=\"0\" max=\"1\" id=\"p3\"/>")
            + "<Track contentType=\"audio notes\" loaded=\"true\" id=\"tm\" name=\"Master\">"
              "<Channel audioChannels=\"2\" role=\"master\" id=\"cm\"><Volume unit=\"linear\" value=\"0.5\" id=\"vm\"/></Channel></Track>",
            "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 2.0, "audio/kick.wav") + "</Clips>"
            "<Clips track=\"t2\" id=\"k2\">" + formAudioClip (4.0, 2.0, "audio/snare.wav") + "</Clips>");
    }

    /** formMixVolumesProject written as "Mix.dawproject" in `folder` with its two sources and
        imported as the new project beside it: the project's folder (none, and a failure, when
        the import fails), what the import noted in `report`. */
    inline juce::File importMixVolumes (te::Engine& engine, const juce::File& folder, dawsession::DawprojectImportReport& report)
    {
        const auto file = formArchive (folder.getChildFile ("Mix.dawproject"), formMixVolumesProject(),
                                       { { "audio/kick.wav", formWav() }, { "audio/snare.wav", formWav() } });
        const auto project = dawsession::freeFolderBeside (file);
        juce::StringArray names;
        const auto result = dawsession::importDawproject (engine, file, project, &names, &report);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return result.wasOk() ? project : juce::File();
    }
}

class AppDawprojectForm : public qtest::projectfolders::EngineHomeTest
{
protected:
    /** Imports the file into a new folder beside it and opens the saved edit as a project
        is opened. */
    std::unique_ptr<te::Edit> importAndOpen (const juce::File& file, juce::File& project,
                                             dawsession::DawprojectImportReport* report = nullptr)
    {
        project = dawsession::freeFolderBeside (file);
        juce::StringArray names;
        const auto result = dawsession::importDawproject (*engine, file, project, &names, report);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        if (result.failed())
            return {};
        return dawsession::loadEditForProject (*engine, project.getChildFile ("session.tracktionedit"), project, nullptr);
    }
};

// The same fixture under the suite name of the tests that build no window (tests/daw).
using DawDawprojectForm = AppDawprojectForm;
