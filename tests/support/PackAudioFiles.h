#pragma once

// What the sample-pack finish tests share: a fresh pack with its lists, sine files written
// with the framework, and what the archive tools say of a zip.
#include "daw/content/SamplePacks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace packtest
{
    /** A WAV (or, with "aiff", an AIFF) file of a quiet sine, made with the framework. */
    inline void writeSine (const juce::File& file, int bits, double rate, int channels, juce::int64 samples, bool aiff = false)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        std::unique_ptr<juce::AudioFormat> format;
        if (aiff)
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();

        juce::AudioBuffer<float> block (channels, 4096);
        for (juce::int64 done = 0; done < samples; done += block.getNumSamples())
        {
            const int n = (int) std::min<juce::int64> ((juce::int64) block.getNumSamples(), samples - done);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, 0.25f * std::sin ((float) (done + i) * 0.05f));
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, n));
        }
    }

    inline juce::StringArray runTool (const juce::StringArray& command, bool keepEmptyLines = false)
    {
        juce::ChildProcess tool;
        EXPECT_TRUE (tool.start (command)) << command.joinIntoString (" ");
        juce::StringArray lines;
        lines.addLines (tool.readAllProcessOutput());
        if (! keepEmptyLines)
            lines.removeEmptyStrings();
        return lines;
    }

    /** The entries of a zip as unzip lists them, sorted. */
    inline juce::StringArray zipEntries (const juce::File& zip)
    {
        auto lines = runTool ({ "unzip", "-Z1", zip.getFullPathName() });
        lines.sort (false);
        return lines;
    }

    /** Sets a pack's lists of sounds and instruments in its manifest. */
    inline void setLists (const juce::File& folder, const juce::String& soundsJson, const juce::String& instrumentsJson)
    {
        juce::String error;
        auto manifest = samplepacks::readManifest (folder, error);
        ASSERT_TRUE (manifest.isObject()) << error;
        manifest.getDynamicObject()->setProperty ("sounds", juce::JSON::parse (soundsJson));
        manifest.getDynamicObject()->setProperty ("instruments", juce::JSON::parse (instrumentsJson));
        ASSERT_TRUE (samplepacks::writeManifest (folder, manifest));
    }

    /** A fresh pack "P" whose manifest holds the given sounds and instruments. */
    inline juce::File makePack (const juce::String& soundsJson = "[]", const juce::String& instrumentsJson = "[]",
                                const juce::String& description = {})
    {
        auto folder = samplepacks::userRoot().getChildFile ("P");
        folder.deleteRecursively();
        EXPECT_EQ (samplepacks::create ("P", description), "");
        setLists (folder, soundsJson, instrumentsJson);
        return folder;
    }
}
