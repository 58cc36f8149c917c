/*
 * Lays out the transport row, keeps it in step with the edit by polling, and turns clicks into
 * callbacks or direct transport calls. timerCallback copies the edit's state into the buttons and
 * the signature cell and asks for a repaint when a shown value has changed; paint then reads the
 * position afresh. resized works out the cell rectangles and separators that paint relies on. The
 * loop and punch switches run both ways: a click writes to the edit, and each tick writes the
 * edit's value back to the button.
 */
#include "daw/transport/TransportBar.h"

#include "daw/agent/AgentGlow.h"
#include "daw/devices/DeviceViewWiring.h"
#include "daw/look/PelPalette.h"
#include "daw/transport/TransportPainters.h"

#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace transportbar_detail
{
    juce::String u8 (const char* text)   { return juce::String::fromUTF8 (text); }

    int numeratorAt (const te::Edit& edit, double seconds)
    {
        // The floor of 1 guards barBeatAt, which carries a full bar by subtracting this number.
        return std::max (edit.tempoSequence.getTimeSigAt (te::TimePosition::fromSeconds (seconds)).getNumerator(), 1);
    }
}

TransportBar::TransportBar (te::Edit& e) : edit (e)
{
    using transportbar_detail::u8;
    const std::tuple<IconButton*, const char*, const char*> buttons[] {
        { &returnButton, "Return to start  (Home)", "Return to start" },
        { &playButton, "Play / Pause  (Space)", "Play / Pause" },
        { &stopButton, "Stop", "Stop" },
        { &recordButton, "Record", "Record" },
        { &loopButton, "Loop", "Loop" },
        { &punchButton, "Punch in / out", "Punch in / out" },
        { &metronomeButton, "Metronome  (O)   \xe2\x80\x94   right-click for count-in / sound / rhythm", "Metronome" },
    };

    for (auto [button, tip, title] : buttons)
    {
        button->setTooltip (u8 (tip));
        button->setTitle (u8 (title));
        addAndMakeVisible (*button);
    }

    // Only these two flip their own state when clicked, and they do so before onClick runs.
    // loopPressed and punchPressed therefore read the toggle state as the wanted value; the other
    // buttons get theirs from the timer.
    loopButton.setClickingTogglesState (true);
    punchButton.setClickingTogglesState (true);

    addAndMakeVisible (tempoCell);
    addAndMakeVisible (keyCell);
    addAndMakeVisible (sigCell);
    addAndMakeVisible (autoLamp);

    // Each wrapper tests its callback when it is called, not when it is wired, so the window may
    // install or replace callbacks after construction.
    tempoCell.onCommit = [this] (double bpm) { if (onTempoCommit != nullptr) onTempoCommit (bpm); };
    tempoCell.onLive = [this] (double bpm) { if (onTempoLive != nullptr) onTempoLive (bpm); };
    tempoCell.onChangeHere = [this] (double bpm) { if (onTempoChangeHere != nullptr) onTempoChangeHere (bpm); };
    tempoCell.hereText = [this] { return tempoHereText != nullptr ? tempoHereText() : juce::String(); };
    keyCell.onPick = [this] (int item) { if (onKeyPick != nullptr) onKeyPick (item); };
    sigCell.onPick = [this] (int n, int d) { if (onSignaturePick != nullptr) onSignaturePick (n, d); };
    autoLamp.onClick = [this] { if (onReenableAutomation != nullptr) onReenableAutomation(); };
    metronomeButton.onClick = [this] { if (onMetronome != nullptr) onMetronome(); };
    metronomeButton.onRightClick = [this]
    {
        if (onMetronomeMenu != nullptr)
            onMetronomeMenu (metronomeButton.getScreenBounds());
    };
    recordButton.onClick = [this] { if (onRecord != nullptr) onRecord(); };
    playButton.onClick = [this] { playPressed(); };
    stopButton.onClick = [this] { stopPressed(); };
    returnButton.onClick = [this] { returnPressed(); };
    loopButton.onClick = [this] { loopPressed(); };
    punchButton.onClick = [this] { punchPressed(); };

    pace.runFast();
}

TransportBar::~TransportBar()
{
    // Stopped before the members go, so that no tick can reach buttons or cells already destroyed.
    stopTimer();
}

//==============================================================================
void TransportBar::resized()
{
    const auto b = getLocalBounds();
    const int x = b.getX(), y = b.getY(), W = b.getWidth(), H = b.getHeight();

    const int extra = W > 516 ? 136 : 0;
    // The 216 px are the six buttons (202) and the gap beside the well (14). With W = 700,
    // available = 700 - 136 - 216 = 348, which gives level 4, a readout of 305 and spare = 43.
    const int available = W - extra - 216;
    // Each level adds one cell to the well. Level 1 is 20 px of margin plus the 70 px time cell;
    // every further cell costs its width plus 17 px for the separator, so level 2 is 90 + 17 + 58
    // = 165. A changed cell width has to be carried into this table and into the thresholds below.
    static constexpr int widths[] { 0, 90, 165, 234, 305, 366 };
    const int level = available >= 366 ? 5 : available >= 305 ? 4 : available >= 234 ? 3 : available >= 165 ? 2 : available >= 90 ? 1 : 0;
    const int readout = widths[level];
    const int readoutTotal = readout > 0 ? readout + 14 : 0;
    const int spare = W - extra - readoutTotal - 202;

    int offset = 0;

    if (centreX < 0)
    {
        offset = std::max (0, spare / 2);
    }
    else
    {
        // 101 is half of the 202 px button row, so t is the offset that puts the row's middle on
        // centreX. The result is held between 0 and spare: with a readoutTotal of 319, centreX =
        // 430 gives 10, while centreX = 400 gives -20 and so 0, leaving the row's middle at 420.
        const int t = centreX - readoutTotal - 101;
        offset = t < 0 ? 0 : std::min (std::max (0, spare), t);
    }

    readoutWell = { x + offset, y, readout, H };
    separators.clearQuick();

    // The cells are cut from the well's inner width, 10 px in from each end.
    int cx = readoutWell.getX() + 10, left = std::max (readout, 20) - 20;
    const int h = std::max (0, H);
    // Cells are cut from left to right, and each call moves cx and reduces left, so the order of
    // calls is the order on screen. A cell is cut short rather than allowed to leave the well.
    auto takeCell = [&] (int wanted) { const int got = std::min (left, wanted); juce::Rectangle<int> r (cx, y, got, h); cx += got; left -= got; return r; };
    auto gap = [&] (int wanted) { const int got = std::min (left, wanted); cx += got; left -= got; };
    auto separatedCell = [&] (int wanted)
    {
        gap (8);
        // The line is 1 px wide at the start of the 9 px gap, which leaves 8 px free on either
        // side of it.
        separators.add (cx);
        gap (9);
        return takeCell (wanted);
    };

    timeCell = level >= 1 ? takeCell (70) : juce::Rectangle<int>();
    barBeatCell = level >= 2 ? separatedCell (58) : juce::Rectangle<int>();

    const std::pair<juce::Component*, int> cells[] { { &tempoCell, 52 }, { &keyCell, 54 }, { &sigCell, 44 } };

    for (int i = 0; i < 3; ++i)
    {
        const bool shown = level >= 3 + i;
        cells[i].first->setVisible (shown);
        // separatedCell runs for shown cells only; calling it for a hidden one would use up room
        // and leave a stray separator.
        cells[i].first->setBounds (shown ? separatedCell (cells[i].second) : juce::Rectangle<int>());
    }

    const int buttonsX = readoutWell.getX() + readout + (readout > 0 ? 14 : 0);
    const int by = y + 2, bh = std::max (H - 4, 0);
    // Each entry is a component, its distance from buttonsX and its width. The right edges 174 +
    // 28 = 202 and 296 + 48 = 344 come back in usedRight, and 202 also in the width sums above, so
    // these numbers must change together.
    const std::tuple<juce::Component*, int, int> places[] {
        { &returnButton, 0, 28 }, { &playButton, 34, 32 }, { &stopButton, 72, 28 }, { &recordButton, 106, 28 },
        { &loopButton, 140, 28 }, { &punchButton, 174, 28 }, { &metronomeButton, 216, 66 }, { &autoLamp, 296, 48 },
    };

    for (auto [c, dx, w] : places)
        c->setBounds (buttonsX + dx, by, w, bh);

    const bool wide = W > 516;
    metronomeButton.setVisible (wide);
    autoLamp.setVisible (wide);
    usedRight = buttonsX + (wide ? 344 : 202);
}

//==============================================================================
juce::String TransportBar::timeText (double seconds)
{
    // Rounding to whole milliseconds before splitting lets the carry run through all fields:
    // 59.9996 s becomes 60000 ms and reads 1:00.000, not 0:60.000. Negative times read as zero.
    const auto ms = (juce::int64) std::llround (std::max (seconds, 0.0) * 1000.0);
    return juce::String::formatted ("%d:%02d.%03d", (int) (ms / 60000), (int) ((ms / 1000) % 60), (int) (ms % 1000));
}

TransportBar::BarBeat TransportBar::barBeatAt (double seconds) const
{
    const double t = std::max (seconds, 0.0);
    const int n = transportbar_detail::numeratorAt (edit, t);
    auto [bar, beatInBar] = dawsession::barBeatFrom (edit, t, gridOrigin != nullptr ? gridOrigin() : 0.0);
    int barIndex = bar - 1;

    // A beat at or past the bar's end is moved into the next bar: beatInBar = 4.0 in bar 2 of 4/4
    // becomes bar 3, beat 1.
    if (beatInBar >= n)
    {
        ++barIndex;
        beatInBar -= n;
    }

    const int beat = (int) std::floor (beatInBar);
    // The fraction of the beat is cut into four parts. In bar 3, beatInBar = 2.6 gives beat index
    // 2 and (int) 2.4 = 2, which reads 3.3.3.
    const int quarter = (int) ((beatInBar - beat) * 4.0);
    return { barIndex + 1, beat + 1, quarter < 0 ? 1 : std::min (quarter, 3) + 1 };
}

juce::String TransportBar::barBeatText (double seconds) const
{
    const auto b = barBeatAt (seconds);
    return juce::String (b.bar) + "." + juce::String (b.beat) + "." + juce::String (b.quarter);
}

//==============================================================================
void TransportBar::timerCallback()
{
    auto& transport = edit.getTransport();
    const bool playing = transport.isPlaying();

    // 1. Play shows pause while playing.
    if (const auto wanted = playing ? IconButton::Icon::pause : IconButton::Icon::play; playButton.icon != wanted)
    {
        playButton.icon = wanted;
        playButton.repaint();
    }

    // Here and for the switches below, dontSendNotification keeps the button's onClick from
    // running; otherwise following the edit would act like a press.
    playButton.setToggleState (playing, juce::dontSendNotification);

    if (playing && notice.isNotEmpty())
        showNotice ({});

    // 2. The switches.
    const bool looping = transport.looping.get(), recording = transport.isRecording(), click = edit.clickTrackEnabled.get();
    const bool punch = edit.isPunchEnabled();
    // Packs the four switches into one number to compare with the last tick: loop and click on
    // give 1 + 8 = 9. The field starts at -1, which no combination yields, so the first tick
    // counts as a change.
    const int switchBits = (looping ? 1 : 0) | (punch ? 2 : 0) | (recording ? 4 : 0) | (click ? 8 : 0);
    bool moved = playing || recording || switchBits != lastSwitchBits;
    lastSwitchBits = switchBits;
    loopButton.setToggleState (looping, juce::dontSendNotification);
    punchButton.setToggleState (punch, juce::dontSendNotification);
    recordButton.setToggleState (recording, juce::dontSendNotification);
    metronomeButton.setToggleState (click, juce::dontSendNotification);

    // 3. The signature at the playhead.
    const double pos = transport.getPosition().inSeconds();
    const auto at = te::TimePosition::fromSeconds (pos);
    auto& sig = edit.tempoSequence.getTimeSigAt (at);

    if (const auto text = sig.getStringTimeSig(); text != sigCell.text)
    {
        sigCell.text = text;
        sigCell.repaint();
    }

    // 4.-5. The metronome's pulse flashes over the first 22 % of every beat.
    const double f = edit.tempoSequence.toBarsAndBeats (at).getFractionalBeats();
    const auto b = barBeatAt (pos);
    // At two beats a second the flash lasts 0.11 s, about three ticks at 30 Hz.
    const bool pulse = playing && click, flash = pulse && f < 0.22;

    if (pulse != metronomeButton.pulse || flash != metronomeButton.flash)
    {
        metronomeButton.pulse = pulse;
        metronomeButton.flash = flash;
        metronomeButton.repaint();
    }

    // 6. The counter.
    const int count = juce::jlimit (1, 12, sig.getNumerator());

    if (b.beat != metronomeButton.counterBeat || count != metronomeButton.counterBeats)
    {
        metronomeButton.counterBeat = b.beat;
        metronomeButton.counterBeats = count;

        if (metronomeButton.getToggleState())
            metronomeButton.repaint();
    }

    // 7. The readouts redraw only when a shown millisecond, the tempo, the origin or a state changed.
    const double origin = gridOrigin != nullptr ? gridOrigin() : 0.0;
    const double bpm = edit.tempoSequence.getBpmAt (at);
    // Mixes the shown values into one number, so a single comparison decides on the repaint. At
    // 1.5 s, origin 0, 120 BPM and playing it is 1500 * 131 + 12000 * 7 + 1 = 280501. Changes
    // smaller than a millisecond or 0.01 BPM can be cut off by the casts.
    const juce::int64 key = (juce::int64) ((pos - origin) * 1000.0) * 131 + (juce::int64) (bpm * 100.0) * 7
                          + (playing ? 1 : 0) + (recording ? 2 : 0) + (looping ? 4 : 0);

    if (key != lastPaintKey)
    {
        lastPaintKey = key;
        ++repaintsAsked;
        repaint();
        moved = true;
    }

    // A tick counts as idle only if nothing changed, no notice stands and the pointer is over
    // neither the bar nor one of its children.
    pace.tickFound (! moved && notice.isEmpty() && ! isMouseOver (true));
}

//==============================================================================
void TransportBar::stopTransport()
{
    // The first false keeps the material of a running recording instead of discarding it.
    edit.getTransport().stop (false, false, true);
}

void TransportBar::playPressed()
{
    // An installed callback replaces the whole fallback below, including the call to
    // onLeaveLauncher.
    if (onPlayPause != nullptr)
    {
        onPlayPause();
        return;
    }

    auto& transport = edit.getTransport();
    // Read before onLeaveLauncher, which may itself stop the transport. If it did, the press has
    // done its work, and the wasPlaying test keeps playback from starting again.
    const bool wasPlaying = transport.isPlaying();

    if (onLeaveLauncher != nullptr)
        onLeaveLauncher();

    if (transport.isPlaying())
        stopTransport();
    else if (! wasPlaying)
        transport.play (false);
}

void TransportBar::stopPressed()
{
    if (onStop != nullptr)
    {
        onStop();
        return;
    }

    if (onLeaveLauncher != nullptr)
        onLeaveLauncher();

    // Stopping comes before the rewind, so the playhead does not jump to the start while still
    // playing.
    stopTransport();
    edit.getTransport().setPosition (te::TimePosition());
}

void TransportBar::returnPressed()
{
    // While the hold answers true the press does nothing at all, and neither callback runs.
    if (hold.holds (edit, false))
        return;

    if (onLeaveLauncher != nullptr)
        onLeaveLauncher();

    edit.getTransport().setPosition (te::TimePosition());

    if (onReturnedToStart != nullptr)
        onReturnedToStart();
}

void TransportBar::loopPressed()
{
    auto& transport = edit.getTransport();

    if (hold.holds (edit, true))
    {
        // The click has already flipped the button, so a refused change has to put the edit's
        // value back.
        loopButton.setToggleState (transport.looping.get(), juce::dontSendNotification);
        return;
    }

    const bool on = loopButton.getToggleState();

    // A missing property reads as its default and may already equal the wanted value. Writing it
    // anyway stores the choice in the state.
    if (transport.looping.get() != on || ! transport.state.hasProperty (te::IDs::looping))
        transport.looping = on;

    // Looping needs a range with some length. One under 10 ms is replaced by the whole edit, or by
    // the first second if the edit is shorter than that.
    if (on && transport.getLoopRange().getLength().inSeconds() < 0.01)
        transport.setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (std::max (edit.getLength().inSeconds(), 1.0)) });
}

void TransportBar::punchPressed()
{
    const bool on = punchButton.getToggleState();

    // Follows the same rule as the loop switch: the value is also written when the state does not
    // hold the property yet.
    if (edit.isPunchEnabled() != on || ! edit.getTransportState().hasProperty (te::IDs::recordPunchInOut))
        edit.setPunchEnabled (on);
}

//==============================================================================
void TransportBar::paint (juce::Graphics& g)
{
    // At level 0 the well has no width, so there are neither cells nor separators to draw.
    if (readoutWell.getWidth() < 1 || readoutWell.getHeight() < 1)
        return;

    const double pos = edit.getTransport().getPosition().inSeconds();

    if (! timeCell.isEmpty())
        transportbar::drawCell (g, timeCell, timeText (pos), "TIME", 14.5f, transportbar::kStateInk, 12, 8.0f);

    if (! barBeatCell.isEmpty())
        transportbar::drawCell (g, barBeatCell, barBeatText (pos), transportbar_detail::u8 ("BAR\xc2\xb7" "BEAT"), 14.5f,
                                transportbar::kStateInk, 12, 8.0f);

    g.setColour (PelPalette::lcdText.withAlpha (0.1f));

    for (auto sx : separators)
        g.fillRect (sx, readoutWell.getY() + 6, 1, readoutWell.getHeight() - 12);
}

void TransportBar::showNotice (const juce::String& text)
{
    // The same text again costs no repaint, so callers may repeat a notice or clear an empty one
    // freely.
    if (text == notice)
        return;

    notice = text;
    playButton.setTooltip (text);
    repaint();
}

void TransportBar::paintOverChildren (juce::Graphics& g)
{
    // Drawn here rather than in paint because the tempo, key and signature cells are child
    // components and would cover it.
    if (notice.isNotEmpty() && ! readoutWell.isEmpty())
    {
        // Over the clock, which does not run while the notice stands.
        const auto area = readoutWell.reduced (2);
        g.setColour (juce::Colour (0xf0241a12));
        g.fillRoundedRectangle (area.toFloat(), 3.0f);
        g.setColour (juce::Colour (0xffffb347));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawFittedText (notice, area.reduced (6, 0), juce::Justification::centred, 2, 0.8f);
    }

    auto& glow = agentglow::Registry::global();

    if (! glow.anyActiveWithPrefix ({}))
        return;

    // The glow is looked up under names such as transport:play, so these strings must match those
    // used where a glow is started.
    for (auto [button, part] : { std::pair<juce::Component*, const char*> { &playButton, "play" }, { &stopButton, "stop" },
                                 { &recordButton, "record" }, { &loopButton, "loop" } })
        if (const float level = glow.level (juce::String ("transport:") + part); level > 0.0f)
            agentglow::drawGlow (g, button->getBounds().toFloat(), level, 6.0f);

    if (const float level = glow.level ("transport:readout"); level > 0.0f && ! readoutWell.isEmpty())
        agentglow::drawGlow (g, juce::Rectangle<float> ((float) readoutWell.getX() + 1.0f, (float) readoutWell.getY() + 1.0f,
                                                        std::max ((float) readoutWell.getWidth() - 2.0f, 0.0f),
                                                        std::max ((float) readoutWell.getHeight() - 2.0f, 0.0f)),
                            level, 5.0f);
}
