#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine::mackie
{

// Keys and lights are notes on MIDI channel 1: velocity 127 pressed / lit, 0 released /
// off, 1 blinking. Strip keys come in banks of eight, one note per strip.
inline constexpr int numStrips          = 8;
inline constexpr int recArmFirst        = 0x00;
inline constexpr int soloFirst          = 0x08;
inline constexpr int muteFirst          = 0x10;
inline constexpr int selectFirst        = 0x18;
inline constexpr int vPotPushFirst      = 0x20;

inline constexpr int assignTrack        = 0x28;
inline constexpr int assignSend         = 0x29;
inline constexpr int assignPan          = 0x2a;
inline constexpr int assignPlugin       = 0x2b;
inline constexpr int assignEQ           = 0x2c;
inline constexpr int assignInstrument   = 0x2d;
inline constexpr int bankLeft           = 0x2e;
inline constexpr int bankRight          = 0x2f;
inline constexpr int channelLeft        = 0x30;
inline constexpr int channelRight       = 0x31;
inline constexpr int flip               = 0x32;
inline constexpr int globalView         = 0x33;
inline constexpr int nameValue          = 0x34;
inline constexpr int smpteBeats         = 0x35;
inline constexpr int functionFirst      = 0x36;   // F1 .. F8
inline constexpr int numFunctionKeys    = 8;

inline constexpr int shift              = 0x46;
inline constexpr int option             = 0x47;
inline constexpr int control            = 0x48;
inline constexpr int alt                = 0x49;
inline constexpr int automationRead     = 0x4a;
inline constexpr int automationWrite    = 0x4b;
inline constexpr int automationTrim     = 0x4c;
inline constexpr int automationTouch    = 0x4d;
inline constexpr int automationLatch    = 0x4e;
inline constexpr int group              = 0x4f;
inline constexpr int save               = 0x50;
inline constexpr int undo               = 0x51;
inline constexpr int cancel             = 0x52;
inline constexpr int enter              = 0x53;
inline constexpr int marker             = 0x54;
inline constexpr int nudge              = 0x55;
inline constexpr int cycle              = 0x56;
inline constexpr int drop               = 0x57;
inline constexpr int replace            = 0x58;
inline constexpr int click              = 0x59;
inline constexpr int solo               = 0x5a;
inline constexpr int rewind             = 0x5b;
inline constexpr int fastForward        = 0x5c;
inline constexpr int stop               = 0x5d;
inline constexpr int play               = 0x5e;
inline constexpr int record             = 0x5f;
inline constexpr int cursorUp           = 0x60;
inline constexpr int cursorDown         = 0x61;
inline constexpr int cursorLeft         = 0x62;
inline constexpr int cursorRight        = 0x63;
inline constexpr int zoom               = 0x64;
inline constexpr int scrub              = 0x65;
inline constexpr int faderTouchFirst    = 0x68;
inline constexpr int masterFaderTouch   = 0x70;

inline constexpr int velocityOn         = 0x7f;
inline constexpr int velocityOff        = 0x00;

// Faders are pitch bend, one MIDI channel per strip; the master fader is on channel 9.
inline constexpr int masterFaderChannel = 9;      // 1-based, as juce::MidiMessage counts
inline constexpr int maxFaderValue      = 16383;  // 14 bits

// V-pots send relative CCs: bit 6 set turns anticlockwise, bits 0-5 count the ticks.
inline constexpr int vPotFirstCC        = 0x10;
inline constexpr int jogWheelCC         = 0x3c;
inline constexpr int relativeSignBit    = 0x40;
inline constexpr int relativeTicksMask  = 0x3f;

// V-pot LED rings: CC 0x30 + strip; bits 4-5 the mode, bits 0-3 the lit position (1..11).
inline constexpr int vPotRingFirstCC    = 0x30;
inline constexpr int ringModeDot        = 0x00;
inline constexpr int ringModeWrap       = 0x20;   // fills from the left up to the value
inline constexpr int ringPositions      = 11;

// Display: F0 00 00 66 <device> 12 <offset> <ascii...> F7, two rows of 56 characters.
inline constexpr juce::uint8 sysexManufacturer[] = { 0x00, 0x00, 0x66 };
inline constexpr juce::uint8 deviceMCU          = 0x14;
inline constexpr juce::uint8 deviceExtender     = 0x15;
inline constexpr juce::uint8 lcdCommand         = 0x12;
inline constexpr int lcdRowLength               = 56;
inline constexpr int lcdCharsPerStrip           = 7;

/** The signed tick count of a relative (V-pot or jog) controller value. */
inline int relativeTicks (int value)
{
    const int ticks = value & relativeTicksMask;
    return (value & relativeSignBit) != 0 ? -ticks : ticks;
}

} // namespace tracktion::engine::mackie
