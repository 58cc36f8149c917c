#pragma once

#include "Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tracktion::engine
{
class Engine;

/** Keeps the plug-in types an engine knows: the built-in ones, registered per engine
    before any edit loads, and the hosted ones, in the known-plug-in list. */
class PluginManager : private juce::ChangeListener
{
public:
    explicit PluginManager (Engine&);
    ~PluginManager() override;

    /** A built-in type: its type name and how to make one. */
    struct BuiltInType
    {
        explicit BuiltInType (const juce::String& typeName) : type (typeName) {}
        virtual ~BuiltInType() = default;
        virtual Plugin::Ptr create (PluginCreationInfo) = 0;

        const juce::String type;
    };

    /** The built-in type of a plug-in class with a static `xmlTypeName` and a constructor
        from PluginCreationInfo. */
    template <typename PluginClass>
    struct BuiltInTypeBase : public BuiltInType
    {
        BuiltInTypeBase() : BuiltInType (PluginClass::xmlTypeName) {}
        Plugin::Ptr create (PluginCreationInfo info) override    { return new PluginClass (info); }
    };

    /** Registers a plug-in class as a built-in type of this engine. A later registration
        of the same type name replaces the earlier one. */
    template <typename PluginClass>
    void createBuiltInType()        { addBuiltInType (std::make_unique<BuiltInTypeBase<PluginClass>>()); }

    void addBuiltInType (std::unique_ptr<BuiltInType>);
    bool isBuiltInType (const juce::String& type) const     { return findBuiltInType (type) != nullptr; }
    juce::StringArray getBuiltInTypeNames() const;

    /** Makes the plug-in object for a tree: the built-in type of its "type", or, for a type
        this engine does not know, a placeholder that keeps the whole tree. */
    Plugin::Ptr createPlugin (Edit&, const juce::ValueTree&, bool isNew);

    juce::KnownPluginList knownPluginList;

    /** The plug-in formats this computer hosts (VST3, LV2). They are made on the first call:
        the LV2 format reads every bundle installed on this computer as it is made, which a
        session that never scans nor opens a plug-in does not need to wait for. Any thread. */
    juce::AudioPluginFormatManager& formats() const;

    /** The format of that name ("VST3", "LV2"), or null. */
    juce::AudioPluginFormat* findFormat (const juce::String& name) const   { return findFormat (formats(), name); }
    static juce::AudioPluginFormat* findFormat (const juce::AudioPluginFormatManager&, const juce::String& name);

    /** Raises the engine's scanner's abort flag: the scan gives up the file it waits for
        and ends its child at once. Any thread. */
    std::function<void()> scanAbortHook;

    /** The program started as the out-of-process scanner's child: by default the running
        one (tests point it at the built program). */
    juce::File getScannerExecutable() const                 { return scannerExecutable; }
    void setScannerExecutable (const juce::File& f)         { scannerExecutable = f; }

    /** How long the scanner waits for the child's answer about one file. */
    int scanTimeoutMs = 60000;

    /** True when the command line is the one the scanner gives its child. */
    static bool isChildProcessPluginScan (const juce::String& commandLine);

    /** When this process was started as the out-of-process plug-in scanner and its host
        can be reached, starts serving the host and answers true; the caller must then do
        nothing else. */
    static bool startChildProcessPluginScan (const juce::String& commandLine);

    Engine& engine;

private:
    mutable juce::AudioPluginFormatManager pluginFormatManager;
    mutable std::once_flag formatsMade;
    std::vector<std::unique_ptr<BuiltInType>> builtInTypes;
    juce::File scannerExecutable { juce::File::getSpecialLocation (juce::File::currentExecutableFile) };

    BuiltInType* findBuiltInType (const juce::String&) const;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE (PluginManager)
};

} // namespace tracktion::engine
