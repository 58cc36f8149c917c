/*
 * Runs the frame of the preferences panel: a column of category buttons on the left, a header, and
 * a viewport that shows one page at a time. A category's index ties together its text, its button
 * and its page, and the page builders rely on the same numbers. The constructor creates buttons
 * and pages before it runs the builders and selects the first category, and refreshAll later
 * fetches new data and fills the pages again. Page heights follow their content, and a listener on
 * the device selector keeps the Audio page in step when the selector changes. Destruction runs in
 * a fixed order, because the viewport and the Audio page refer to components they do not own.
 */
#include "daw/prefs/PrefsPanel.h"

#include "daw/look/PelPalette.h"

namespace dawprefs
{
    namespace
    {
        // Plain pointers keep the table constexpr; the bytes are UTF-8 and become juce::String
        // only when they are read.
        struct CategoryText
        {
            const char* name;
            const char* sentence;
        };

        // The order is fixed by the builders, which address their pages by number, such as
        // pages[7] for "Files & Updates". Moving a row means changing those numbers as well.
        constexpr CategoryText categoryTexts[PrefsPanel::numCategories] = {
            { "Audio", "Output device, sample rate, buffer size, and how much of the machine the engine may use." },
            { "MIDI", "Which MIDI inputs play your instruments, and what the transport syncs to." },
            { "Control Surfaces", "Hardware controllers bound to the transport, faders and pans." },
            { "Recording", "Input monitoring, the recorded file format, and input latency compensation." },
            { "Editing", "The grid, snapping, follow, undo depth and clip edge fades." },
            { "Appearance", "Skin, meter style, interface size \xe2\x80\x94 and whether tooltips like this one appear." },
            { "Agent", "Which model the engineer thinks with, how hard, and whether it applies its own changes." },
            { "Files & Updates", "Where projects live, auto-save, export defaults, plug-in scanning and updates." },
            { "About", "Version, licence, and the third-party notices." },
        };
    }

    juce::String PrefsPanel::categoryName (int index)
    {
        return juce::isPositiveAndBelow (index, numCategories) ? juce::String::fromUTF8 (categoryTexts[index].name)
                                                               : juce::String();
    }

    juce::String PrefsPanel::categoryTip (int index)
    {
        // The name forms the first line and the sentence the second; an index out of range gives
        // an empty string, as in categoryName.
        return juce::isPositiveAndBelow (index, numCategories)
                   ? categoryName (index) + "\n" + juce::String::fromUTF8 (categoryTexts[index].sentence)
                   : juce::String();
    }

    juce::var PrefsPanel::arg1 (const juce::String& key, const juce::var& value)
    {
        // The var takes shared ownership of the object by reference count, so nothing has to
        // delete it. Callers can add further properties through getDynamicObject, as sendSync
        // does.
        auto* o = new juce::DynamicObject();
        o->setProperty (key, value);
        return juce::var (o);
    }

    //==============================================================================
    void PrefsPanel::CatButton::paintButton (juce::Graphics& g, bool highlighted, bool)
    {
        auto area = getLocalBounds();
        juce::Colour textColour;

        // The toggle state marks the current category and is set by showCategory. Only that button
        // gets the accent bar; an unselected one without the mouse over it fills nothing and lets
        // the column show through.
        if (getToggleState())
        {
            g.setColour (PelPalette::panelHi.withMultipliedAlpha (highlighted ? 0.7f : 0.55f));
            g.fillRect (area);
            g.setColour (PelPalette::accent);
            g.fillRect (0, 0, 2, getHeight());
            textColour = highlighted ? PelPalette::text.brighter (0.25f) : PelPalette::text;
        }
        else
        {
            if (highlighted)
            {
                g.setColour (PelPalette::panelHi.withMultipliedAlpha (0.25f));
                g.fillRect (area);
            }
            textColour = highlighted ? PelPalette::textDim : PelPalette::textFaint;
        }

        g.setColour (textColour);
        g.setFont (juce::Font (12.5f));
        g.drawText (getButtonText(), area.withTrimmedLeft (12), juce::Justification::centredLeft, true);
    }

    //==============================================================================
    struct PrefsPanel::SelectorWatch : juce::ComponentListener
    {
        // Registers itself here and unregisters in the destructor, so the selector must outlive
        // the watch.
        SelectorWatch (PrefsPanel& p, juce::Component& s) : panel (p), selector (s)  { selector.addComponentListener (this); }
        ~SelectorWatch() override                                                     { selector.removeComponentListener (this); }

        // Plain moves are ignored, as they cannot change the height the entry needs.
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override  { if (wasResized) panel.selectorChanged(); }
        void componentChildrenChanged (juce::Component&) override                        { panel.selectorChanged(); }

        PrefsPanel& panel;
        juce::Component& selector;
    };

    void PrefsPanel::selectorChanged()
    {
        auto& audio = *pages[0];

        for (auto& entry : audio.entries)
        {
            // Only the selector's own entry is of interest; headers, notes and rows are passed
            // over.
            if (entry.component != deviceSelector.get() || deviceSelector == nullptr)
                continue;

            const int height = selectorEntryHeight (*deviceSelector);

            // This also ends the recursion: laying out the page can resize the selector, which
            // calls back into this method, and by then the stored height already matches.
            if (height == entry.height)
                return;

            entry.height = height;
            audio.resized();

            // A hidden page needs no sizing now, because showCategory sizes it when it is opened.
            if (currentCategory == 0)
                sizeCurrentPage();

            return;
        }
    }

    //==============================================================================
    PrefsPanel::PrefsPanel (Prefs& livePrefs, PanelData panelData, Callbacks panelCallbacks,
                            std::unique_ptr<juce::Component> selector)
        : prefs (livePrefs), data (std::move (panelData)), callbacks (std::move (panelCallbacks)),
          deviceSelector (std::move (selector))
    {
        for (int i = 0; i < numCategories; ++i)
        {
            auto button = std::make_unique<CatButton> (categoryName (i));
            // A click must not flip the button by itself. showCategory sets all the states, so
            // clicking the current category again leaves it selected.
            button->setClickingTogglesState (false);
            button->setTooltip (categoryTip (i));
            button->onClick = [this, i] { showCategory (i); };
            addAndMakeVisible (*button);
            categoryButtons[(size_t) i] = std::move (button);
        }

        for (auto& p : pages)
            p = std::make_unique<detail::Page>();

        viewport.setScrollBarsShown (true, false);
        addAndMakeVisible (viewport);

        // Buttons and pages have to exist by now: the builders fill the pages, and showCategory
        // and the resize that setSize causes use both.
        runBuilders();
        showCategory (0);
        setSize (760, 560);

        // Attached last, so that the selector's resizes during construction do not reach
        // selectorChanged.
        if (deviceSelector != nullptr)
            selectorWatch = std::make_unique<SelectorWatch> (*this, *deviceSelector);
    }

    PrefsPanel::~PrefsPanel()
    {
        // Called first, while the pages, buttons and selector are all still there for the handler.
        if (onClose)
            onClose();

        // Goes before the selector, from which it must still unregister, and before the pages,
        // whose removal could otherwise trigger a new layout.
        selectorWatch.reset();

        // The viewport lets go of the page it shows before the pages go.
        viewport.setViewedComponent (nullptr, false);
        for (auto& p : pages)
            p.reset();
        for (auto& b : categoryButtons)
            b.reset();
        // Released after the pages, since the Audio page holds a plain pointer to it.
        deviceSelector.reset();
    }

    // Expects empty pages, because apart from buildMidi the builders shown only add to them. A
    // second call without clearing would double the rows.
    void PrefsPanel::runBuilders()
    {
        buildAudio();
        buildMidi();
        buildSurfaces();
        buildRecording();
        buildEditing();
        buildAppearance();
        buildAgent();
        buildFiles();
        buildAbout();
    }

    void PrefsPanel::showCategory (int index)
    {
        // An index out of range opens the nearest valid category: -3 opens the first.
        currentCategory = juce::jlimit (0, numCategories - 1, index);

        for (int i = 0; i < numCategories; ++i)
            categoryButtons[(size_t) i]->setToggleState (i == currentCategory, juce::dontSendNotification);

        // The false tells the viewport not to delete the page when it is replaced; the pages array
        // owns it, and it is shown again later.
        viewport.setViewedComponent (pages[(size_t) currentCategory].get(), false);
        sizeCurrentPage();
        repaint();
    }

    void PrefsPanel::sizeCurrentPage()
    {
        auto& p = *pages[(size_t) currentCategory];
        // Leaves 12 px at the right for the scroll bar but never goes below 320: a viewport of 600
        // gives 588, and one of 300 gives 320, part of which is then cut off.
        const int width = std::max (320, viewport.getWidth() - 12);

        // The width first: a row's hint wraps at it, and the rows' heights follow.
        if (p.getWidth() != width)
            p.setSize (width, std::max (p.getHeight(), 1));

        // At least as tall as the viewport, so that a short page still fills it. The content
        // height is only right once the width above has been applied.
        p.setSize (width, std::max (p.contentHeight(), viewport.getHeight()));
    }

    // The data comes first because the builders read it, and the pages are cleared before they are
    // filled again. The current category stays selected.
    void PrefsPanel::refreshAll()
    {
        if (callbacks.collectData)
            data = callbacks.collectData();

        for (auto& p : pages)
            p->clear();

        runBuilders();

        // setSize does nothing when the size is unchanged, so the new rows are laid out
        // explicitly, on the hidden pages as well.
        for (auto& p : pages)
            p->resized();

        sizeCurrentPage();
        repaint();
    }

    void PrefsPanel::resized()
    {
        const int column = std::min (getWidth(), columnWidth);
        auto buttons = juce::Rectangle<int> (0, 0, column, getHeight()).reduced (6, 10);

        // Each call cuts 30 px off the top of the remaining area, so the buttons stack in category
        // order.
        for (auto& b : categoryButtons)
            b->setBounds (buttons.removeFromTop (30));

        // The limits at zero keep a window smaller than the column or header from producing
        // negative sizes.
        viewport.setBounds (columnWidth, headerHeight, std::max (0, getWidth() - columnWidth),
                            std::max (0, getHeight() - headerHeight));
        sizeCurrentPage();
    }

    void PrefsPanel::paint (juce::Graphics& g)
    {
        g.fillAll (PelPalette::bg);

        const int column = std::min (getWidth(), columnWidth);
        g.setColour (PelPalette::deck);
        g.fillRect (0, 0, column, getHeight());
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawLine (0.0f, 0.8f, (float) column, 0.8f, 1.2f);
        g.setColour (PelPalette::border);
        g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) std::max (0, column - 1), (float) std::max (0, getHeight() - 1)), 1.0f);
        g.fillRect (column - 1, 0, 1, getHeight());

        // The 180 is the 164 px start of the title plus 16 px left free at the right: a panel 760
        // wide gets a title 580 wide, ending at 744.
        const int headerWidth = std::max (0, getWidth() - 180);
        g.setColour (PelPalette::text);
        g.setFont (juce::Font (13.0f, juce::Font::bold).withExtraKerningFactor (0.08f));
        g.drawText (categoryName (currentCategory).toUpperCase(), 164, 0, headerWidth, std::min (getHeight(), headerHeight),
                    juce::Justification::centredLeft, true);
        g.setColour (PelPalette::border.withMultipliedAlpha (0.7f));
        g.fillRect (164, headerHeight - 1, headerWidth, 1);
    }
}
