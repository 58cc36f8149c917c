#pragma once

#include "daw/agent/FeedMove.h"
#include "daw/agent/panel/FeedText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The assistant's chat panel. Its feed is the conversation: a list of blocks (the user's
    lines, the assistant's prose, status lines, tool lines, moves, questions, plans, the
    live row of a run and the action rows under it) that the rest of the program writes
    through the feed calls below, and that the transcript of a chat session is written
    from and read back into. Message thread. */
class EngineerPanel : public juce::Component,
                      private juce::Timer
{
public:
    EngineerPanel();
    ~EngineerPanel() override;

    /** One agent move as the feed shows it. */
    using Move = dawagent::FeedMove;

    /** How a tool line folds into the like line before it: lines with one non-empty key
        fold; the head labels the folded line, the unit is what it counts, the item is
        this call's short text. */
    struct ToolFold
    {
        juce::String key, head, unit, item;
    };

    /** One observation card of the empty feed: the finding, its action caption and the
        message sent when it is clicked. */
    struct Obs
    {
        juce::String text, action, prompt;
    };

    /** The feed: the block list, its live row and its measuring. */
    class FeedView : public juce::Component,
                     public juce::TooltipClient
    {
    public:
        explicit FeedView (EngineerPanel& owner);

        enum Kind : juce::int32 { user = 0, status, live, move, tool, prose, delta, verbs, meta, question, plan };

        struct Block
        {
            juce::int32 kind = status;
            juce::String text;
            juce::String moveType, dev, stem, track;
            juce::uint32 colour = 0;
            juce::String value, why;
            bool preview = false;
            juce::String verb;
            juce::String was, now;
            bool hasMoves = false, offerCompare = false, offerDoIt = false, offerRetry = false;
            juce::var proposal;
            juce::String proposalText, retryText, retryInput;
            bool retryAsk = false, offerSkip = false, offerPrint = false;
            juce::String printBrief, jumpStem, jumpType, undoId;
            juce::uint32 revealAt = 0;
            bool folded = false, midRun = false, searchHit = false, showWhy = false, streaming = false;
            juce::String toolVerb, target, toolWas, toolNow;
            juce::StringArray detail;
            juce::String toolKey;
            ToolFold fold;
            juce::StringArray foldItems;
            juce::int32 foldCount = 1;
            bool failed = false, noResult = false;
            juce::int32 pendingCall = 0;
            juce::StringArray soundNames, soundNotes, soundFiles;
            juce::StringArray pictureFiles;
            std::vector<std::pair<int, int>> pictureSizes;
            juce::int32 statusWidth = -1, statusHeight = 0;
            bool ephemeral = false;
            juce::String turn;
            juce::StringArray options;
            juce::int32 answered = -1;
            juce::StringArray steps;
            juce::int32 current = 0;
            juce::Array<int> doneSteps;
            feedtext::Layout layout;

            Block() = default;
            Block (Block&&) = default;
            Block& operator= (Block&&) = default;

            /** The texts the session search looks through, joined by single blanks. */
            juce::String searchText() const;

            /** A move block from a move, revealed from the given time. */
            static Block move (const Move& m, juce::uint32 revealAt);
            /** A plan block. */
            static Block plan (const juce::String& turn, const juce::StringArray& steps, int current,
                               const juce::Array<int>& done, juce::uint32 revealAt);

            JUCE_DECLARE_NON_COPYABLE (Block)
        };

        /** One click zone of the last paint: the block, its area in feed coordinates and
            the action code (0 "undo run", 1 "a/b", 2 "jump", 3 "do it", 4 "retry",
            5 "skip", 6 "STOP", 7 "print to audio + auto mix", -1 a move's row, -2 the
            head of an exchange, 100 + i an answer, 200 + i a sound, 300 + i a picture). */
        struct Zone
        {
            juce::int32 block = -1;
            juce::Rectangle<int> area;
            juce::int32 code = 0;
        };

        std::vector<Block> blocks;
        int liveIndex = -1;
        juce::uint32 liveStartMs = 0;
        int laidOutWidth = 0;
        int hoverBlock = -1, hoverAction = -1, hoverStarter = -1, hoverObservation = -1;
        /** The zones the last paint of a non-empty feed drew, in paint order. */
        std::vector<Zone> zones;
        /** The "a/b" word is held down. */
        bool compareHeld = false;

        // ---- the start screen of an empty feed
        /** The observation cards the screen types out. */
        juce::Array<Obs> observations;
        /** When the current observations arrived (0: shown without typing). */
        juce::uint32 observationsShownAt = 0;
        /** The starter prompts and observation action phrases of the last paint of the screen. */
        juce::Array<juce::Rectangle<int>> starterZones, observationZones;
        /** The three starter prompts, in order. */
        static const juce::StringArray& starterPrompts();
        /** The count after the track row: "+" and the names not drawn, then "· " and the count. */
        static juce::String trackCountText (int drawn, int known);
        void paintConsole (juce::Graphics& g);

        // ---- painting
        void paint (juce::Graphics& g) override;
        void paintBlock (juce::Graphics& g, Block& block, int index, juce::Rectangle<int> area, juce::uint32 nowMs);
        void paintPictures (juce::Graphics& g, const Block& block, int index, int x, int y);
        static void promptMark (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour c);
        /** The one-line summary of the exchange whose user line is at index. */
        juce::String foldSummary (int index) const;
        static juce::Font proseFont();
        static juce::Font rowFont();
        /** The feed still needs frames: a live run, observations being typed, a block revealing. */
        bool animating() const;

        // ---- the mouse
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        juce::String getTooltip() override;
        juce::String tooltipAt (juce::Point<int> p) const;
        /** Scrolls so that the block's top lands 60 px below the top of the view. */
        void scrollBlockIntoView (int index);

        /** The live row's texts: the upper-case label and the clock line (pass, run time, spend). */
        struct LiveText
        {
            juce::String label, clock;
        };
        static LiveText liveText (const juce::String& runText, juce::uint32 runMs, double costUsd, bool estimate);
        /** Minutes, ":" and two-digit seconds of a run time in milliseconds. */
        static juce::String runClock (juce::uint32 runMs);

        /** Appends a block, trims the list past 1240 blocks into the saved head, relayouts. */
        void add (Block block);
        /** Appends the live row of a run and scrolls to the bottom. */
        void beginLive();
        /** Removes the live row when there is one. */
        void removeLive();
        /** Removes one block, keeping the live row and the stream's block where they were. */
        void removeAt (int index);
        /** Measures every block again and sizes the feed. */
        void relayout();
        /** Measures at a new width: every cached text and status height is laid out again. */
        void setLaidOutWidth (int width);
        /** The block's height at the laid-out width. */
        int blockHeight (Block& block);
        /** The height of all blocks shown (the content height). */
        int contentHeight() const noexcept   { return content; }
        /** The result text a tool line shows. */
        static juce::String toolResult (const Block& block);
        /** The verb a move row shows. */
        static juce::String moveVerb (const Move& move);
        static juce::TextLayout statusLayout (const juce::String& text, int width);
        static juce::Font whyFont();
        /** Scrolls the viewport the feed sits in to its end. */
        void scrollToBottom();

    private:
        EngineerPanel& panel;
        int content = 0;

        juce::Viewport* viewport() const;
    };

    FeedView feed;

    // ---- line calls
    /** Routes a line by its first character: "⚠" a passing warning, "·" a status line,
        "▸" a user line, anything else the assistant's reply. */
    void append (const juce::String& text);
    void userLine (const juce::String& text);
    void statusLine (const juce::String& text, bool endsTurn = false);
    void midTurnStatus (const juce::String& text);
    void chatReply (const juce::String& text);
    void errorLine (const juce::String& message, bool offerRetry, const juce::String& retryText, bool retryAsk);
    bool collapseRepeatedStatus (const juce::String& text, bool ephemeral);
    static bool isErrorStatus (const juce::String& text);
    void echoUser (const juce::String& text);
    void midRunLine (const juce::String& text, bool isUser);
    /** Inserts a block just before the live row (appends without one); its index. */
    int insertLive (FeedView::Block block);
    /** The prose of the last turn. */
    juce::String lastReplyText() const;
    /** A spend in US dollars: "≈ API $" for an estimate, else "$", with that many decimals. */
    static juce::String spendText (double usd, int decimals, bool estimate);

    // ---- runs
    void beginRun (const juce::String& workingText);
    void endRun (const juce::Array<Move>& moves, const juce::String& reply, const juce::String& deltaWas,
                 const juce::String& deltaNow, const juce::String& metaExtra, bool offerCompare, const juce::String& undoId);
    void askPreview (juce::Array<Move> moves, const juce::String& reply, bool offerSkip, const juce::var& proposal,
                     const juce::String& proposalText);
    void offerUndoRun (const juce::String& undoId);
    void offerPrintMidi (const juce::String& brief);
    void recoveredMoves (const juce::Array<Move>& moves, const juce::String& status);
    void liveMove (const Move& move);
    void deltaLine (const juce::String& was, const juce::String& now);
    int toolCall (const juce::String& key, const juce::String& verb, const juce::String& target, const juce::String& was,
                  const juce::String& now, const juce::StringArray& detail, const ToolFold& fold);
    void toolDone (int callNumber, bool ok, const juce::String& was, const juce::String& now, const juce::String& error);
    void question (const juce::String& turn, const juce::String& text, const juce::StringArray& options);
    void plan (const juce::String& turn, const juce::StringArray& steps, int current, const juce::Array<int>& done);
    void foldIntoRun (size_t index);
    /** The tool line waiting under that call number, or null. */
    FeedView::Block* pendingTool (int callNumber);
    /** Closes the waiting tool line of that call number without a result, showing reason. */
    void settleTool (int callNumber, const juce::String& reason);
    bool isLive() const noexcept                          { return feed.liveIndex >= 0; }
    /** The 30 Hz animation timer runs. */
    bool animationRunning() const noexcept                { return isTimerRunning(); }

    // ---- the feed's actions (an index past the end does nothing)
    bool pressDoIt (size_t index);
    bool pressRetry (size_t index);
    bool pressPrintMidi (size_t index);
    void pressPicture (size_t index, int picture);
    void pressSound (size_t index, int sound);
    void answerQuestion (size_t index, int option);
    /** Sends observation index of the empty feed as the user's message. */
    void runObservation (int index);
    /** Puts a starter prompt into the composer in place of what was typed, caret at its end. */
    void putStarter (const juce::String& prompt);

    /** The composer's message box. */
    juce::TextEditor editor;

    // ---- streamed reply text
    void streamDelta (const juce::String& turnId, const juce::String& delta);
    void flushStream();
    bool streamSeal (const juce::String& finalText);
    juce::String unstreamedTail (const juce::String& finalText) const;
    static juce::String flattenWords (const juce::String& text);
    static int countWords (const juce::String& text);

    juce::String streamTurn;
    int streamBlock = -1;
    juce::String streamShown, streamPending, streamAll;
    bool streamActive = false;

    juce::int32 toolSeq = 0;
    juce::String runText;
    double runCostUsd = -1.0;
    juce::int32 liveMoves = 0;
    bool historyDirty = false;
    bool spendIsEstimate = false;
    /** The last message sent from the composer (the retry row echoes it). */
    juce::String lastSentInput;

    // ---- transcripts
    juce::var blockToVar (const FeedView::Block& block) const;
    void addToSavedHead (const juce::var& entry);
    void writeHistoryJson (juce::OutputStream& out) const;
    /** Rebuilds the feed from a transcript, appending to the blocks (clear the feed first). */
    void loadHistory (const juce::var& transcript);
    static void picturesFromVar (const juce::var& entry, FeedView::Block& block);

    juce::MemoryOutputStream savedHead;
    int savedHeadEntries = 0, savedHeadUserEntries = 0;
    juce::String savedHeadBrief;

    /** Empties the feed, the stream and the saved head (a new chat session). */
    void clearFeed();
    bool feedIsEmpty() const noexcept                     { return feed.blocks.empty(); }

    /** One block as tests and reports read it: its kind and the text it shows. */
    struct Listed
    {
        int kind = 0;
        juce::String text;
    };
    std::vector<Listed> listBlocks() const;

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
    void setTracks (const juce::Array<KnownTrack>& known)
    {
        knownTracks = known;

        if (feedIsEmpty())
            feed.repaint();
    }
    const juce::Array<KnownTrack>& getTracks() const noexcept { return knownTracks; }
    juce::Array<KnownTrack> knownTracks;

    /** Takes the cards unless they hold the same texts as the shown ones (then the typing
        is not started again). */
    void setObservations (const juce::Array<Obs>& cards);

    /** The file of a stored picture name: "~/…" and absolute paths as they are, else
        under the chats folder (the empty file without one). */
    juce::File pictureFile (const juce::String& name) const;
    /** Draws a picture file into r, reduced to fit and centred (a crossed box without one). */
    static void paintThumb (juce::Graphics& g, const juce::File& file, juce::Rectangle<int> r);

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

    /** Appends a token unless one of the same kind and target is there. */
    void addToken (const juce::String& kind, const juce::String& target, const juce::String& label, juce::Colour colour,
                   const juce::String& hint);
    /** Drops the track and device tokens whose target is gone (saying so in the feed) and
        takes the resolver's label, hint and colour for the others. */
    void refreshTokens();
    /** A renamed track: its track tokens and the device tokens on it follow the new name. */
    void retargetTokens (const juce::String& oldName, const juce::String& newName);
    const juce::Array<Token>& getTokens() const noexcept  { return tokens; }

    // ---- what the panel asks of the window (an unset callback is never called)
    std::function<void (const juce::String& message, bool agentMode)> onSend;
    std::function<void (const juce::String& brief)> onAutoMix;
    std::function<void()> onReference;
    std::function<void (const juce::String& model, const juce::String& effort)> onLlmChanged;
    std::function<void (bool fast)> onFastChanged;
    std::function<void (bool agentMode)> onModeChanged;
    std::function<void()> onCancelRun;
    /** Plays the sound, or stops it while it plays. */
    std::function<void (const juce::String& path)> onPlaySound;
    std::function<bool (const juce::String& path)> isSoundPlaying;
    std::function<bool (const juce::File&)> acceptsPictureFile;
    std::function<void (const juce::StringArray& paths)> onPictureFiles;
    /** Attaches pasted pictures; true when it took the key. */
    std::function<bool()> onPastePictures;
    std::function<void (const juce::File&)> onOpenPicture;
    /** The folder the edit's chat pictures are stored under. */
    std::function<juce::File()> chatsFolder;
    std::function<void()> onVoice;
    std::function<void()> onStopDictation;
    std::function<void (const juce::String& gesture)> onUndoMove;
    /** The mix as it was before the run (true) and back (false). */
    std::function<void (bool before)> onCompare;
    std::function<void (const juce::String& target, const juce::String& device)> onJump;
    std::function<void()> onAttach;
    std::function<bool (const juce::var& plan, const juce::String& text)> onApplyPlan;
    std::function<void()> onSkip;
    std::function<bool (const juce::String& message, bool askMode)> onRetry;
    std::function<bool (const juce::String& brief)> onPrintMidi;
    /** A sent message and a retried one are added to the feed. */
    bool echoUserLines = true;
    /** The Ask and Agent buttons show. */
    bool showModeToggle = true;
    /** No agent turn runs and the errand thread is idle. */
    std::function<bool()> isIdle;
    /** Re-resolves a track or device token (kind, target); set by the window. */
    std::function<TokenResolution (const juce::String&, const juce::String&)> resolveToken;
    std::function<void()> onNewSession;
    std::function<void (const juce::String& id)> onOpenSession;
    std::function<void (const juce::String& id, const juce::String& title)> onRenameSession;
    std::function<void (const juce::String& id)> onDeleteSession;
    std::function<void (bool open)> onRailOpenChanged;
    std::function<juce::var (const juce::String& query)> onSearchSessions;

    /** Agent mode (true) or Ask mode (false). */
    bool agentMode = true;
    /** A feed sound was started and may still play. */
    bool soundPlaying = false;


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
    /** The working state changed: the timer runs to pulse the status light. */
    void workingChanged()                                 { startAnimation(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Viewport feedViewport;
    bool rail = true;
    juce::var sessionList;
    juce::Array<Token> tokens;

    void timerCallback() override;
    /** Starts the 30 Hz animation timer when it is not running. */
    void startAnimation();
    /** Ends the block that receives streamed prose: later text starts a new one. */
    void endStreamBlock();
    void resetStream();

    JUCE_DECLARE_NON_COPYABLE (EngineerPanel)
};
