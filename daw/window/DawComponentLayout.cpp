// The session window places its panels itself: the top bar (pickers, transport and the
// display at the right), the device dock along the bottom edge, the side panels the
// arrangement makes room for, the main area with the header column and its two rows of
// view switches, and the bottom area that holds the mixer or an editor.
#include "daw/window/DawComponent.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/core/TopBarReads.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/transport/TransportBar.h"

#include <algorithm>
#include <array>

namespace dawcomponent_layout_detail
{
    constexpr int topBarHeight = 38, toggleSize = 24;

    /** The five editor panels and the zoomed device, in the order they claim the bottom
        band; null where closed. */
    std::array<juce::Component*, 6> bottomEditorsInBandOrder (const DawComponent& w)
    {
        return { w.pianoRoll.get(), w.stepGrid.get(), w.samplerEditor.get(), w.drumRackEditor.get(),
                 w.audioClipEditor.get(), w.dockOverlay.get() };
    }

    /** A picker placed 96 px wide, centred on a slot of `slot` px starting at x. */
    void placePicker (juce::Component& picker, int x, int slot, int y)
    {
        picker.setBounds (x - (96 - slot) / 2, y, 96, 24);
    }

    /** Spreads the visible components of a row over the span, each 24 × 24, brought forward. */
    void spreadToggleRow (const std::vector<juce::Component*>& row, int left, int span, int y)
    {
        std::vector<juce::Component*> shown;

        for (auto* c : row)
            if (c->isVisible())
                shown.push_back(c);

        const int n = std::max (1, (int) shown.size());
        const int width = std::max (0, span - 16);
        const int slot = width / n;

        for (int i = 0; i < (int) shown.size(); ++i)
        {
            shown[(size_t) i]->setBounds (left + 8 + i * width / n + (slot - toggleSize) / 2, y, toggleSize, toggleSize);
            shown[(size_t) i]->toFront (false);
        }
    }
}

bool DawComponent::bottomEditorOpen() const
{
    const auto panels = dawcomponent_layout_detail::bottomEditorsInBandOrder (*this);
    return std::any_of (panels.begin(), panels.end(), [] (const juce::Component* panel) { return panel != nullptr; });
}

bool DawComponent::mixerStripsShown() const
{
    return mixerShown && ! bottomEditorOpen();
}

void DawComponent::resized()
{
    using namespace dawcomponent_layout_detail;
    const int W = getWidth(), H = getHeight();

    // Nothing to place before the window has its size (the constructor sizes it last).
    if (W <= 0 || H <= 0)
        return;

    // The strips and header rows ask for their tracks by name (freezing, outputs): one index.
    const dawcore::TrackIndex::Scope indexed (trackIndex);

    const int topH = std::min (H, topBarHeight);

    // 1. The top bar: a free stretch, the two pickers, the transport, the display at the right.
    {
        const int row = std::max (0, W - 24), inner = std::max (0, topH - 6);
        const int pickerY = 3 + (inner - 24) / 2;
        int x = 12, rest = row;
        auto take = [&rest] (int wanted) { const int got = std::min (rest, wanted); rest -= got; return got; };

        x += take (66);
        const int b = take (96);
        placePicker (projectPicker, x, b, pickerY);
        x += b + take (4);
        const int c = take (96);
        placePicker (editPicker, x, c, pickerY);
        x += c + take (12);

        const int d = take (334);
        lcdArea = { 12 + row - d, 3, d, inner };

        if (transportBar != nullptr)
        {
            // The bar centres its buttons on the window's middle, then gives back what it leaves unused.
            const int gap = std::min (rest, 16);
            transportBar->centreX = W / 2 - x;
            transportBar->setBounds (x, 3, std::max (0, rest - gap), inner);

            if (transportBar->usedRight < transportBar->getWidth())
                transportBar->setSize (std::max (0, transportBar->usedRight), inner);
        }
    }

    // 2. The device dock along the bottom edge, its bar above it.
    int below = H - topH;

    if (dockShown && deviceView != nullptr)
    {
        const int dh = std::min ({ H * 30 / 100, below, 240 });
        const int rest = below - dh;
        int s = 0;

        if (dockSplitter != nullptr)
        {
            s = std::min (rest, 3);
            dockSplitter->setBounds (0, topH + rest - s, W, s);
            dockSplitter->setVisible (true);
        }

        deviceView->setBounds (8, topH + rest + 2, std::max (0, W - 16), std::max (0, dh - 4));
        below = rest - s;
    }
    else if (dockSplitter != nullptr)
    {
        const int s = std::min (below, 3);
        dockSplitter->setBounds (0, topH + below - s, W, s);
        dockSplitter->setVisible (true);
        below -= s;
    }

    // 3. The side panels make room for the arrangement, the docked launcher among them.
    const float scale = textscale::get();
    const int minChat = juce::roundToInt (scale * (sessionRailShown ? 330.0f : 202.0f));
    const int minBrowser = juce::roundToInt (scale * 120.0f);
    dawui::WorkspacePanels wanted;
    wanted.chat = { chatShown && engineerPanel != nullptr, std::max (chatWidth, minChat), minChat, 0 };
    wanted.browser = { browserShown && browser != nullptr, std::max (browserWidth, minBrowser), minBrowser, 0 };
    wanted.launcher = { launcherShown && launcherPanel != nullptr, launcherWidth, 200, 361 };

    const int fixed = trackHeads != nullptr ? headWidth + 4 : 0;
    const auto fit = dawui::fitWorkspace (std::max (0, W - 16), fixed, 7, wanted, fitKeep);
    chatHiddenForSpace = wanted.chat.shown && ! fit.chat.shown;
    browserHiddenForSpace = wanted.browser.shown && ! fit.browser.shown;
    launcherHiddenForSpace = wanted.launcher.shown && ! fit.launcher.shown;
    launcherFitWidth = fit.launcher.width;

    if (engineerPanel != nullptr)
        engineerPanel->setVisible (fit.chat.shown);

    if (browser != nullptr)
        browser->setVisible (fit.browser.shown);

    if (launcherPanel != nullptr)
        launcherPanel->setVisible (fit.launcher.shown);

    chatToggle.setToggleState (fit.chat.shown, juce::dontSendNotification);
    browserToggle.setToggleState (fit.browser.shown, juce::dontSendNotification);
    launcherToggle.setToggleState (fit.launcher.shown, juce::dontSendNotification);

    // 4. The panels the fit hid are said once per hidden set.
    sayPanelsHiddenForSpace();

    // 5. The content area: the side panels span its full height, left to right.
    int x = 8, cw = std::max (0, W - 16);
    const int y = topH + 6, ch = std::max (0, below - 12);

    auto placeSide = [&] (juce::Component* panel, SplitterBar* bar, const dawui::FitPanel& fitted)
    {
        if (panel == nullptr || ! fitted.shown)
        {
            if (bar != nullptr)
                bar->setVisible (false);

            return;
        }

        const int pw = std::min (cw, fitted.width);
        panel->setBounds (x, y, pw, ch);
        x += pw;
        cw -= pw;
        const int s = std::min (cw, 3);

        if (bar != nullptr)
        {
            bar->setBounds (x, y, s, ch);
            bar->setVisible (true);
        }

        const int g = std::min (cw - s, 4);
        x += s + g;
        cw -= s + g;
    };

    placeSide (engineerPanel.get(), chatSplitter.get(), fit.chat);
    placeSide (browser.get(), browserSplitter.get(), fit.browser);

    // 6. The bottom area's height, and its bar above it.
    const bool editorOpen = bottomEditorOpen();
    const bool bottomWanted = mixerShown || editorOpen;
    int bottomH = 0;

    if (bottomWanted)
    {
        const int pref = mixerHeight > 0 ? mixerHeight : std::max (190, ch * 40 / 100);

        if (const int cap = bottomAreaCap (ch); cap > 0)
        {
            bottomH = std::min (pref, cap);
            bottomHeight = bottomH;
        }
    }

    int mainH = ch - std::min (bottomH, ch);

    if (bottomWanted)
    {
        const int s = std::min (mainH, 3);

        if (mixerSplitter != nullptr)
        {
            mixerSplitter->setBounds (x, y + mainH - s, cw, s);
            mixerSplitter->setVisible (true);
        }

        mainH = std::max (0, mainH - s - 6);
    }
    else if (mixerSplitter != nullptr)
    {
        mixerSplitter->setVisible (false);
    }

    bottomArea = { x, y + ch - bottomH, cw, bottomH };

    // 7. The main area: the header column at the right edge, the arrangement beside it.
    int left = cw, headX = x + cw, hw = 0;

    if (trackHeads != nullptr)
    {
        hw = std::min (cw, headWidth);
        headX = x + cw - hw;
        left = cw - hw;
        left -= std::min (left, 4);
    }

    int arrangeX = x;

    if (launcherPanel != nullptr && launcherPanel->isVisible())
    {
        const int lw = std::min (left, launcherFitWidth);
        launcherPanel->setBounds (x, y, lw, mainH);
        int rest = left - lw;
        const int s = std::min (rest, 3);

        if (launcherSplitter != nullptr)
        {
            launcherSplitter->setBounds (x + lw, y, s, mainH);
            launcherSplitter->setVisible (true);
        }

        rest -= s;
        const int g = std::min (rest, 4);
        arrangeX = x + lw + s + g;
        left = rest - g;
    }
    else if (launcherSplitter != nullptr)
    {
        launcherSplitter->setVisible (false);
    }

    if (arrangeView != nullptr)
    {
        // A new view (construction, an edit switch) joins at the back, under the panels.
        if (arrangeView->getParentComponent() != this)
            addAndMakeVisible (*arrangeView, 0);

        arrangeView->setBounds (arrangeX, y, left, mainH);
    }

    if (trackHeads != nullptr)
    {
        trackHeads->setBounds (headX, y, hw, mainH);
        trackHeads->relayout();
    }

    // 8. Two rows of view switches over the header column.
    if (trackHeads != nullptr)
    {
        const bool firstRow = mainH >= 28, secondRow = mainH >= 56;

        for (auto* t : { &mixerToggle, &launcherToggle, &browserToggle, &chatToggle, &dockToggle })
            t->setVisible (firstRow);

        for (auto* t : { &automationModeToggle, &automationArmToggle, &drawModeToggle, &followToggle, &tempoLaneToggle, &tooltipsToggle })
            t->setVisible (secondRow);

        reenableAutomationButton.setVisible (secondRow && anyTargetOverridden());

        spreadToggleRow ({ &mixerToggle, &launcherToggle, &browserToggle, &chatToggle, &dockToggle }, headX, hw, y + 4);
        spreadToggleRow ({ &automationModeToggle, &automationArmToggle, &drawModeToggle, &followToggle, &tempoLaneToggle,
                          &tooltipsToggle, &reenableAutomationButton },
                         headX, hw, y + (arrangeView != nullptr ? 30 : 29));
    }

    // 9. The bottom area holds an open editor, else the mixer.
    const bool mixerVisible = mixerStripsShown();
    mixerViewport.setVisible (mixerVisible);
    mixerDividerX = -1;
    bool anyReturn = false;

    for (auto* strip : strips)
    {
        strip->setVisible (mixerVisible);
        anyReturn = anyReturn || strip->key.startsWith ("return:");
    }

    returnsViewport.setVisible (mixerVisible && anyReturn);
    ghostStrip.setVisible (mixerVisible);

    if (editorOpen)
    {
        // The first open panel in this order holds the band; any other one left open waits
        // hidden behind it until the band is its own.
        bool bandTaken = false;

        for (auto* panel : bottomEditorsInBandOrder (*this))
        {
            if (panel == nullptr)
                continue;

            if (! bandTaken)
            {
                panel->setBounds (bottomArea);
                panel->setVisible (true);
                bandTaken = true;
            }
            else
            {
                panel->setVisible (false);
            }
        }

        bottomArea = {};
        return;
    }

    layOutMixer (bottomArea);
}

void DawComponent::layOutMixer (juce::Rectangle<int> area)
{
    const int bx = area.getX(), by = area.getY(), bw = area.getWidth(), bh = area.getHeight();
    const int mode = mixerWidthMode == 0 || mixerWidthMode == 2 ? mixerWidthMode : 1;
    const int slot = ChannelStrip::columnWidth (mode, false);

    ChannelStrip* master = nullptr;
    juce::Array<ChannelStrip*> returns, tracks;

    for (auto* strip : strips)
    {
        if (strip->key == "master")
            master = strip;
        else if (strip->key.startsWith ("return:"))
            returns.add (strip);
        else
            tracks.add (strip);
    }

    int rem = bw;
    const int mw = master != nullptr ? std::min (rem, 104) : 0;
    rem -= mw;

    const int total = std::max (2 * slot, rem - 16);
    const int tracksW = std::min (tracks.size() * slot, total - slot);
    const int retW = returns.isEmpty() ? 0 : std::min (std::min (returns.size() * slot, total - tracksW), rem);
    rem -= std::max (0, retW);
    const int returnsX = bx + rem;

    if (master != nullptr || (retW > 0 && bh > 0))
    {
        const int gap = std::min (rem, 16);
        rem -= gap;
        mixerDividerX = bx + rem + 8;
    }

    const int sb = mixerViewport.getScrollBarThickness();
    mixerViewport.setBounds (bx, by, rem, bh);

    int content = 30;
    bool anyBus = false, anyVca = false;

    for (auto* strip : tracks)
    {
        content += strip->isVca ? 60 : slot;
        anyBus = anyBus || strip->key.startsWith ("bus:");
        anyVca = anyVca || strip->isVca;
    }

    const int busBand = anyBus ? 14 : 0, vcaBand = anyVca ? 12 : 0;
    const int stripH = std::max (80, bh - sb - busBand - vcaBand);
    mixerWall.setSize (std::max (content, rem), std::max (0, bh - sb));

    auto place = [] (ChannelStrip& strip, int widthMode, juce::Rectangle<int> bounds)
    {
        const bool modeChanged = strip.widthMode != widthMode;
        strip.widthMode = widthMode;

        if (strip.getBounds() != bounds)
            strip.setBounds (bounds);
        else if (modeChanged)
            strip.resized();

        if (modeChanged)
            strip.repaint();
    };

    int sx = 0;

    for (auto* strip : tracks)
    {
        if (strip->isVca)
        {
            place (*strip, 0, { sx, 0, 56, stripH });
            sx += 60;
        }
        else
        {
            place (*strip, mode, { sx, 0, slot - 4, stripH });
            sx += slot;
        }
    }

    mixerWall.rebuildBands (tracks, slot, edit.get(), stripH, busBand);
    ghostStrip.setBounds (sx, 0, 26, stripH);
    mixerWall.repaint();

    if (retW > 0 && bh > 0)
    {
        returnsViewport.setBounds (returnsX, by, retW, bh);
        returnsHolder.setSize (std::max (returns.size() * slot, retW), std::max (0, bh - sb));

        for (int j = 0; j < returns.size(); ++j)
            place (*returns[j], mode, { j * slot, 0, slot - 4, std::max (0, bh - sb) });
    }

    if (master != nullptr)
        place (*master, 1, { bx + bw - mw, by, 100, std::max (0, bh - sb) });
}

int DawComponent::bottomAreaCap (int contentHeight)
{
    if (contentHeight >= 389)
        return contentHeight - 199;

    if (contentHeight >= 66)
        return contentHeight - 65;

    return 0;
}

bool DawComponent::anyTargetOverridden()
{
    return dawcore::topbarreads::anyTargetOverridden (*session);
}

void DawComponent::sayPanelsHiddenForSpace()
{
    const auto text = panelsHiddenForSpace (true);

    if (text.isNotEmpty() && text != hiddenNotice)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const bool fresh = statusText.isNotEmpty() && statusText != "idle" && now - statusAt < 5000;

        if (! fresh || agentTurnBusy())
        {
            statusText = text + " hidden to keep the arrangement usable at this size - Zoom Out or widen the window to bring "
                         + (text.contains (" and ") ? "them" : "it") + " back.";
            statusAt = now;
            repaint (0, 0, getWidth(), dawcomponent_layout_detail::topBarHeight);
        }
    }

    hiddenNotice = text;
}

void DawComponent::updateView()
{
    if (browser != nullptr)
        browser->setVisible (browserShown);

    if (engineerPanel != nullptr)
        engineerPanel->setVisible (chatShown);

    if (deviceView != nullptr)
        deviceView->setVisible (dockShown);

    if (pianoRoll != nullptr)
        pianoRoll->setVisible (true);

    if (stepGrid != nullptr)
        stepGrid->setVisible (true);

    dockToggle.setToggleState (dockShown, juce::dontSendNotification);
    launcherToggle.setToggleState (launcherShown, juce::dontSendNotification);
    browserToggle.setToggleState (browserShown, juce::dontSendNotification);
    chatToggle.setToggleState (chatShown, juce::dontSendNotification);
    mixerToggle.setToggleState (mixerStripsShown(), juce::dontSendNotification);

    // The arrangement shows what the view commands changed.
    if (arrangeView != nullptr)
    {
        arrangeView->setVisible (true);
        arrangeView->rebuildClips();
    }

    // The fit may overrule the side panels' switches.
    resized();
    repaint();
}
