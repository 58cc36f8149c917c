#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <initializer_list>
#include <set>
#include <utility>

namespace brainclient_detail
{
    /** Polls a socket descriptor for writability: 1 writable, 0 not within the limit,
        -1 on error, hang-up or an invalid descriptor. */
    int pollWritable (int fd, int limitMs);

    /** Polls a socket descriptor for readability: 1 readable, 0 not within the limit, -1 on error. */
    int pollReadable (int fd, int limitMs);
}

/** One newline-delimited JSON connection to the brain process. A session window owns one
    (connected to the application's brain); the application's SharedBrain owns the
    supervising one. Only the thread that waits for an answer reads; any thread writes,
    each whole line under writeLock. Failures travel as values: a void result plus
    lastError. */
class BrainClient
{
public:
    /** The kind of a notification: a state push that may be skipped when the socket cannot
        take it at once, or a line that waits for the socket like a request. */
    enum class Push { droppable, reliable };

    /** A cancelled run that has not wound down after this long ends the wait with
        cancelExpired set (the errand worker then restarts the brain). */
    static inline int cancelWindDownMs = 45000;
    /** How long a turn's start is awaited before it is withdrawn (requestTurn's usual limit). */
    static inline int turnAckMs = 15000;
    static constexpr int connectLimitMs = 5000;
    static constexpr int authLimitMs = 10000;
    static constexpr int reliableStallMs = 2000;
    static constexpr int pushBudgetMs = 250;
    static constexpr int readPollMs = 200;

    BrainClient() = default;
    ~BrainClient();

    //==============================================================================
    // Connection
    /** Connects to the running brain at 127.0.0.1:port and authenticates with the token. */
    bool connectOnly (int port, juce::String& error, const juce::String& token);
    bool authenticate (juce::String& error);
    /** Closes the connection (connected and the cancel timer cleared); the ids go on counting. */
    void stop();

    /** Connected and authenticated (for a window's client: greeted too). */
    bool isConnected() const noexcept     { return connected.load (std::memory_order_acquire); }
    /** The connection is known to be dead. */
    bool hasDied() const noexcept         { return closed.load (std::memory_order_acquire); }
    int getPort() const noexcept          { return port; }
    /** The socket descriptor, -1 when none. */
    int getDescriptor() const noexcept;

    //==============================================================================
    // Requests and waits (the waiting thread only)
    /** Sends a request and waits for its reply; void on failure with lastError set. */
    juce::var request (const juce::String& method, const juce::var& params, int limitMs);
    /** Waits again for the reply to the last request. */
    juce::var resumeRequest (int limitMs);
    /** A request whose reply only acknowledges a turn's start; withdrawn when it does not come. */
    juce::var requestTurn (const juce::String& method, const juce::var& params, int limitMs);
    /** Waits for one of the end events; with a run id (0 or above) the limit is an idle limit
        restarted by that run's traffic, else a total. Void on failure. */
    juce::var waitForEvent (const juce::StringArray& names, int limitMs, int runId = -1);

    //==============================================================================
    // Writing (any thread)
    bool notify (const juce::String& method, const juce::var& params, Push kind);
    /** Withdraws the running turn; the wait ends at the latest cancelWindDownMs later. */
    void cancelRun();
    bool writeLine (const juce::String& lineWithNewline, bool isPush);
    bool flushTail (int budgetMs);
    void noteDroppedPush();
    /** Answers command request id; ms below 0 leaves "app_ms" out. */
    void writeReply (int id, const juce::var& result, double ms);
    /** Command request id waits for the user's confirmation (ids below 0 are not acknowledged). */
    void writeAck (int id);

    //==============================================================================
    // Reading (the waiting thread only)
    juce::String readLine (juce::uint32 startMs, int limitMs);
    juce::var awaitReply (int id, int limitMs);
    bool maybeHandleDawRequest (const juce::var& message);
    bool maybeHandleDawAbandon (const juce::var& message);
    /** Adds received bytes to the read buffer, so that the next wait sees them. */
    void takeReceivedBytes (const void* data, int length);
    /** The quick check of a working connection, without waiting: polls the socket up to
        64 times, keeping what arrives for the next wait. False (and closed set) when the
        socket errs or reads nothing twice in a row. The waiting thread only. */
    bool checkStillOpen();

    static void appendUtf8 (juce::String& text, juce::MemoryBlock& pending, const void* data, size_t length);
    static juce::String unreadableNote (int count);
    void noteUnreadable (const juce::String& line);
    /** The id of a daw_request read leniently from a line that is not JSON: the digits after
        the first "daw_request": (spaces allowed before them); -1 when there are none. */
    static int lenientRequestId (const juce::String& line);
    /** The line with every "\\u0000" escape (its backslash not itself escaped) read as "\\ufffd". */
    static juce::String withoutNulEscapes (const juce::String& line);
    /** The answer to a line holding U+0000. */
    static juce::String nulRefusal()
    {
        return "the request holds the character U+0000, which the DAW cannot read - send the text without it";
    }
    /** The whole line for a message: JSON text without raw newlines. */
    static juce::String toLine (const juce::var& message);

    /** A new message object with these properties, in this order. */
    static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties);

    //==============================================================================
    // Handlers, stored by the owner; they run on the reading thread and must not wait for it.
    std::function<void (const juce::var&)> onEvent;
    /** (command, args, turn, reply): the reply function may be called once, from any thread. */
    std::function<void (const juce::String&, const juce::var&, int, std::function<void (const juce::var&)>)> onDawRequest;
    std::function<void (int)> onDawAbandon;

    //==============================================================================
    // State read by callers right after a call
    juce::String lastError;
    bool lastErrorRetryable = true, lastWasErrorReply = false, lastWasLost = false;

    std::atomic<bool> connected { false }, closed { false }, abortWaits { false };
    /** The older name of abortWaits, used by the window's shut-down and the quit path. */
    std::atomic<bool>& stopping = abortWaits;
    std::atomic<juce::uint32> cancelSentAt { 0 };
    std::atomic<bool> cancelExpired { false }, pushTailPending { false };
    std::atomic<int> droppedPushes { 0 };
    std::atomic<int> currentDawRequest { -1 };
    int unreadableLines = 0, zeroReads = 0;

    /** Ids handed out so far: the last request's id is getLastId(). */
    int getLastId() const noexcept        { return nextId; }
    int getAwaitedId() const noexcept     { return awaitedId; }
    const juce::String& getToken() const noexcept { return token; }

private:
    juce::StreamingSocket socket;
    juce::CriticalSection writeLock;
    juce::String readBuffer;
    juce::MemoryBlock pendingBytes, pushTail;
    int nextId = 0, awaitedId = 0, port = 0;
    juce::String token;
    std::set<int> abandonedRuns;
    std::shared_ptr<int> lifeToken = std::make_shared<int> (0);
    bool awaitingRun = false;
    int awaitedRun = -1;

    void resetConnectionState();
    void clearErrorState (bool alsoCancelTimer);
    bool runIsAwaited (int runId);
    bool restartsRunClock (const juce::var& message, int runId) const;
    bool writeBytes (const char* data, size_t size, bool isPush);
    void shutDownSocket();
    juce::var parseLine (const juce::String& line);

    JUCE_DECLARE_NON_COPYABLE (BrainClient)
};
