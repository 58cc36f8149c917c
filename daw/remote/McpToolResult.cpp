#include "McpToolResult.h"

namespace mcpbridge
{
    juce::var toolResult (const juce::String& text, bool isError)
    {
        auto* item = new juce::DynamicObject();
        item->setProperty ("type", "text");
        item->setProperty ("text", text);

        auto* result = new juce::DynamicObject();
        result->setProperty ("content", juce::Array<juce::var> { juce::var (item) });
        result->setProperty ("isError", isError);
        return juce::var (result);
    }
}
