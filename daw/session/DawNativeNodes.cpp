/*
 * Prepares an engine with the workstation's plug-in types, pan law, grooves and a silent
 * replacement for its click. Grooves from the user's folder go into the pool before the shipped
 * swings, and both loaders skip names the pool already holds, so a user's file takes precedence
 * over a shipped swing. The click replacement is a separate step that writes a tiny silent file
 * once and then stores its path in the engine's settings.
 */
#include "DawNativeNodes.h"
#include "DawGroovePool.h"

#include "daw/app/SettingsPaths.h"
#include "daw/devices/ClickPlugin.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/PluginManager.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/io/SafeParse.h"

#include <utility>

namespace te = tracktion::engine;

namespace dawsession
{

namespace daw_native_nodes_detail
{
    constexpr double clickSampleRate = 44100.0;
    constexpr int clickBits = 16;
    // At 44.1 kHz this is about 1.5 ms of silence.
    constexpr int clickSamples = 64;
    constexpr int streamBufferBytes = 32768;

    bool writeSilentClick (const juce::File& file)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);

        if (stream->failedToOpen())
            return false;

        juce::WavAudioFormat wav;
        // The writer is given a raw pointer; until release() below, the unique_ptr still owns the
        // stream, so a failed creation closes it without a leak.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), clickSampleRate, 1, clickBits, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();   // the writer owns the stream now
        juce::AudioBuffer<float> silence (1, clickSamples);
        silence.clear();
        auto written = writer->writeFromAudioSampleBuffer (silence, 0, clickSamples);
        writer.reset();     // finishes the header

        // The writer has closed the file by now, so it can be deleted. A broken file left behind
        // would pass the existence check in silenceEngineClick and not be written again.
        if (! written)
            file.deleteFile();

        return written;
    }
}

int registerNativeNodes (te::Engine& engine)
{
    te::setDefaultPanLaw (te::PanLaw::balance);

    auto& plugins = engine.getPluginManager();
    plugins.createBuiltInType<te::DeviceChainPlugin>();
    plugins.createBuiltInType<te::DeviceChainTailPlugin>();
    plugins.createBuiltInType<te::ArpPlugin>();
    plugins.createBuiltInType<te::SimplerPlugin>();
    plugins.createBuiltInType<te::ClickPlugin>();
    plugins.createBuiltInType<te::KeyFilterPlugin>();

    engine.getGrooveTemplateManager().useParameterizedGrooves (true);
    // The count comes from the folder alone; the swings added next are not part of it.
    const int loaded = loadGrooveFolder (engine);
    addShippedSwings (engine);
    return loaded;
}

int addShippedSwings (te::Engine& engine)
{
    auto& pool = engine.getGrooveTemplateManager();
    int added = 0;

    for (const auto& grid : { std::pair { 2, "8ths" }, std::pair { 4, "16ths" } })
        for (const int percent : { 54, 58, 62, 66 })
        {
            const auto name = "Swing " + juce::String (percent) + "% " + grid.second;

            if (pool.getTemplateByName (name) != nullptr)
                continue;

            // The first cell stays on the grid and the second is late by a fraction of half a
            // cell, which is 25 % of the pair. For 66 % that is 16 / 25 = 0.64, and 0.64 of 25 %
            // moves the second cell from 50 % to 66 %.
            const juce::Array<juce::var> latenesses { 0.0, (percent - 50) / 25.0 };

            if (createGrooveTemplate (engine, name, grid.first, latenesses).isNotEmpty())
                ++added;
        }

    return added;
}

int loadGrooveFolder (te::Engine& engine)
{
    auto& pool = engine.getGrooveTemplateManager();
    int added = 0;

    // Sorted, so that of two files with one name the same one wins on every start.
    auto files = grooveFolder().findChildFiles (juce::File::findFiles, false, "*.trkgroove");
    files.sort();

    for (const auto& file : files)
    {
        auto xml = tracktion::engine::safeParseXml (file);

        // A file that does not parse is passed over without stopping the rest. The pool is asked
        // again for each file, so a groove imported earlier in this loop also blocks a later file
        // of the same name.
        if (xml == nullptr || pool.getTemplateByName (grooveNameOf (*xml, file)) != nullptr)
            continue;

        if (importGroove (engine, file).isNotEmpty())
            ++added;
    }

    return added;
}

juce::File silentClickFile()
{
    return dawpaths::applicationSupportFolder().getChildFile ("silent-click.wav");
}

void silenceEngineClick (te::Engine& engine)
{
    auto file = silentClickFile();
    file.getParentDirectory().createDirectory();

    // The result is not needed here, because the existence check below decides whether the
    // settings are changed.
    if (! file.existsAsFile())
        daw_native_nodes_detail::writeSilentClick (file);

    if (! file.existsAsFile())
        return;

    auto& settings = engine.getPropertyStorage();
    // Both click sounds share the one file, so neither the strong nor the weak beat is heard from
    // the engine.
    settings.setProperty (te::SettingID::clickTrackSampleBig, file.getFullPathName());
    settings.setProperty (te::SettingID::clickTrackSampleSmall, file.getFullPathName());
}

} // namespace dawsession
