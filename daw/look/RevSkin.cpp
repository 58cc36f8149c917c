// The reverb knob skin.
#include "daw/look/PelvaronLookAndFeel.h"

#include "daw/look/KeptLayers.h"
#include "daw/look/PelPalette.h"

#include <cmath>
#include <functional>

namespace revskin
{

namespace
{
    juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }
    juce::Colour black (float alpha) { return juce::Colours::black.withAlpha (alpha); }

    // The point at angle a (clockwise from twelve o'clock) and radius rho about (cx, cy).
    juce::Point<float> polar (float cx, float cy, float rho, float a)
    {
        // Screen y grows downwards, hence the minus: an angle of 0 gives (cx, cy - rho), and a
        // quarter turn gives (cx + rho, cy).
        return { cx + rho * std::sin (a), cy - rho * std::cos (a) };
    }

    // Takes its angles in the same sense as polar(), so ticks, arcs and pointer line up.
    juce::Path arc (float cx, float cy, float radius, float from, float to)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        return p;
    }
}

// Hands out one shared record that is refilled in place when the accent differs from the one it
// was built for. References stay valid, but the colours behind them may change at a later call. It
// has no lock and so belongs on the message thread.
const Theme& theme()
{
    static Theme record;

    if (record.builtFor != PelPalette::accent || record.colours[20] == juce::Colour())
    {
        using P = PelPalette;
        const auto a = P::accent, lit = P::accent.brighter (0.35f);
        // The order is fixed, because knob() picks its colours by index: 20 is the value arc, 22
        // its halo, 12 and 13 the body. The count must match the array in Theme.
        const juce::Colour table[34] = {
            juce::Colour (0xff1d2124), juce::Colour (0xff121517), white (0.06f), juce::Colour (0xff1b1f22), white (0.075f),
            white (0.11f), black (0.35f), juce::Colour (0xff15181a), juce::Colour (0xff0c0e10), white (0.06f),
            white (0.09f), white (0.045f), juce::Colour (0xff2a2f33), juce::Colour (0xff14171a), black (0.8f),
            white (0.14f), juce::Colour (0xffe8ecef), white (0.08f), white (0.1f), white (0.35f),
            a, lit, a.withAlpha (0.25f), lit, a.withAlpha (0.3f),
            P::text, P::textDim, P::textFaint, juce::Colour (0xffe8ecef), P::textFaint,
            juce::Colour (0xffe0912f), juce::Colour (0xffde5a4e), a, lit,
        };

        for (int i = 0; i < 34; ++i)
            record.colours[i] = table[i];

        record.number = 4.0f;
        record.builtFor = P::accent;
    }

    return record;
}

// Paints from back to front: ticks and track, value arc, then shadow and body, then the pointer.
// The arc changes with the value yet lies between the two kept layers, so these cannot be merged
// into one.
void knob (juce::Graphics& g, juce::Rectangle<float> area, float value, bool enabled, float centre, int ticks)
{
    const float R = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;

    if (R < 5.0f)
        return;

    const auto& t = theme().colours;
    constexpr float pi = juce::MathConstants<float>::pi;
    // Angles run clockwise from twelve o'clock: the scale starts at 225 degrees, lower left, and
    // covers 270 degrees to the lower right. A value of 0.5 lands on a full turn, straight up.
    const float start = 1.25f * pi, travel = 1.5f * pi;
    const float cx = area.getCentreX(), cy = area.getCentreY();
    auto angleOf = [&] (float v) { return start + juce::jlimit (0.0f, 1.0f, v) * travel; };
    const float valueAngle = angleOf (value), centreAngle = angleOf (centre);
    const bool ticked = ticks > 1 && R >= 13.0f;
    // The radii are nested from the outside in. For R = 30, outer is 33, the arc is 3.9 wide on a
    // radius of 24.45, and the body radius k is 19.8. The ticks therefore reach beyond the given
    // area.
    const float outer = R + juce::jlimit (2.0f, 4.0f, 0.1f * R);
    const float w = juce::jlimit (2.4f, 4.5f, 0.13f * R);
    const float arcRadius = R - w / 2.0f - juce::jlimit (1.5f, 4.5f, 0.12f * R);
    const juce::PathStrokeType rounded (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float k = arcRadius - w / 2.0f - juce::jlimit (1.5f, 4.0f, 0.09f * R);

    // What does not move with the value is kept as pictures (keptlayer): the ticks and the
    // track under the value arc, and the rings, shadow and body over it. Their colours are the
    // theme's, so the accent it was built for is part of the key. Small knobs, cheap to draw
    // and crowded with overlapping translucent parts, are drawn directly.
    const auto accent = (double) theme().builtFor.getARGB();
    // The key must name whatever alters the picture besides its rectangle, or a stale one could be
    // shown. Its first number tells the two layers apart, and enabled is in the first key because
    // it changes the tick opacity. The drawing code must use the Graphics it is handed, not g.
    const auto kept = [&] (juce::Rectangle<float> r, float margin, std::vector<double> key,
                           const std::function<void (juce::Graphics&)>& draw)
    {
        if (R >= 12.0f)
            keptlayer::paintAround (g, r, margin, std::move (key), draw);
        else
            draw (g);
    };

    // The margin makes room for the ticks outside the area, plus 2 px: 5 px for R = 30.
    kept ({ cx - R, cy - R, 2.0f * R, 2.0f * R }, ticked ? outer - R + 2.0f : 1.0f,
          { 11.0, (double) (ticked ? ticks : 0), enabled ? 1.0 : 0.0, accent },
          [&] (juce::Graphics& lg)
          {
              if (ticked)
              {
                  lg.setColour (t[19].withMultipliedAlpha (enabled ? 0.9f : 0.4f));

                  for (int i = 0; i < ticks; ++i)
                  {
                      // The first and last ticks fall on the ends of the travel. Dividing by ticks
                      // - 1 is fine because ticked requires more than one.
                      const float a = start + (float) i / (float) (ticks - 1) * travel;
                      lg.drawLine (juce::Line<float> (polar (cx, cy, R - 0.5f, a), polar (cx, cy, outer, a)), 1.0f);
                  }
              }

              lg.setColour (t[18]);
              lg.strokePath (arc (cx, cy, arcRadius, start, start + travel), rounded);
          });

    // Below 0.01 radians, about 0.2 % of the travel, the rounded caps alone would leave a dot, so
    // nothing is drawn.
    if (enabled && std::abs (valueAngle - centreAngle) > 0.01f)
    {
        // Sorting the angles lets the arc run either way from the centre: value 0.25 with centre
        // 0.5 gives 1.625 pi to 2 pi.
        const auto valueArc = arc (cx, cy, arcRadius, juce::jmin (valueAngle, centreAngle), juce::jmax (valueAngle, centreAngle));
        g.setColour (t[22]);
        g.strokePath (valueArc, juce::PathStrokeType (2.1f * w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (t[20]);
        g.strokePath (valueArc, rounded);
    }

    // Small knobs stop at track and arc. With the smallest widths k is R - 5.4, so the body and
    // pointer appear from a radius of about 8.4.
    if (k < 3.0f)
        return;

    // The shadow reaches 1.35 k past its centre, 0.14 k + 1 under the knob's.
    kept ({ cx - k, cy - k, 2.0f * k, 2.0f * k }, 0.49f * k + 3.0f, { 12.0, (double) R, accent },
          [&] (juce::Graphics& lg)
          {
              lg.setColour (t[17]);
              lg.drawEllipse (juce::Rectangle<float> (2.0f * (k + 1.6f), 2.0f * (k + 1.6f)).withCentre ({ cx, cy }), 1.2f);

              const juce::Point<float> shadowCentre (cx, cy + 1.0f + 0.14f * k);
              juce::ColourGradient shadow (black (0.26f), shadowCentre, black (0.0f), shadowCentre.translated (1.35f * k, 0.0f), true);
              shadow.addColour (0.3, black (0.26f));
              lg.setGradientFill (shadow);
              lg.fillEllipse (juce::Rectangle<float> (2.7f * k, 2.7f * k).withCentre (shadowCentre));

              const auto body = juce::Rectangle<float> (2.0f * k, 2.0f * k).withCentre ({ cx, cy });
              lg.setGradientFill (juce::ColourGradient::vertical (t[12], body.getY(), t[13], body.getBottom()));
              lg.fillEllipse (body);
              lg.setColour (t[14]);
              lg.drawEllipse (body, 1.0f);
              lg.setColour (t[15]);
              lg.drawEllipse (juce::Rectangle<float> (2.0f * (k - 0.7f), 2.0f * (k - 0.7f)).withCentre ({ cx, cy - 0.6f }), 0.9f);
          });

    // The pointer turns with the value, so it is painted directly each time. A disabled knob has
    // no value arc but still shows its position through this faint line.
    g.setColour (enabled ? t[16] : t[27]);
    g.drawLine (juce::Line<float> (polar (cx, cy, 0.3f * k, valueAngle), polar (cx, cy, k - 2.0f, valueAngle)),
                juce::jmax (0.07f * R, 1.5f));
}

} // namespace revskin
