#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** The short amber glow on the parts of a window that the assistant changed: the one
    process-wide registry of touched parts ("track:" + track, "track:bus:" + bus,
    "fader:" + track, "device:" + track + ":" + type#n, "clip:" + id, "transport:…"), the
    rule of how bright a part glows and in which window it shows, the two painters, and
    what a command or a chain change touched. Message thread only; no lock. */
namespace agentglow
{
    class Registry
    {
    public:
        /** The one instance of the process. */
        static Registry& global();

        /** Marks the key touched now on behalf of a window (null: any window). */
        void touch (const juce::String& key, const juce::Component* scope);
        /** Forgets one key: it glows no more (the user took the part over). */
        void erase (const juce::String& key)                   { touched.erase (key); scopes.erase (key); }
        /** How bright the key glows now, 0 … 1: full for 250 ms, then fading out by 1400 ms;
            0 when untouched or out of scope. */
        float level (const juce::String& key) const;
        /** Whether the key's window is the one shown (every key is while none is set). */
        bool inScope (const juce::String& key) const;
        /** Forgets every key of a window, and the current scope when it is that window. */
        void forgetScope (const juce::Component* scope);
        /** Removes every key 1400 ms old or older. */
        void prune();
        /** Some key with the prefix, younger than 1400 ms and in scope. */
        bool anyActiveWithPrefix (const juce::String& prefix) const;
        /** The window whose glows are shown (the application sets it). */
        void setCurrentScope (const juce::Component* scope)   { currentScope = scope; }
        const juce::Component* getCurrentScope() const noexcept { return currentScope; }

        static constexpr juce::int32 fullMs = 250, goneMs = 1400;

    private:
        std::map<juce::String, juce::uint32> touched;
        std::map<juce::String, const juce::Component*> scopes;
        const juce::Component* currentScope = nullptr;

        static juce::int32 elapsed (juce::uint32 at);
    };

    /** Touches the key in the global registry. */
    void touch (const juce::String& key, const juce::Component* scope);
    bool anyActiveWithPrefix (const juce::String& prefix);

    /** The glow colour (its alpha is set by the painters). */
    const juce::Colour colour { 0xffe8913a };

    /** Paints the glow around the outside of an area. */
    void drawGlow (juce::Graphics& g, juce::Rectangle<float> area, float level, float cornerRadius);
    /** Paints the glow just inside an area (for parts whose neighbours cover an outer ring). */
    void drawGlowInside (juce::Graphics& g, juce::Rectangle<float> area, float level, float cornerRadius);

    /** What the command path notes before an agent command: the clip it names and every
        clip id of the arrangement. */
    struct Before
    {
        juce::String clipId;
        juce::StringArray clipIds;
    };

    /** The glow keys of a command, from its key and arguments alone. */
    juce::StringArray keysForCommand (const juce::String& key, const juce::var& args);

    /** The ids in `after` that `before` does not hold, in the order of `after`. */
    juce::StringArray clipsMade (const juce::StringArray& before, const juce::StringArray& after);

    /** A new clip glows only while a command made at most this many. */
    constexpr int maxNewClipsToGlow = 32;

    /** The positional keys ("eq#0", type and number among that type) of the entries of the
        chain `after` that are new or changed against `before`; an entry is the same one by
        its uid, else by its place among its type. Nothing when after is not an array. */
    juce::StringArray changedDeviceKeys (const juce::var& before, const juce::var& after);
}
