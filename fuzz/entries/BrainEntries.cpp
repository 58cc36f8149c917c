// Bytes from the brain process's connection: taken into the client's read buffer as the
// socket reader takes them, then read line by line while a reply is awaited (replies,
// events, the brain's requests to the program and their withdrawals).
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "daw/agent/BrainClient.h"

#include <algorithm>

void fuzz_brain_line (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();

    BrainClient client;
    client.onEvent = [] (const juce::var&) {};
    client.onDawRequest = [] (const juce::String&, const juce::var&, int, std::function<void (const juce::var&)> reply)
    {
        reply (juce::var());
    };
    client.onDawAbandon = [] (int) {};

    // In two reads, so that a character cut between them is put together again.
    const auto half = size / 2;
    client.takeReceivedBytes (data, (int) half);
    client.takeReceivedBytes (data + half, (int) (size - half));
    client.takeReceivedBytes ("\n", 1);

    // Nothing is connected: once the buffer holds no whole line the wait ends at once. A
    // reply to the awaited id ends a wait early; the lines after it go to the next one.
    const auto lines = 1 + std::count (data, data + size, (uint8_t) '\n');

    for (std::ptrdiff_t i = 0; i < lines; ++i)
    {
        client.lastWasLost = false;
        client.awaitReply (1, 0);

        if (client.lastWasLost)
            break;
    }
}
