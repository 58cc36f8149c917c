#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** What the preferences pages show besides the preferences record, and what they may ask
    of the session window. The window fills both; the panel never reaches into the window. */
namespace dawprefs
{
    /** One MIDI input device as the MIDI page shows it. */
    struct MidiInInfo
    {
        juce::String name;
        bool enabled = false;
        int channelMask = 0xffff;       // bit k set: MIDI channel k + 1 passes
        int toChannel = 0;              // 0 or less: unchanged
        int noteLow = 0;
        int noteHigh = 127;
        bool fixedVelocity = false;
        double offsetMs = 0.0;
        juce::String recordMode { "merge" };
        juce::String quantize { "off" };
        bool mpe = false;
    };

    /** One configured control surface. */
    struct SurfaceInfo
    {
        juce::String name;
        bool connected = false;         // it names a MIDI input device
        juce::String midiIn, midiOut;
    };

    /** One MIDI output with its sync switches. */
    struct SyncInfo
    {
        juce::String name;
        bool clock = false, mtc = false, mmc = false;
    };

    /** A value record, built afresh each time the panel is made or refreshed. */
    struct PanelData
    {
        juce::StringArray midiInputNames, midiOutputNames;
        std::vector<MidiInInfo> midiInputs;
        juce::StringArray quantizeChoices;
        std::vector<SurfaceInfo> surfaces;
        std::vector<SyncInfo> syncOutputs;
        bool oscEnabled = false;
        int oscPort = 9000;
        bool mcpRunning = false;
        bool tunnelStarting = false;
        juce::String mcpPublicUrl, mcpLocalUrl, tunnelNote;
        juce::StringArray mcpAllowedApps;
        int mcpPort = 47615;
        bool metronomeOn = false, metronomeRecordOnly = false, punchOn = false;
        int countInBars = 0;
        juce::String metronomeSound, metronomeRhythm;
        juce::StringArray metronomeSounds { "classic", "click", "wood" };
        juce::StringArray metronomeRhythms { "auto", "bar", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T" };
        juce::StringArray metronomeSoundLabels { "Classic", "Click", "Wood" };
        juce::StringArray metronomeRhythmLabels { "Auto", "1 Bar", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T" };
        juce::StringArray skinNames { "Jade", "Lime", "Cobalt", "Crimson", "Violet", "Copper", "Steel" };
        juce::StringArray meterStyleIds { "phosphor", "solid", "blocks", "dots", "scan", "mono" };
        juce::StringArray meterStyleLabels { "Phosphor Ladder", "Solid Gradient", "Chunky Blocks", "Dot Matrix",
                                             "Scanline Screen", "Mono Ink" };
        int skinIndex = 0;
        juce::String meterStyle { "phosphor" };
        float interfaceSize = 1.0f;
        float textSize = 1.0f;
        juce::String versionLine, noticesLine, projectRootText, apiKeyStatus;
        bool apiKeySet = false;
        juce::String roundTripSummary;
    };

    /** The meter look's id for a look number: 1 to 5 name theirs, any other is "phosphor". */
    juce::String meterStyleId (int look);

    /** The count-in bars of an edit's count-in mode: 2 and 1 bars as such, every other mode 0. */
    int countInBarsOf (int countInMode);

    /** The window's operations for the pages. Each member holds only a weak reference to the
        window: once it is gone they do nothing, getters answer false and collectData a
        default record. */
    struct Callbacks
    {
        std::function<void (const juce::String& key, const juce::var& args)> runCommand;
        std::function<void()> prefsChanged;
        std::function<PanelData()> collectData;
        std::function<void (float)> setInterfaceSize;
        std::function<void (float)> setTextSize;
        std::function<void (int)> setSkin;
        std::function<void (const juce::String&)> setMeterStyle;
        std::function<void (bool)> setAutoWarp;
        std::function<bool()> autoWarp;
        std::function<void()> openPluginManager;
        std::function<void()> checkForUpdates;
        std::function<void()> revealLogs;
        std::function<void()> showNotices;
        std::function<void()> chooseProjectFolder;
        std::function<void (const juce::String&)> submitApiKey;
        std::function<void()> clearApiKey;
        std::function<void (bool)> setRemoteMcp;
        std::function<void()> revokeRemoteMcp;
        /** The names of the chat apps allowed right now (the "Connected" row follows it). */
        std::function<juce::StringArray()> connectedApps;
    };
}
