#pragma once

#include "tests/support/TestPaths.h"
#include "RenderGraphTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/GtestFixtures.h"

#include <cmath>
#include <optional>

namespace hosted_test
{
    namespace te = tracktion::engine;
    using render_graph_test::rate;

    /** The built test plug-in of that name ("QTestGain", "QTestSynth", "QTestCrash"). */
    inline juce::File testPluginFile (const juce::String& name)
    {
        return qtest::testPluginsDir().getChildFile (name + ".vst3");
    }

    /** The description of a plug-in file, read in this process. */
    inline std::optional<juce::PluginDescription> describe (te::Engine& e, const juce::String& formatName, const juce::String& fileOrId)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (auto* f = e.getPluginManager().findFormat (formatName))
            f->findAllTypesForFile (found, fileOrId);
        if (found.isEmpty())
            return std::nullopt;
        return *found.getFirst();
    }

    inline std::optional<juce::PluginDescription> describeTestPlugin (te::Engine& e, const juce::String& name)
    {
        return describe (e, "VST3", testPluginFile (name).getFullPathName());
    }

    /** A hosted plug-in made from a description and put first on a track. */
    inline te::ExternalPlugin* host (te::Edit& edit, te::Track& track, const juce::PluginDescription& d, int index = 0)
    {
        auto p = edit.getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, d);
        track.pluginList.insertPlugin (p, index);
        return dynamic_cast<te::ExternalPlugin*> (p.get());
    }

    /** A hosted plug-in whose bundle is gone: it keeps its state but has no instance. */
    inline te::ExternalPlugin* hostGone (te::Edit& edit, te::Track& track, const juce::String& name,
                                         const juce::String& format = "VST3", const juce::String& file = {})
    {
        auto d = describeTestPlugin (edit.engine, "QTestGain").value_or (juce::PluginDescription());
        d.name = d.descriptiveName = name;
        d.pluginFormatName = format;
        d.fileOrIdentifier = file.isNotEmpty() ? file : "/nowhere/" + name + ".vst3";
        d.uniqueId = d.deprecatedUid = 0x5eed;
        return host (edit, track, d);
    }

    inline te::AutomatableParameter* paramNamed (te::Plugin& p, const juce::String& name)
    {
        for (auto* param : p.getAutomatableParameters())
            if (param->getParameterName() == name)
                return param;
        return nullptr;
    }

    /** The instance's own parameter of that name. */
    inline juce::AudioProcessorParameter* instanceParamNamed (te::ExternalPlugin& p, const juce::String& name)
    {
        for (auto* hp : p.getAudioPluginInstance()->getParameters())
            if (hp->getName (256) == name)
                return hp;
        return nullptr;
    }

    /** Sets QTestGain's "Gain" in dB through the hosted parameter. */
    inline void setGainDb (te::ExternalPlugin& p, double db)
    {
        paramNamed (p, "Gain")->setParameter ((float) ((db + 60.0) / 72.0), juce::sendNotificationSync);
    }

    /** The gain between two buffers in dB, from their RMS over a span. */
    inline double gainDb (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int from, int to, int channel = 0)
    {
        double so = 0.0, si = 0.0;
        for (int i = from; i < to; ++i)
        {
            so += (double) out.getSample (channel, i) * out.getSample (channel, i);
            si += (double) in.getSample (channel, i) * in.getSample (channel, i);
        }
        return 10.0 * std::log10 (so / si);
    }

    /** The first sample whose magnitude passes a threshold, or -1. */
    inline int firstAbove (const juce::AudioBuffer<float>& b, float threshold, int channel = 0)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    /** Saves an edit to a file and loads it in another engine. */
    inline std::unique_ptr<te::Edit> saveAndLoad (te::Edit& edit, te::Engine& other, const juce::File& file)
    {
        te::EditFileOperations (edit).saveAs (file, true);
        return te::loadEditFromFile (other, file);
    }

    /** The first PLUGIN tree of type "vst" under a tree. */
    inline juce::ValueTree findHostedTree (const juce::ValueTree& v)
    {
        if (v.hasType (te::IDs::PLUGIN) && v[te::IDs::type].toString() == te::ExternalPlugin::xmlTypeName)
            return v;
        for (const auto& c : v)
            if (auto found = findHostedTree (c); found.isValid())
                return found;
        return {};
    }

    /** The first hosted plug-in on a track. */
    inline te::ExternalPlugin* hostedOn (te::Track& t)
    {
        for (auto* p : t.pluginList)
            if (auto* e = dynamic_cast<te::ExternalPlugin*> (p))
                return e;
        return nullptr;
    }

    /** A test with an engine, an edit of two unity tracks, and the test plug-ins' descriptions. */
    class HostedTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            ASSERT_TRUE (testPluginFile ("QTestGain").isDirectory()) << testPluginFile ("QTestGain").getFullPathName();
            engine = std::make_unique<te::Engine> ("QuorvelHostedTests");
            edit = render_graph_test::makeEdit (*engine, 2);
        }

        void TearDown() override
        {
            edit.reset();
            engine.reset();
            qtest::TempHomeTest::TearDown();
        }

        te::AudioTrack& track (int i = 0)     { return *te::getAudioTracks (*edit)[i]; }

        juce::PluginDescription testPlugin (const juce::String& name)
        {
            auto d = describeTestPlugin (*engine, name);
            EXPECT_TRUE (d.has_value()) << name;
            return d.value_or (juce::PluginDescription());
        }

        /** A sine clip at the edit's start on a track; answers the source. */
        juce::AudioBuffer<float> addSine (te::AudioTrack& t, double hz = 1000.0, float level = 0.25f, double seconds = 1.0)
        {
            auto sine = qtest::audio::sine (hz, level, seconds, rate);
            auto f = render_graph_test::writeSource (home(), "sine" + juce::String (hz), sine);
            render_graph_test::addClip (t, f, 0.0, seconds);
            return sine;
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
    };
}

namespace hosted_test
{
    /** The plug-in's own state inside a hosted VST3's state (JUCE's XML with the component's
        chunk in its "IComponent" child), read or changed as the plug-in's editor would. */
    inline std::unique_ptr<juce::XmlElement> ownState (te::ExternalPlugin& p)
    {
        juce::MemoryBlock mb;
        p.getAudioPluginInstance()->getStateInformation (mb);
        auto head = juce::AudioProcessor::getXmlFromBinary (mb.getData(), (int) mb.getSize());
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            return {};
        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding (component->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    inline void changeOwnState (te::ExternalPlugin& p, const std::function<void (juce::XmlElement&)>& change)
    {
        juce::MemoryBlock mb;
        p.getAudioPluginInstance()->getStateInformation (mb);
        auto head = juce::AudioProcessor::getXmlFromBinary (mb.getData(), (int) mb.getSize());
        auto own = ownState (p);
        ASSERT_NE (own, nullptr);
        change (*own);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*own, chunk);
        auto* component = head->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*head, mb);
        p.getAudioPluginInstance()->setStateInformation (mb.getData(), (int) mb.getSize());
    }
}
