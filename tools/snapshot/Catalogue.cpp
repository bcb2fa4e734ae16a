// The components torvex-snapshot can draw: one line each (name, what it shows, size in the editor,
// how to build it). The editor window and each of its panel families add theirs from their own files
// (EditorSheets.cpp, panels/*.cpp).

#include "ArtSet.h"
#include "ArtStyle.h"
#include "ControlSheets.h"
#include "EditorSheets.h"
#include "Snapshot.h"
#include "StyleSheets.h"

#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/toolkit/VxSlider.h"

namespace snapshot
{
namespace
{
// A parameter display as the editor shows it with a current preset.
std::unique_ptr<juce::Component> presetDisplay(Context& c)
{
    // A reference, so the names go into the processor's own record and are in place before the
    // display is built.
    auto& record = c.processor.presetDatabase.getCurrentRecord();
    record.name = "Acid House #2";
    record.type = "Bass";
    auto display = std::make_unique<DvParamDisplayComponent>(&c.processor);
    display->showText({});
    return display;
}

// A bound knob and the display showing it under the mouse.
class HoverDemo : public juce::Component
{
public:
    // The display and the knob keep working on the context's processor. The parameter is set
    // before describe is called, so that the text is made from the new value and not from the
    // initial one.
    explicit HoverDemo(Context& c)
        : display(&c.processor), knob(&c.processor, nullptr, indexOf(c, "FX Filter1 Cutoff"), 0.0,
                                      c.images.load("Knobs/Bottom/knob_bottom_small_with_track.png"), nullptr)
    {
        setNormalised(c, "FX Filter1 Cutoff", 0.66f); // about 2.5 kHz
        addAndMakeVisible(knob);
        addAndMakeVisible(display);
        display.showText(VxControlMouseListener::describe(knob));
    }
    // The display ends at 52 + 357 = 409, inside the 420 by 39 that the catalogue gives this
    // component.
    void resized() override
    {
        knob.setBounds(4, 0, 39, 39);
        display.setBounds(52, 4, 357, 30);
    }

private:
    DvParamDisplayComponent display;
    VxSlider knob;
};

// Every knob filmstrip of the art, at five positions.
class KnobSheet : public juce::Component
{
public:
    // Loads every strip once, so that paint only has to draw.
    explicit KnobSheet(Context& c)
    {
        imageScale = c.images.getImageScale();
        for (const auto& path : knobPaths())
            strips.push_back({path, c.images.load(path)});
    }
    // Static because the catalogue needs the number of strips for the sheet's height before any
    // sheet exists. The constructor uses the same list, so the rows and the height agree.
    static juce::StringArray knobPaths()
    {
        juce::StringArray paths;
        const art::ArtSet set = art::buildCatalogue();
        for (const auto& picture : set.pictures())
            if (picture.path.startsWith("Knobs/"))
                paths.add(picture.path);
        return paths;
    }
    // Shared by paint and by the height in the catalogue; a change here resizes both.
    static int rowHeight() { return 60; }
    void paint(juce::Graphics& g) override
    {
        g.setFont(art::fonts::small(12.0f));
        int y = 0;
        for (const auto& strip : strips)
        {
            g.setColour(art::colour(art::palette::text));
            g.drawText(strip.path, 8, y, 300, rowHeight(), juce::Justification::centredLeft, true);
            // The image holds 256 frames at the folder's scale; drawn at the knob's own size.
            const int frameHeight = strip.image.getHeight() / 256;
            // Brings the width in image pixels back to editor units: a strip 78 pixels wide at
            // scale 2 is drawn at 39.
            const int size = strip.image.getWidth() / imageScale;
            for (int i = 0; i < 5; ++i)
            {
                // Gives frames 0, 63, 127, 191 and 255, the fractions being cut off. The last is
                // the final frame of the 256.
                const int frame = (int)(255.0f * (float)i / 4.0f);
                // The source is one frame at full image width, and the target is centred in the
                // row. The columns start at 310 and are 64 apart, so the fifth ends at 630, the
                // sheet's width.
                g.drawImage(strip.image, 310 + i * 64, y + (rowHeight() - size) / 2, size, size, 0,
                            frame * frameHeight, strip.image.getWidth(), frameHeight);
            }
            y += rowHeight();
        }
    }

private:
    struct Strip
    {
        juce::String path;
        juce::Image image;
    };
    std::vector<Strip> strips;
    int imageScale = 1;
};

// Registers every component with its size and a builder. The builders take a Context, which does
// not exist here, so they are passed as functions rather than run.
Registry makeCatalogue()
{
    Registry r;
    r.add("param-display", "the parameter display showing the current preset and its type", 357, 30,
          presetDisplay);
    r.add("param-display-hover", "a bound knob and the display showing its name and value", 420, 39,
          [](Context& c) { return std::make_unique<HoverDemo>(c); });
    r.add("bound-knob", "a filmstrip knob bound to FX Filter1 Cutoff, after an automation change", 39, 39,
          [](Context& c)
          {
              // The knob is built before the parameter changes, so the picture shows whether a
              // bound knob follows a later change and not just its starting value.
              auto knob = std::make_unique<VxSlider>(
                  &c.processor, nullptr, indexOf(c, "FX Filter1 Cutoff"), 0.0,
                  c.images.load("Knobs/Bottom/knob_bottom_small_with_track.png"), nullptr);
              setNormalised(c, "FX Filter1 Cutoff", 0.5f); // reaches the knob through its refresh
              return knob;
          });
    // The height follows the number of strips, so a new knob picture in the art adds its row
    // without a change here.
    r.add("knob-art", "every knob filmstrip at 0, 25, 50, 75 and 100 %", 630,
          KnobSheet::knobPaths().size() * KnobSheet::rowHeight(),
          [](Context& c) { return std::make_unique<KnobSheet>(c); });
    r.add("look-and-feel", "the look-and-feel family on buttons, lists, a menu, a tooltip and a scroll bar",
          460, 245, lookAndFeelSheet);
    r.add("knobs", "every knob kind in every state, one row per filmstrip size", knobSheetWidth(),
          knobSheetHeight(), knobSheet);
    r.add("buttons", "every button class in its states: tabs, drag sources, click, switches, export, title",
          450, 215, buttonSheet);
    r.add("lists", "bound list selectors with their items, one with its own popup entries, and a plain one",
          330, 95, listSheet);
    r.add("art-style", "the art style: a labelled plate, a screen, knobs and the operator colours", 320, 130,
          artStyleSheet);

    // Each family adds its entries to the same registry through a reference; a new family needs
    // its call here to appear in the catalogue.
    addEditorSheets(r);
    addSynthPageSheets(r);
    addOperatorPanelSheets(r);
    addModulatorsPageSheets(r);
    addMorphPanelSheets(r);
    addSequencerPageSheets(r);
    addPresetBrowserSheets(r);
    addSavePanelSheets(r);
    addUtilityPanelSheets(r);
    addTutorialSheets(r);
    addAboutPanelSheets(r);
    return r;
}
} // namespace

// The registry is built on the first call, and later calls return the same object. It lives until
// the program ends, so callers may keep the reference.
const Registry& catalogue()
{
    static const Registry registry = makeCatalogue();
    return registry;
}
} // namespace snapshot
