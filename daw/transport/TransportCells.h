#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The song tempo at the playhead: drag or scroll to nudge it, double-click to type it. It
    reports through its callbacks and changes nothing itself. */
class TempoCell : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::Timer
{
public:
    TempoCell();
    ~TempoCell() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseEnter (const juce::MouseEvent&) override   { repaint(); }
    void mouseExit (const juce::MouseEvent&) override    { repaint(); }

    /** Reads the typed text and commits it when it lies in 20 … 300 BPM; closes the editor. */
    void commitEdit();
    /** Opens the inline editor on the shown tempo (what a double-click does). With `here`
        the typed tempo goes to onChangeHere: a tempo change at the playhead's bar. */
    void openEditor (bool here = false);
    /** The right-click menu: type the song's tempo, or a change of tempo at the playhead. */
    void showMenu();
    /** True while a drag runs, the editor is open or a wheel change waits to be committed:
        the session timer then leaves `bpm` alone. */
    bool busy() const                                { return dragging || editor != nullptr || isTimerRunning(); }
    bool wheelCommitPending() const                  { return isTimerRunning(); }

    std::function<void (double)> onCommit, onLive;
    /** A typed tempo from "Change Tempo Here": the window places it at the playhead's bar. */
    std::function<void (double)> onChangeHere;
    /** Where "Change Tempo Here" would place the change ("bar 9"); empty: not offered. */
    std::function<juce::String()> hereText;
    /** True while the open editor types a change at the playhead rather than the tempo. */
    bool editingHere = false;
    double bpm = 120.0;
    bool dragging = false;
    double dragStartBpm = 120.0;
    std::unique_ptr<juce::TextEditor> editor;

    static constexpr int wheelCommitMs = 350;

private:
    /** When the wheel commit is due (millisecond counter): the timer only polls it, so the
        commit comes no earlier than 350 ms after the last step. */
    double wheelDueMs = 0.0;
    void timerCallback() override;
    void closeEditor();

    /** A closed editor is kept until the next one opens: it may be closing from inside its
        own key or focus handler. */
    std::unique_ptr<juce::TextEditor> closedEditor;
};

/** The project key, or the key measured in the song; a click offers the 24 keys. */
class KeyCell : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    KeyCell();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override   { repaint(); }
    void mouseExit (const juce::MouseEvent&) override    { repaint(); }

    /** "Major" with 1 … 12 (C major … B major), then "Minor" with 13 … 24 (each sets the
        song's key), then the submenu "Transpose the Audio To" with the same keys from
        transposeItemBase + 1 on. */
    static juce::PopupMenu buildMenu();
    static constexpr int transposeItemBase = 100;
    /** What the menu's result does: calls `onPick` for a result above 0. */
    void takeResult (int result);

    std::function<void (int)> onPick;
    juce::String text;
};

/** The time signature at the playhead; a click offers eight signatures. */
class SigCell : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    SigCell();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override   { repaint(); }
    void mouseExit (const juce::MouseEvent&) override    { repaint(); }

    /** The eight signatures (ids 1 … 8), the one equal to `text` ticked. */
    juce::PopupMenu buildMenu() const;
    /** What the menu's result does: splits the chosen signature and calls `onPick`. */
    void takeResult (int result);

    static const juce::StringArray& signatures();

    std::function<void (int, int)> onPick;
    juce::String text;
};

/** Lights while a hand move overrides an automation lane; clicking it then re-enables them. */
class AutoLamp : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    AutoLamp();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The cursor and tooltip for `lit`. */
    void refreshHint();

    std::function<void()> onClick;
    bool lit = false;
};
