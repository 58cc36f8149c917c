// The browser's device glyphs, drawn from paths in a 16 x 16 design box.
#include "daw/content/DeviceGlyphs.h"

namespace deviceglyphs
{
    namespace
    {
        /** The parts of one glyph in design coordinates, drawn in this order. */
        struct Parts
        {
            // Four parts have an alpha of their own: faint uses faintAlpha, extra1 uses e, extra2
            // uses f and extra3 uses gAlpha. The main part and the dot take the full colour. A
            // part left empty is not drawn.
            juce::Path faint, extra1, extra2, extra3, main, dot;
            float faintAlpha = 0.28f, e = 1.0f, f = 1.0f, gAlpha = 1.0f;
        };

        // A tiny path language: M x y, L x y, C x1 y1 x2 y2 x y, Z.
        void build (juce::Path& p, const char* text)
        {
            // Tokens are split at spaces and commas alone, so a letter needs a space before its
            // numbers: "M1 2" would give the token "M1", which matches no command and is skipped.
            auto tokens = juce::StringArray::fromTokens (text, " ,", {});
            tokens.removeEmptyStrings();
            int i = 0;
            // Reads one number and moves on. An index past the end of a juce::StringArray yields
            // an empty string, so a text that breaks off early reads as zeros instead of running
            // out of bounds.
            auto num = [&] { return tokens[i++].getFloatValue(); };

            while (i < tokens.size())
            {
                const auto op = tokens[i++];

                // The numbers go into named variables first because declarators are evaluated from
                // left to right, while the order of function arguments is not fixed; calling num()
                // inside the argument list could swap x and y.
                if (op == "M")      { const float x = num(), y = num(); p.startNewSubPath (x, y); }
                else if (op == "L") { const float x = num(), y = num(); p.lineTo (x, y); }
                else if (op == "C")
                {
                    const float x1 = num(), y1 = num(), x2 = num(), y2 = num(), x = num(), y = num();
                    p.cubicTo (x1, y1, x2, y2, x, y);
                }
                else if (op == "Z") { p.closeSubPath(); }
            }
        }

        juce::Path path (const char* text)
        {
            juce::Path p;
            build (p, text);
            return p;
        }

        // Here x and y are the top left corner, not the centre: 6.4, 2.9 with a size of 3.2 gives
        // a dot centred on 8, 4.5, the peak of the curve in eqMain.
        juce::Path circle (float x, float y, float w, float h)
        {
            juce::Path p;
            p.addEllipse (x, y, w, h);
            return p;
        }

        // Adds an arc around the centre of the design box and its mirror image on the left. Angles
        // are in radians, clockwise from the top. Both arcs start a new sub-path, so no line joins
        // them.
        void arcs (juce::Path& p, float radius, float from, float to)
        {
            p.addCentredArc (8.0f, 8.0f, radius, radius, 0.0f, from, to, true);
            p.addCentredArc (8.0f, 8.0f, radius, radius, 0.0f, -from, -to, true);
        }

        // Shared by "eq" and "dynamic_eq", so a change here alters both glyphs.
        const char* eqMain = "M 1.5 12 C 5 12 5 4.5 8 4.5 C 11 4.5 11 9.5 14.5 9.5";

        // Fills in just the parts a key needs and leaves the others empty. "drums" and "mb_sat"
        // never arrive here from draw(), which handles the first itself and renames the second.
        Parts partsFor (const juce::String& k)
        {
            Parts p;

            if (k == "eq")               { p.faint = path ("M 1.5 12 L 14.5 12"); p.main = path (eqMain); }
            else if (k == "dynamic_eq")  { p.faint = path ("M 1.5 12 C 5 12 5 7.6 8 7.6 C 11 7.6 11 10.2 14.5 10.2"); p.main = path (eqMain); p.dot = circle (6.4f, 2.9f, 3.2f, 3.2f); }
            else if (k == "tilt")        { p.faint = path ("M 1.5 8 L 14.5 8"); p.main = path ("M 3 11.5 L 13 4.5"); p.dot = circle (6.7f, 6.7f, 2.6f, 2.6f); }
            else if (k == "comp")        { p.faint = path ("M 2 14 L 14 2"); p.main = path ("M 2 14 L 8 7 C 10 4.7 12 4 14.2 3.8"); }
            else if (k == "mb_comp")     { p.faint = path ("M 8 3.5 L 8 6 M 8 10 L 8 12.5"); p.main = path ("M 4 3.5 L 4 12.5 M 12 3.5 L 12 12.5 M 8 6 L 8 10"); }
            else if (k == "ott")         { p.faint = path ("M 2 8 L 14 8"); p.main = path ("M 5.5 3.5 L 8 6 L 10.5 3.5 M 5.5 12.5 L 8 10 L 10.5 12.5"); }
            else if (k == "limiter")     { p.faint = path ("M 2 4.5 L 14 4.5"); p.main = path ("M 2 12.5 C 4 6.5 5 4.5 6.5 4.5 L 9.5 4.5 C 11 4.5 12 6.5 14 12.5"); }
            else if (k == "gate")        { p.faint = path ("M 2 8 L 7 8"); p.main = path ("M 2 12.5 L 7 12.5 L 7 3.5 L 14 3.5"); }
            else if (k == "deess")       { p.faint = path ("M 13 3 L 3.5 12.5"); p.main = path ("M 10.5 3.5 C 6.5 2.8 5.5 6.2 8 7 C 10.5 7.8 9.8 11.6 5.5 10.8"); }
            else if (k == "duck")        { p.faint = path ("M 1.5 4.5 L 14.5 4.5"); p.main = path ("M 1.5 4.5 C 5 4.5 5 11.5 8 11.5 C 11 11.5 11 4.5 14.5 4.5"); }
            else if (k == "transient")   { p.faint = path ("M 2 13 C 6 9.5 10 9 14 9.2"); p.main = path ("M 2 13 L 5.5 3 L 7.5 10.5 C 9.5 11.6 12 11.9 14 11.9"); }
            else if (k == "clip")        { p.faint = path ("M 5.5 5 C 6.3 2.4 9.7 2.4 10.5 5"); p.main = path ("M 1.5 11.5 C 3.5 11.5 3.5 5 5.5 5 L 10.5 5 C 12.5 5 12.5 11.5 14.5 11.5"); }
            else if (k == "saturation")  { p.faint = path ("M 2 13.5 L 14 2.5"); p.main = path ("M 2 13.5 C 8 13.5 8.5 2.5 14 2.5"); }
            else if (k == "overdrive")   { p.faint = path ("M 2 13.5 L 14 2.5"); p.main = path ("M 2 13.5 C 10.8 13.4 10.2 2.5 14 2.5"); }
            else if (k == "return_reverb")
            {
                // Four upright lines stand on the same base at y = 13 and get shorter and fainter
                // to the right. From left to right they are main, extra3, extra1 and extra2, with
                // alphas 1, 0.62, 0.38 and 0.2.
                p.main = path ("M 3 3.5 L 3 13");
                p.extra3 = path ("M 6 5.5 L 6 13"); p.gAlpha = 0.62f;
                p.extra1 = path ("M 9 8 L 9 13"); p.e = 0.38f;
                p.extra2 = path ("M 12 10.5 L 12 13"); p.f = 0.2f;
            }
            else if (k == "return_convolution")
            {
                p.main = path ("M 3.5 13 L 3.5 2.5");
                p.extra3 = path ("M 3.5 2.5 C 7 10.5 11 12.3 14 12.7"); p.gAlpha = 0.4f;
            }
            else if (k == "return_delay")
            {
                // The same fading order as above, but each line is centred on y = 8, and the
                // lengths fall from 7 to 5.2, 3.6 and 2.2.
                p.main = path ("M 3.5 4.5 L 3.5 11.5");
                p.extra3 = path ("M 7 5.4 L 7 10.6"); p.gAlpha = 0.6f;
                p.extra1 = path ("M 10 6.2 L 10 9.8"); p.e = 0.35f;
                p.extra2 = path ("M 12.7 6.9 L 12.7 9.1"); p.f = 0.18f;
            }
            else if (k == "width")
            {
                p.faint = path ("M 8 3.5 L 8 12.5");
                p.main = path ("M 5.5 8 L 1.8 8 M 3.4 6.4 L 1.8 8 L 3.4 9.6 M 10.5 8 L 14.2 8 M 12.6 6.4 L 14.2 8 L 12.6 9.6");
            }
            else if (k == "band_width")
            {
                p.main = path ("M 2 3.5 L 2 12.5 M 14 3.5 L 14 12.5");
                p.extra3 = path ("M 5 8 L 11 8 M 6.4 6.6 L 5 8 L 6.4 9.4 M 9.6 6.6 L 11 8 L 9.6 9.4"); p.gAlpha = 0.5f;
            }
            else if (k == "imager")
            {
                // Each end angle is pi minus the start angle (3.1415927 - 0.75 = 2.3915927), which
                // makes each arc symmetrical above and below the middle of the box.
                arcs (p.faint, 7.0f, 0.75f, 2.3915927f);
                arcs (p.main, 4.8f, 0.55f, 2.5915928f);
                p.dot = circle (6.8f, 6.8f, 2.4f, 2.4f);
            }
            else if (k == "utility")
            {
                p.faint = path ("M 3.4 12.8 L 4.4 11.8 M 12.6 12.8 L 11.6 11.8");
                p.main = circle (2.9f, 3.3f, 10.2f, 10.2f);
                // build() appends to the path it is given, so the circle and this line form one
                // part and are stroked together. The sampler and synth glyphs below add to their
                // rounded frames in the same way.
                build (p.main, "M 8 8.4 L 8 4.5");
            }
            else if (k == "spectrogram")
            {
                p.faint = path ("M 3 6.8 C 5 2.5 7 5.5 8.5 6 C 10.5 6.6 12 4 14 8.2");
                p.main = path ("M 3 13 L 3 9.5 M 5.75 13 L 5.75 3.8 M 8.5 13 L 8.5 7 M 11.25 13 L 11.25 5.2 M 14 13 L 14 10.3");
            }
            else if (k == "sampler")
            {
                p.faint = path ("M 8 3.5 L 8 12.5");
                p.main.addRoundedRectangle (1.8f, 3.5f, 12.4f, 9.0f, 1.8f);
                build (p.main, "M 4.2 10 L 5.7 6.4 L 7.2 10 L 8.7 7 L 10.2 9.6 L 11.8 7.6");
            }
            else if (k == "synth")
            {
                p.main.addRoundedRectangle (1.8f, 3.5f, 12.4f, 9.0f, 1.8f);
                build (p.main, "M 5.9 3.5 L 5.9 9 M 10.1 3.5 L 10.1 9");
            }
            else if (k == "edit")
            {
                // The only glyph that raises faintAlpha, so its corner fold shows more strongly
                // than the usual 0.28.
                p.faint = path ("M 9.5 2.5 L 9.5 6 L 13 6"); p.faintAlpha = 0.55f;
                p.main = path ("M 3 13.5 L 3 2.5 L 9.5 2.5 L 13 6 L 13 13.5 Z");
            }
            else
            {
                // The default for a key that matched nothing above. Of the types listed in
                // deviceFamilies(), "arp", "chorus", "flanger" and "auto_filter" end up here.
                p.main.addRoundedRectangle (2.0f, 3.0f, 12.0f, 10.0f, 2.0f);
                build (p.main, "M 8 5 L 8 11");
            }

            return p;
        }
    }

    void draw (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& key, juce::Colour colour)
    {
        // Renamed before anything else looks at the key, so the rest of the method works with k
        // alone.
        const auto k = key == "mb_sat" ? juce::String ("saturation") : key;
        // One scale for both axes keeps the proportions, and the shorter side decides it. A 15 x
        // 14 area gives s = 14 / 16 = 0.875, a drawing 14 wide, and so a shift of 0.5 to the right
        // and none downwards.
        const float s = juce::jmin (r.getWidth(), r.getHeight()) / 16.0f;
        const auto toTarget = juce::AffineTransform::scale (s).translated (r.getX() + (r.getWidth() - 16.0f * s) / 2.0f,
                                                                           r.getY() + (r.getHeight() - 16.0f * s) / 2.0f);
        // withAlpha replaces a colour's alpha, so the caller's own alpha is kept here and
        // multiplied into each part's.
        const float alpha = colour.getFloatAlpha();

        if (k == "drums")
        {
            // These squares are filled, not stroked, and each has its own alpha, which Parts
            // cannot express. They span 2.5 to 7.1 and 8.9 to 13.5, leaving the same 2.5 margin on
            // both sides of the box.
            const std::pair<juce::Point<float>, float> squares[] = { { { 2.5f, 2.5f }, 1.0f }, { { 8.9f, 2.5f }, 0.45f },
                                                                     { { 2.5f, 8.9f }, 0.45f }, { { 8.9f, 8.9f }, 0.2f } };
            for (auto& [at, a] : squares)
            {
                juce::Path p;
                p.addRoundedRectangle (at.x, at.y, 4.6f, 4.6f, 1.3f);
                g.setColour (colour.withAlpha (alpha * a));
                g.fillPath (p, toTarget);
            }
            return;
        }

        const auto parts = partsFor (k);
        const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        auto strokePart = [&] (const juce::Path& p, float a)
        {
            if (p.isEmpty())
                return;

            // The path is scaled first and stroked afterwards without a transform, so the line
            // stays 1.5 thick whatever the size of the area.
            juce::Path scaled (p);
            scaled.applyTransform (toTarget);
            g.setColour (colour.withAlpha (alpha * a));
            g.strokePath (scaled, stroke);
        };

        // The main part is stroked last so that it lies over the fainter ones where they cross.
        strokePart (parts.faint, parts.faintAlpha);
        strokePart (parts.extra1, parts.e);
        strokePart (parts.extra2, parts.f);
        strokePart (parts.extra3, parts.gAlpha);
        strokePart (parts.main, 1.0f);

        // The dot is filled with the caller's colour as it stands, on top of all strokes.
        if (! parts.dot.isEmpty())
        {
            g.setColour (colour);
            g.fillPath (parts.dot, toTarget);
        }
    }
}
