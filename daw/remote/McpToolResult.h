#pragma once

#include <juce_core/juce_core.h>

namespace mcpbridge
{
    /** An MCP tool result: {"content": [{"type": "text", "text": text}], "isError": flag}. */
    juce::var toolResult (const juce::String& text, bool isError);
}
