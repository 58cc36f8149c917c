#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Seams of the update flow that only tests use (defined in daw/app).
namespace qupdate::testing
{
    /** Replaces the built-in update key (32 bytes; empty for none). */
    void setUpdatePublicKey (const juce::MemoryBlock& key);
    /** Back to the key the build carries. */
    void restoreBuiltInUpdateKey();
    /** Replaces the writability test of the folder that holds the app root (empty: the real one). */
    void setFolderWritableTest (std::function<bool (const juce::File&)> test);
}
