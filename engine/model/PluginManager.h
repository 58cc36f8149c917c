#pragma once

#include "Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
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
    juce::AudioPluginFormatManager pluginFormatManager;

    /** Set by the scanner while it runs: raising it makes the scanner give up the file
        it waits for. */
    std::function<void()> scanAbortHook;

    /** When this process was started as the out-of-process plug-in scanner, starts
        serving the scanning host and answers true; the caller must then do nothing else. */
    static bool startChildProcessPluginScan (const juce::String& commandLine);

    Engine& engine;

private:
    std::vector<std::unique_ptr<BuiltInType>> builtInTypes;

    BuiltInType* findBuiltInType (const juce::String&) const;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE (PluginManager)
};

} // namespace tracktion::engine
