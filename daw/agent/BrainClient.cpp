#include "BrainClient.h"

void BrainClient::cancelRun()
{
    if (isConnected())
        sendLine ("{\"method\":\"cancel\"}");
}

bool BrainClient::sendLine (const juce::String&)
{
    // The connection itself comes with the brain link; until it exists nothing is connected.
    return false;
}
