// The wet-insert readings of return devices: the ordinal of a device among the top-level
// return devices of a chain (nested send-return devices have none), and the two levels read
// from the chain engine's wet inserts or its send-return readings.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceChainView.h"

#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Checks two DeviceChainView functions against chain descriptions written as JSON. The ordinal
    // tells which wet insert belongs to a return device, and wetInsertLevels follows it: readings
    // come from that insert's return slot, or from the send bus when the device has no ordinal.
    // The second test fills a DeviceChain's fields by hand, so no audio has to run.
    class DawFaceReturnsWetInsert : public qtest::TempHomeTest
    {
    protected:
        /** The "entries" of a chain description written as JSON. */
        static juce::Array<juce::var> wetTestEntries (const juce::String& json)
        {
            const auto parsed = juce::JSON::parse (json);
            // Returned by value, because parsed ends with the call. Text that is not a JSON array
            // gives an empty list.
            return parsed.isArray() ? *parsed.getArray() : juce::Array<juce::var>();
        }
    };
}

TEST_F (DawFaceReturnsWetInsert, OrdinalsOfReturnDevices)
{
    const auto plain = wetTestEntries (R"([{"type":"return_reverb"},{"type":"eq"},{"type":"return_delay"},{"type":"return_reverb"}])");
    const auto nested = wetTestEntries (R"([{"type":"return_convolution"},
        {"type":"send_return","return_entries":[{"type":"return_delay"},{"type":"return_reverb"},{"type":"return_delay"}]},
        {"type":"compressor"},{"type":"return_delay"},{"type":"return_reverb"},{"type":"send_return"},{"type":"return_delay"}])");

    // The occurrence counts a type in reading order, nested devices included, while the ordinal
    // counts top-level return devices only. In nested, the two delays inside send_return are
    // occurrences 0 and 1 and give -1, so the next delay is occurrence 2 with ordinal 1, after the
    // convolution. Other types get the number of return devices before them: eq follows one reverb
    // and gives 1.
    const struct { const juce::Array<juce::var>* entries; const char* type; int occurrence, ordinal; } cases[] = {
        { &plain, "return_reverb", 0, 0 },       { &plain, "return_delay", 0, 1 },      { &plain, "return_reverb", 1, 2 },
        { &plain, "eq", 0, 1 },                  { &plain, "return_reverb", 2, -1 },    { &plain, "return_delay", 1, -1 },
        { &plain, "return_convolution", 0, -1 }, { &nested, "return_convolution", 0, 0 }, { &nested, "return_delay", 0, -1 },
        { &nested, "return_delay", 1, -1 },      { &nested, "return_delay", 2, 1 },     { &nested, "return_reverb", 0, -1 },
        { &nested, "return_reverb", 1, 2 },      { &nested, "return_delay", 3, 3 },     { &nested, "return_delay", 4, -1 },
        { &nested, "send_return", 0, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceChainView::wetInsertOrdinal (*c.entries, c.type, c.occurrence), c.ordinal) << c.type << " " << c.occurrence;

    EXPECT_EQ (DeviceChainView::wetInsertOrdinal ({}, "return_delay", 0), -1);
    // An entry without a type takes no ordinal.
    EXPECT_EQ (DeviceChainView::wetInsertOrdinal (wetTestEntries (R"([{"name":"x"},{"type":"return_delay"}])"), "return_delay", 0), 0);
}

TEST_F (DawFaceReturnsWetInsert, LevelsComeFromTheWetInsertOrTheSendReturn)
{
    auto chain = std::make_unique<DeviceChain>();

    // Wet inserts 0, 1 and 2 use return slots 4, 7 and 2.
    const int slots[3] = { 4, 7, 2 };

    for (int i = 0; i < 3; ++i)
    {
        // Stored as the slot plus one, since 0 marks an insert not in use: insert 0 stores 5 and
        // its levels lie at index 4.
        chain->wetInsertSlot[(size_t) i] = slots[i] + 1;
        chain->returnInDb[(size_t) slots[i]] = -10.0f - (float) i;
        chain->returnOutDb[(size_t) slots[i]] = -30.0f - (float) i;
    }

    chain->sendBusInDb = -6.5f;
    chain->sendBusOutDb = -24.25f;

    const auto entries = wetTestEntries (R"([{"type":"return_reverb"},
        {"type":"send_return","return_entries":[{"type":"return_delay"}]},
        {"type":"return_delay"},{"type":"return_convolution"},{"type":"return_reverb"}])");

    // return_delay 0 is nested and there is no return_reverb 5, so neither has an ordinal and both
    // read the send bus. return_reverb 1 has ordinal 3, for which no slot was set, and reads -120.
    const struct { const char* type; int occurrence; float in, wet; } cases[] = {
        { "return_reverb", 0, -10.0f, -30.0f },   { "return_delay", 1, -11.0f, -31.0f },   { "return_convolution", 0, -12.0f, -32.0f },
        { "return_delay", 0, -6.5f, -24.25f },    { "return_reverb", 1, -120.0f, -120.0f }, { "return_reverb", 5, -6.5f, -24.25f },
    };

    for (const auto& c : cases)
    {
        const auto levels = DeviceChainView::wetInsertLevels (entries, c.type, c.occurrence, *chain);
        EXPECT_EQ (levels.inDb, c.in) << c.type << " " << c.occurrence;
        EXPECT_EQ (levels.wetDb, c.wet) << c.type << " " << c.occurrence;
    }

    // A wet insert not in use reads -120 for both levels.
    chain->wetInsertSlot[1] = 0;
    const auto unused = DeviceChainView::wetInsertLevels (entries, "return_delay", 1, *chain);
    EXPECT_EQ (unused.inDb, -120.0f);
    EXPECT_EQ (unused.wetDb, -120.0f);
}
