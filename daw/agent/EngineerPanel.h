#pragma once

#include "daw/agent/FeedMove.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The assistant's chat panel. This form keeps the chat feed as a list of lines with
    their kinds and the live turn block, so that the window's reports, warnings and
    status lines land where the full panel will show them. */
class EngineerPanel : public juce::Component
{
public:
    /** What one feed line is. */
    enum class LineKind
    {
        plain,        // an appended line (reports, tool lines, engine warnings)
        error,        // a warning that closed the live turn
        midTurn,      // a status line inside the live turn
        status,       // a status line of the feed
        retry         // the retry block under an error: the last message and its mode
    };

    struct Line
    {
        LineKind kind = LineKind::plain;
        juce::String text;
        bool wasAsk = false;   // retry blocks: the message went in ask mode
    };

    EngineerPanel() = default;

    /** One agent move as the feed shows it. */
    using Move = dawagent::FeedMove;

    /** Adds a plain line. */
    void append (const juce::String& text);
    /** Closes the live turn and adds the text as an error line (merged with an identical
        status line right before it); with retry, adds a retry block carrying the message. */
    void errorLine (const juce::String& text, bool retry, const juce::String& lastMessage, bool lastWasAsk);
    /** Adds the text as a status line inside the live turn. */
    void midTurnStatus (const juce::String& text);
    /** Adds a status line to the feed. */
    void statusLine (const juce::String& text);
    /** A run's spend in US dollars with the given decimals, "~" in front when the
        spend is an estimate. */
    static juce::String spendText (double costUsd, int decimals, bool estimate);

    /** The live turn block: opened when a turn starts, closed by its end or an error. */
    void openLiveTurn()                                   { liveTurn = true; }
    void closeLiveTurn()                                  { liveTurn = false; }
    bool hasLiveTurn() const noexcept                     { return liveTurn; }

    bool feedIsEmpty() const noexcept                     { return feed.empty(); }
    const std::vector<Line>& getFeed() const noexcept     { return feed; }
    /** The feed's texts in order. */
    juce::StringArray feedTexts() const;
    /** Empties the feed (a new chat session). */
    void clearFeed()                                      { feed.clear(); liveTurn = false; }

    /** The session rail beside the feed. */
    bool railShown() const noexcept                       { return rail; }
    void setRailShown (bool on)                           { rail = on; }

    /** The project's chat sessions as the panel lists them. */
    void setSessions (const juce::var& sessions)          { sessionList = sessions; }
    const juce::var& getSessions() const noexcept         { return sessionList; }

    /** A track the composer offers to mention: its name and colour. */
    struct KnownTrack
    {
        juce::String name;
        juce::Colour colour;
    };

    /** The tracks the panel offers to mention (the first ordinary tracks). */
    void setTracks (const juce::Array<KnownTrack>& known)  { tracks = known; }
    const juce::Array<KnownTrack>& getTracks() const noexcept { return tracks; }

    /** A context token of the composer: a track, a device, the time selection or a
        picture the message means. */
    struct Token
    {
        juce::String kind, target, label, hint;
        juce::Colour colour;
    };

    /** The window's answer about one token: whether its target still exists, and what
        the chip should read. */
    struct TokenResolution
    {
        bool ok = true;
        juce::String label, hint;
        juce::Colour colour;
    };

    /** Re-resolves a track or device token (kind, target); set by the window. */
    std::function<TokenResolution (const juce::String&, const juce::String&)> resolveToken;

    /** Appends a token unless one of the same kind and target is there. */
    void addToken (const juce::String& kind, const juce::String& target, const juce::String& label, juce::Colour colour,
                   const juce::String& hint);
    /** Drops the track and device tokens whose target is gone (saying so in the feed) and
        takes the resolver's label, hint and colour for the others. */
    void refreshTokens();
    /** A renamed track: its track tokens and the device tokens on it follow the new name. */
    void retargetTokens (const juce::String& oldName, const juce::String& newName);
    const juce::Array<Token>& getTokens() const noexcept  { return tokens; }

    /** Fills the feed from a transcript: one plain line per entry's text ("t"). */
    void loadHistory (const juce::var& transcript);

    // What the session timer mirrors into the panel on every tick.
    /** An agent turn is busy (the composer's busy state); the line saying what it does. */
    bool busy = false;
    juce::String workingLine;
    /** The composer's context: the focused track's name and colour, and the reference track. */
    juce::String contextName, contextReference;
    juce::Colour contextColour;
    void setContext (const juce::String& name, juce::Colour colour, const juce::String& reference)
    {
        contextName = name;
        contextColour = colour;
        contextReference = reference;
    }
    /** The arrangement's time selection and the node it is on, as the composer offers it. */
    struct SelectionMirror
    {
        bool has = false;
        double start = 0.0, end = 0.0;
        juce::String node;
        juce::Colour colour;
    };
    SelectionMirror selectionMirror;
    void setSelectionMirror (bool has, double start, double end, const juce::String& node, juce::Colour colour)
    {
        selectionMirror = { has, start, end, node, colour };
    }
    /** The selection halo around the composer while it shows (empty when not). */
    juce::Rectangle<int> selectionHalo;
    /** The header's key and tempo label and whether the master is live. */
    juce::String keyLabel;
    bool keyLabelLive = false;
    /** Refreshes the send button for the busy state (the button comes with the full composer). */
    void refreshSendButton()                              { ++sendButtonRefreshes; }
    int sendButtonRefreshes = 0;

    void paint (juce::Graphics&) override;

private:
    std::vector<Line> feed;
    bool liveTurn = false, rail = true;
    juce::var sessionList;
    juce::Array<KnownTrack> tracks;
    juce::Array<Token> tokens;

    void add (LineKind kind, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE (EngineerPanel)
};
