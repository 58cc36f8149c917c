#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>

/** The pictures of plug-in editors that the device boxes show: a memory cache, PNG files in
    "PluginPreviews" of the settings folder (at most 440 pixels high), and the keys whose
    capture failed in this run. A key is the plug-in's name (the built-in synth's editor is
    "Synth (4OSC)"); keys are compared exactly. Message thread; every failure is silent. */
namespace dawpreview
{
    /** The tallest picture kept; taller ones are scaled down to it. */
    constexpr int maxHeight = 440;

    /** Keeps the picture under the key, in memory and on disk; an invalid picture is ignored. */
    void store (const juce::String& key, juce::Image picture);
    /** The key's picture from memory, else from its file (then kept in memory); invalid for none. */
    juce::Image getCached (const juce::String& key);
    /** True for an invalid or tiny picture, or one whose 12 × 12 sample grid differs from its
        centre in at most two samples. */
    bool looksBlank (const juce::Image& picture);
    bool captureFailed (const juce::String& key);
    void markFailed (const juce::String& key);
    /** Drops the key's picture from memory and disk and its failed mark. */
    void forget (const juce::String& key);

    /** "PluginPreviews" in the settings folder. */
    juce::File cacheDir();
    /** The key's file: its legal file-name form followed by ".png". */
    juce::File cacheFileFor (const juce::String& key);

    /** The process-wide cache and failed set (built on first use). */
    std::map<juce::String, juce::Image>& memCache();
    std::set<juce::String>& failedSet();

    /** What the window area of a component shown on the desktop looks like on screen;
        invalid when it is not shown, not mapped or not wholly on screen. */
    juce::Image snapshotNativeView (juce::Component& component);
}
