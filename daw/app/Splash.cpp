#include "Splash.h"

#include <cmath>

#include "daw/look/BrandMarks.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"

namespace qsplash
{

namespace
{
    SplashWindow*& instance()
    {
        static SplashWindow* splash = nullptr;
        return splash;
    }

    // The look of everything shown before the first window: made when the splash first
    // shows, kept until the framework shuts down.
    struct ProcessLook : public PelvaronLookAndFeel, public juce::DeletedAtShutdown
    {
    };
}

PelvaronLookAndFeel& processLookAndFeel()
{
    static ProcessLook* look = new ProcessLook();
    return *look;
}

SplashWindow::SplashWindow (const juce::String& version)
    : versionText (version)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&processLookAndFeel());
    setOpaque (false);
    setSize (480, 300);
    setAlwaysOnTop (true);
    addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary);

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setCentrePosition (display->userArea.getCentre());

    setVisible (true);
    toFront (false);
}

void SplashWindow::setStatus (const juce::String& text, int newStage)
{
    statusText = text.toUpperCase();
    stage = juce::jlimit (0, 4, newStage);
    repaint();

    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void SplashWindow::startFade()
{
    if (fading)
        return;

    fading = true;
    startTimerHz (60);
}

int SplashWindow::litCells (int s)
{
    return juce::roundToInt ((float) (s + 1) / 5.0f * 12.0f);
}

void SplashWindow::timerCallback()
{
    alpha = std::max (alpha - 0.07f, 0.0f);

    if (alpha <= 0.0f)
    {
        stopTimer();
        delete this;
        return;
    }

    setAlpha (alpha);
}

void SplashWindow::paint (juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    g.setColour (PelPalette::bg);
    g.fillRoundedRectangle (b, 10.0f);
    g.setColour (PelPalette::border);
    g.drawRoundedRectangle (b.reduced (0.5f), 10.0f, 1.0f);

    auto inner = getLocalBounds().reduced (26, 22);
    g.setColour (PelPalette::textFaint);
    g.setFont (11.0f);
    g.drawText (versionText, inner.removeFromTop (14), juce::Justification::topRight);

    auto well = inner.removeFromBottom (36);

    // The brand mark at the top of the block between the version row and the well.
    const int blockTop = inner.getY() + 12, blockHeight = well.getY() - 28 - blockTop;
    const int markHeight = blockHeight - 38;
    const int markWidth = (int) std::nearbyint ((double) markHeight * 1.1394231);
    const juce::Rectangle<int> mark (inner.getX() + (inner.getWidth() - markWidth) / 2, blockTop, markWidth, markHeight);
    {
        juce::Graphics::ScopedSaveState save (g);
        juce::Path clip;
        clip.addRoundedRectangle (mark.toFloat().reduced (1.0f), 9.0f);
        g.reduceClipRegion (clip);
        hw::drawQuorvelGlassMark (g, mark.toFloat(), PelPalette::accent, PelPalette::lcdText);
    }
    g.setColour (PelPalette::text);
    g.setFont (juce::Font (26.0f, juce::Font::bold).withExtraKerningFactor (0.1f));
    g.drawText ("QUORVEL", inner.getX(), blockTop + blockHeight - 30, inner.getWidth(), 30, juce::Justification::centred);

    g.setColour (PelPalette::lcd);
    g.fillRoundedRectangle (well.toFloat(), 3.0f);

    auto cells = well.reduced (12, 6);
    auto strip = cells.removeFromRight (std::min (cells.getWidth(), 105));
    const int lit = litCells (stage);

    for (int i = 0; i < 12; ++i)
    {
        juce::Rectangle<float> cell ((float) strip.getX() + (float) i * 9.0f,
                                     (float) strip.getCentreY() - 6.0f, 6.0f, 12.0f);
        g.setColour (i < lit ? PelPalette::lcdText : PelPalette::grid);
        g.fillRoundedRectangle (cell, 1.0f);
    }

    g.setColour (PelPalette::lcdText);
    g.setFont (13.0f);
    g.drawText (statusText, cells.withTrimmedRight (12), juce::Justification::centredLeft, true);
}

void show (const juce::String& version)
{
    if (instance() != nullptr || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    instance() = new SplashWindow (version);
    instance()->setStatus ("Starting up", 0);
}

SplashWindow* current()
{
    return instance();
}

void setStatus (const juce::String& text, int stage)
{
    if (auto* s = instance())
        s->setStatus (text, stage);
}

void release()
{
    if (auto* s = instance())
    {
        instance() = nullptr;
        s->startFade();
    }
}

} // namespace qsplash
