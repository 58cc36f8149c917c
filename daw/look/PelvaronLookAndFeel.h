#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The workstation's look-and-feel: dark panels, LCD wells, lit glass keys, the theme's accent
    and the embedded Rajdhani typefaces for every framework widget. Single widgets are styled
    through component properties: "tint", "revKnob", "bipolar" (sliders), "well", "glass",
    "noBorder", "dropdown", "centred", "caps" (buttons; "noBorder" also for text editors) and
    "fieldLabel" (bar value fields). Popup menus and tooltips are drawn here too (their part is
    in PelvaronLookAndFeelMenus.cpp). Message thread only. */
class PelvaronLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PelvaronLookAndFeel();
    ~PelvaronLookAndFeel() override;

    /** Sets the framework colour ids from the current palette (again after each theme
        change); does not repaint. */
    void applyPalette();

    /** Where a slider's value arc starts, 0 to 1 of its travel: 0.5 for a bipolar one, else 0. */
    static float arcOrigin (const juce::Slider&);

    /** The number of menu scroll rails that exist (one per open menu window). */
    static int liveMenuScrollRails();

    /** Takes the keyboard focus from a text field while a menu is open and gives it back when
        the menu window goes, unless something else took the focus meanwhile. */
    class PopupFocusParker : public juce::ComponentListener
    {
    public:
        ~PopupFocusParker() override;
        void park (juce::Component& menuWindow);
        void componentBeingDeleted (juce::Component&) override;

    private:
        juce::Component::SafePointer<juce::Component> parked, watched;
    };

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool hover, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool hover, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool hover, bool down) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& text) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool scrollsUp) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight, int& width, int& height) override;
    /** A section header's size: round (26 × f) high, its text's width in a bold 10.5 × f font plus 40. */
    void getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int standardHeight, int& width, int& height,
                                                        const juce::PopupMenu::Options&);
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardHeight, int& width,
                                               int& height, const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component& window) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float pos, float minPos, float maxPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;
    /** Rotary knobs in the hardware look, or the reverb skin with "revKnob". */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

    /** The laid-out tooltip text: a bold title over a faint body when the text has a line
        break, else one plain line. */
    static juce::TextLayout tooltipLayout (const juce::String& text, float maxWidth);

private:
    PopupFocusParker focusParker;
};

/** The reverb knob skin: its colour record (rebuilt when the accent changes) and its knob. */
namespace revskin
{
    struct Theme
    {
        juce::Colour colours[34];
        float number = 4.0f;
        juce::Colour builtFor;
    };

    const Theme& theme();

    /** A knob over the area: value 0 to 1, the arc from `centre`, `ticks` scale marks (none
        for 0 or 1, none below a radius of 13); nothing below a radius of 5. */
    void knob (juce::Graphics&, juce::Rectangle<float> area, float value, bool enabled, float centre, int ticks);
}
