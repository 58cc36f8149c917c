#pragma once

// Edits hosting the test plug-ins and the crash reporter's lost-map ring as its handler fills
// it, for the plug-in crash guard's tests with and without a window.
#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/plugins/PluginGuard.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"

namespace plugin_guard_tests
{
    namespace te = tracktion::engine;

    /** The track at index, made when missing, named. */
    inline te::AudioTrack& trackOf (te::Edit& edit, int index, const juce::String& name)
    {
        edit.ensureNumberOfAudioTracks (index + 1);
        auto& track = *te::getAudioTracks (edit)[index];
        track.setName (name);
        return track;
    }

    /** A test plug-in ("QTestGain", "QTestSynth", "QTestCrash") hosted first on a track. */
    inline te::ExternalPlugin* hostTestPlugin (te::Edit& edit, te::AudioTrack& track, const juce::String& name)
    {
        auto d = hosted_test::describeTestPlugin (edit.engine, name);
        return d.has_value() ? hosted_test::host (edit, track, *d) : nullptr;
    }

    /** A hosted plug-in whose bundle is gone: it keeps its state but has no instance. */
    inline te::ExternalPlugin* hostGonePlugin (te::Edit& edit, te::AudioTrack& track, const juce::String& name,
                                               const juce::String& format = "VST3", const juce::String& file = {})
    {
        return hosted_test::hostGone (edit, track, name, format, file);
    }

    inline juce::String activePluginsText()   { return juce::String::fromUTF8 (crashreport::g_activePlugins); }

    inline juce::String pedalText()           { return dawguard::pedalFile (dawguard::defaultPaths()).loadFileAsString(); }

    /** The Fault choices of QTestCrash: none, crash, hang, map. */
    inline void setFault (te::ExternalPlugin& p, int choice)
    {
        hosted_test::paramNamed (p, "Fault")->setParameter ((float) choice / 3.0f, juce::sendNotificationSync);
    }

    inline void setMapFile (te::ExternalPlugin& p, const juce::File& f)
    {
        hosted_test::changeOwnState (p, [&] (juce::XmlElement& x) { x.setAttribute ("mapFile", f.getFullPathName()); });
    }

    /** Puts a complete (or, with a wrong stamp, a half-written) record into the lost-map
        ring, as the bus-error handler does. */
    inline void putRingRecord (const juce::String& path, unsigned long long pluginId,
                               std::initializer_list<unsigned long long> frames = {}, bool complete = true)
    {
        using namespace crashreport;
        const int n = g_lostMapClaimed.load();
        auto& slot = g_lostMapReads[n % lostMapRingSize];
        slot.stamp.store (0);
        slot.when = (long long) ::time (nullptr);
        copyBounded (slot.file, path.toRawUTF8());
        slot.plugin[0] = slot.track[0] = '\0';
        slot.pluginId = pluginId;
        slot.frameCount = 0;
        for (auto f : frames)
            slot.frames[slot.frameCount++] = f;
        slot.stamp.store (complete ? n + 1 : 0);
        g_lostMapClaimed.store (n + 1);
    }

    inline unsigned long long identityOf (const te::ExternalPlugin* p)
    {
        return (unsigned long long) reinterpret_cast<std::uintptr_t> (static_cast<const te::Plugin*> (p));
    }

    /** An empty lost-map ring, as a fresh process has it: tests that fork a child reading
        a lost map expect its record in the first slot. */
    inline void emptyLostMapRing()
    {
        using namespace crashreport;
        for (auto& slot : g_lostMapReads)
            slot.stamp.store (0);
        g_lostMapClaimed.store (0);
        g_lostMapConsumed.store (0);
    }
}
