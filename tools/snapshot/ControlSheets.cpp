// Sheets of the editor's controls in each of their states, built from the real classes, the real
// pictures and the real parameters, each with a caption under it.

#include "ControlSheets.h"

#include "ArtStyle.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

namespace snapshot
{
namespace
{
// Controls at fixed places, each with a caption under it.
class ControlSheet : public juce::Component
{
public:
    // Takes ownership of the control and returns it under its own type, so the caller can go on
    // setting it up, for instance with setState() or setEnabled(), after it has joined the sheet.
    template <typename Control>
    Control& place(std::unique_ptr<Control> control, juce::Rectangle<int> bounds, const juce::String& caption)
    {
        // Bounds without a size, such as {112, 10, 0, 0}, keep their position and take the size
        // the control already has, so a control placed that way must have its size before it gets
        // here.
        if (bounds.isEmpty())
            bounds.setSize(control->getWidth(), control->getHeight());
        control->setBounds(bounds);
        addAndMakeVisible(*control);
        // Recorded only after empty bounds have been filled in, because paint() hangs the caption
        // from the bottom edge of these bounds.
        captions.push_back({caption, bounds});
        // The reference is taken before the move, which leaves the pointer null. It stays valid
        // afterwards, since the control itself does not move in memory when the vector grows.
        Control& placed = *control;
        owned.emplace_back(std::move(control));
        return placed;
    }

    // A plate behind a group of controls, as the editor's sections have.
    void addPlate(juce::Rectangle<float> area, juce::uint32 colour) { plates.push_back({area, colour}); }

    // JUCE paints a component before its children, so plates and captions lie behind the controls.
    // Plates are drawn first to keep them from covering the captions.
    void paint(juce::Graphics& g) override
    {
        for (const auto& plate : plates)
        {
            g.setColour(juce::Colour(plate.colour));
            g.fillRoundedRectangle(plate.area, art::radius::panel);
        }
        g.setFont(art::fonts::small(10.0f));
        g.setColour(art::colour(art::palette::textDim));
        for (const auto& caption : captions)
        {
            const auto& b = caption.under;
            // An 80 pixel wide box centred under the control and 2 pixels below it. A control at x
            // = 10 with width 43 has its centre at 31, so its box runs from -9 to 71, wider than
            // the control itself.
            g.drawText(caption.text, b.getCentreX() - 40, b.getBottom() + 2, 80, 12,
                       juce::Justification::centredTop, false);
        }
    }

private:
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> under;
    };
    struct Plate
    {
        juce::Rectangle<float> area;
        juce::uint32 colour;
    };
    std::vector<Caption> captions;
    std::vector<Plate> plates;
    // addAndMakeVisible() does not take ownership, so this list keeps the controls alive. It is
    // destroyed before the juce::Component base, so each control can still detach itself from a
    // living parent.
    std::vector<std::unique_ptr<juce::Component>> owned;
};

// Takes and returns the pointer so that it can be nested in a place() call, which gives the button
// its look before it is measured. The button does not own the look, which must outlive it.
template <typename Button> std::unique_ptr<Button> withLook(std::unique_ptr<Button> b, juce::LookAndFeel* lf)
{
    b->setLookAndFeel(lf);
    return b;
}

class ButtonSheet : public ControlSheet
{
public:
    // Lays out the whole sheet by hand, row by row at y = 10, 58, 106 and about 150. Parameters
    // are set before the switches bound to them are built.
    explicit ButtonSheet(Context& c)
    {
        auto* modulator = DvModulatorLookAndFeel::getInstance();
        const juce::Image tabOn = c.images.load("Mod/mod_button_on.png");
        const juce::Image tabOff = c.images.load("Mod/mod_button_off.png");
        const juce::Image macro = c.images.load("Mod/macro_button_on.png");
        const juce::Image dynamic = c.images.load("Mod/dynamic_button_on.png");
        const juce::Image buttonOn = c.images.load("Mod/button_on.png");
        const juce::Image buttonOff = c.images.load("Mod/button_off.png");
        const juce::Image legatoOn = c.images.load("Master/legato_button_on.png");
        const juce::Image legatoOff = c.images.load("Master/legato_button_off.png");

        // Two-picture switches in a radio group (the modulator tabs), then the drag sources.
        auto tab = [&](const char* text, bool on, int x, const char* caption)
        {
            auto& b = place(withLook(std::make_unique<VxStateButton>(tabOn, tabOff, nullptr, on, text),
                                     DvModulatorButtonLookAndFeel::getInstance()),
                            {x, 10, 0, 0}, caption);
            // A radio group consists of siblings, so the tab joins it after place() has given it a
            // parent. A button that is on when it joins switches off the others in its group, so
            // no more than one tab should be on.
            b.setRadioGroupId(1234, juce::dontSendNotification);
        };
        tab("Mod1", false, 10, "tab off");
        tab("Mod2", true, 60, "tab on");
        place(withLook(std::make_unique<VxModButton>(macro, macro, nullptr, "MACRO-1"), modulator),
              {112, 10, 0, 0}, "macro source");
        place(withLook(std::make_unique<VxModButton>(dynamic, dynamic, nullptr, "VELOCITY MOD"), modulator),
              {176, 10, 0, 0}, "velocity source");
        place(withLook(std::make_unique<VxModButton>(dynamic, dynamic, nullptr, "KEY-SWITCH MOD"), modulator),
              {285, 10, 0, 0}, "key-switch source");
        place(withLook(std::make_unique<VxModButton>(tabOn, tabOff, nullptr, "Mod3"),
                       DvModulatorButtonLookAndFeel::getInstance()),
              {394, 10, 0, 0}, "tab source");

        // Momentary buttons: at rest, under the mouse (dimmed), held.
        const juce::Button::ButtonState states[] = {juce::Button::buttonNormal, juce::Button::buttonOver,
                                                    juce::Button::buttonDown};
        const char* stateNames[] = {"click", "hover", "pressed"};
        for (int i = 0; i < 3; ++i)
        {
            auto& b = place(
                withLook(std::make_unique<VxClickButton>(buttonOff, buttonOn, nullptr, "!PANIC!"), modulator),
                {10 + 56 * i, 58, 0, 0}, stateNames[i]);
            // No real mouse moves over the sheet, so the state is forced by hand. The three
            // buttons stand at x = 10, 66 and 122.
            b.setState(states[i]);
        }
        auto& random = place(
            withLook(std::make_unique<VxClickButton>(legatoOff, legatoOn, nullptr, "RANDOM"), modulator),
            {180, 58, 0, 0}, "click");
        random.setState(juce::Button::buttonNormal);

        // Switches bound to parameters: FREE / SYNC, a switch whose off text is empty, and a disabled one.
        setUnits(c, "Mod Modulator 1 FreeSync Mode", 0.0f);
        setUnits(c, "Mod Modulator 2 FreeSync Mode", 1.0f);
        setUnits(c, "Master Legato", 0.0f);
        setUnits(c, "Mod Modulator 1 Retrig", 1.0f);
        setUnits(c, "Mod Modulator 2 Retrig", 1.0f);
        // The return type is spelled out because a lambda would otherwise return by value, and a
        // component cannot be copied. The reference lets the last call below chain setEnabled().
        // Pictures go on first, then off, the reverse of the click buttons above.
        auto toggle = [&](const char* id, const juce::Image& on, const juce::Image& off, const char* onText,
                          const char* offText, juce::Rectangle<int> bounds,
                          const char* caption) -> VxToggleButton&
        {
            return place(withLook(std::make_unique<VxToggleButton>(&c.processor, indexOf(c, id), on, off,
                                                                   nullptr, onText, offText),
                                  modulator),
                         bounds, caption);
        };
        toggle("Mod Modulator 1 FreeSync Mode", buttonOn, buttonOff, "SYNC", "FREE", {10, 106, 43, 20},
               "switch off");
        toggle("Mod Modulator 2 FreeSync Mode", buttonOn, buttonOff, "SYNC", "FREE", {66, 106, 43, 20},
               "switch on");
        toggle("Master Legato", legatoOn, legatoOff, "LEGATO", "", {122, 106, 52, 20}, "off, one text");
        toggle("Mod Modulator 1 Retrig", buttonOn, buttonOff, "RETRIG", "", {187, 106, 43, 20},
               "on, one text");
        toggle("Mod Modulator 2 Retrig", buttonOn, buttonOff, "RETRIG", "", {243, 106, 43, 20}, "disabled")
            .setEnabled(false);

        // The sequencer's MIDI export handle and the editor's title over a light strip.
        const juce::Image midi = c.images.load("Seq/button_grag_midi.png");
        place(withLook(std::make_unique<VxExportButton>(nullptr, midi, midi, nullptr, ""),
                       DvSeq2DawButtonLookAndFeel::getInstance()),
              {10, 154, 89, 33}, "export (drag out)");
        // The plate leaves a margin around the title: it spans x 120 to 270 and y 150 to 204,
        // while the title spans 124 to 266 and 152 to 202. Moving one means moving the other.
        addPlate({120.0f, 150.0f, 150.0f, 54.0f}, art::palette::header);
        place(std::make_unique<VxTitleButton>("TORVEX", nullptr), {124, 152, 142, 50}, "title");
    }

    ~ButtonSheet() override = default;
};

class ListSheet : public ControlSheet
{
public:
    explicit ListSheet(Context& c)
    {
        const juce::Image small = c.images.load("Master/poly_size_dropdown.png");
        const juce::Image mono = c.images.load("Master/mono_poly_dropdown.png");
        const juce::Image bend = c.images.load("Master/pitchbend_dropdown.png");
        const juce::Image seq = c.images.load("Seq/dropdown.png");

        // Set before the lists are built, so that the values are in place when
        // selectParameterValue() runs. The pitch bend and step count lists have no line here and
        // show whatever value the processor already holds.
        setUnits(c, "Master Polyphony Size", 12.0f);
        setUnits(c, "Master MonoPoly Mode", 2.0f);
        setUnits(c, "Master Vel Curve", 2.0f);
        setUnits(c, "FX Delay Time Left SyncValue", 7.0f);
        setUnits(c, "Seq Seq1 Direction", 3.0f);
        setUnits(c, "Osc1 Wave Type", 3.0f);

        // Builds a list bound to the parameter with the given id. Without a look of its own, the
        // box keeps the one it would have anyway.
        auto list = [&](const char* id, const juce::Image& image, juce::Rectangle<int> bounds,
                        const char* caption, const std::vector<std::pair<juce::String, int>>& items,
                        juce::LookAndFeel* lf = nullptr)
        {
            auto box = std::make_unique<VxParamComboBox>(&c.processor, indexOf(c, id), image, nullptr);
            if (lf != nullptr)
                box->setLookAndFeel(lf);
            for (const auto& [text, itemId] : items)
                box->addItem(text, itemId);
            // Comes after the entries are added, because a combo box can only select an entry it
            // already holds.
            box->selectParameterValue();
            place(std::move(box), bounds, caption);
        };

        std::vector<std::pair<juce::String, int>> voices;
        // The item id equals the number of voices, giving 23 entries from 2 to 24.
        for (int n = 2; n <= 24; ++n)
            voices.push_back({juce::String(n), n});
        list("Master Polyphony Size", small, {10, 10, 43, 20}, "voices", voices);
        list("Master MonoPoly Mode", mono, {70, 10, 62, 20}, "mode", {{"POLY", 1}, {"MONO", 2}});
        list("Master Vel Curve", small, {150, 10, 48, 20}, "velocity",
             {{"FIXED", 1}, {"NORMAL", 2}, {"LIGHT", 3}, {"HEAVY", 4}});
        std::vector<std::pair<juce::String, int>> bendDown;
        // Ids start at 1 because juce::ComboBox keeps 0 for "nothing selected", so the text is
        // shifted against the id: id 1 reads "0" and id 25 reads "-24".
        for (int i = 1; i <= 25; ++i)
            bendDown.push_back({juce::String(1 - i), i});
        list("Master Pitch Bend Bottom", bend, {216, 10, 42, 19}, "bend down", bendDown,
             DvPitchBendComboBoxLookAndFeel::getInstance());
        std::vector<std::pair<juce::String, int>> delaySync;
        // Reads the entries from the synth page's own table, so the sheet follows changes made
        // there.
        for (const auto& item : SynthComponent::delaySyncItems)
            delaySync.push_back({item.text, item.id});
        list("FX Delay Time Left SyncValue", small, {276, 10, 43, 20}, "delay sync", delaySync,
             DvDelaySyncLookAndFeel::getInstance());
        list("Seq Seq1 Direction", seq, {10, 56, 61, 19}, "direction",
             {{"UP", 1}, {"DOWN", 2}, {"UP+DOWN", 3}, {"DOWN+UP", 4}, {"CUSTOM", 5}});
        std::vector<std::pair<juce::String, int>> steps;
        for (int n = 1; n <= 32; ++n)
            steps.push_back({juce::String(n), n});
        list("Seq Seq1 Steps", seq, {90, 56, 61, 19}, "steps", steps);

        // A list with its own popup entries (the operators' wave types), 30 pixels wide.
        auto wave =
            std::make_unique<VxDynComboBox>(&c.processor, indexOf(c, "Osc1 Wave Type"), small, nullptr);
        wave->setLookAndFeel(DvLookAndFeelOP1::getInstance());
        const char* shortNames[] = {"LIN", "SQ", "COS", "CUB"};
        const char* longNames[] = {"LINEAR", "SQUARE", "COSINE", "CUBIC"};
        // Each id gets two texts: a short one for the narrow box and a long one for the popup, so
        // id 2 is "SQ" in one and "SQUARE" in the other. Both must carry the same id to mean the
        // same choice.
        for (int id = 1; id <= 4; ++id)
        {
            wave->addItem(shortNames[id - 1], id);
            juce::PopupMenu::Item item(longNames[id - 1]);
            item.itemID = id;
            wave->ownItems.push_back(item);
        }
        wave->selectParameterValue();
        place(std::move(wave), {170, 58, 30, 14}, "own entries");

        // An unbound list with nothing chosen yet.
        auto plain = std::make_unique<VxComboBox>(small, nullptr);
        plain->addItem("LEARN", 1);
        // Selecting the only entry puts "LEARN" in the box, and no change callback is sent for it.
        plain->setSelectedId(1, juce::dontSendNotification);
        place(std::move(plain), {220, 56, 43, 20}, "plain");
    }
};
// Every knob kind in every state: one row per filmstrip size, one column per state.
class KnobStateSheet : public ControlSheet
{
public:
    // One row of the sheet: its name, the strip for knobs without a destination, the strip for
    // knobs with one, the strip passed to both for modulation depth, and the side of the square
    // knob in pixels.
    struct Row
    {
        const char* name;
        const char* clean;
        const char* track;
        const char* depth;
        int size;
    };
    static constexpr Row rows[] = {
        {"bottom small", "Knobs/Bottom/knob_bottom_small_clean.png",
         "Knobs/Bottom/knob_bottom_small_with_track.png", "Knobs/Bottom/knob_bottom_small_mod.png", 39},
        {"bottom big", "Knobs/Bottom/knob_bottom_big_clean.png",
         "Knobs/Bottom/knob_bottom_big_with_track.png", "Knobs/Bottom/knob_bottom_big_mod.png", 52},
        {"top small", "Knobs/Top/knob_top_small_clean.png", "Knobs/Top/knob_top_small_with_track.png",
         "Knobs/Top/knob_top_small_mod.png", 39},
        {"mid small", "Knobs/Mid/knob_mid_small_clean.png", "Knobs/Mid/knob_mid_small_with_track.png",
         "Knobs/Mid/knob_mid_small_mod.png", 39},
        {"wave / tiny", "Knobs/knob_clean_tiny.png", "Knobs/knob_wave_small_with_track.png",
         "Knobs/knob_wave_small_mod.png", 29},
    };
    static constexpr int columnWidth = 62, rowHeight = 78, labelWidth = 78;
    // Must equal the number of knob() calls made for each row in the constructor. A further call
    // would place its knob beyond width().
    static constexpr int numColumns = 12;
    // Static, so the size is known before a sheet is built: 78 + 12 * 62 = 822 wide and, with five
    // rows, 5 * 78 + 6 = 396 high.
    static int width() { return labelWidth + numColumns * columnWidth; }
    static int height() { return (int)std::size(rows) * rowHeight + 6; }

    // Prepares the engine and the parameters once, then builds the same twelve knobs for each row
    // with that row's pictures. Knobs in one column therefore share a parameter and differ only in
    // strip and size.
    explicit KnobStateSheet(Context& c)
    {
        Instrument& engine = c.processor.instrument;
        // What the engine holds before the knobs are built: each knob shows it through its own refresh.
        const float depth = 0.25f;
        // The second argument is the destination number that the matching knob() call passes
        // below, 16 here and for "FX Reverb Size". Change both together, or the knob will no
        // longer point at its assignment. Destinations 6, 10 and 15 get no assignment here.
        engine.assignMacroControl(2, 16, true, depth, false, -1); // M3 on the reverb size
        engine.assignMacroControl(2, 17, true, depth, false, -1); // depth edit on the reverb mix
        engine.assignMacroControl(8, 13, true, depth, false, -1); // velocity on the delay feedback
        engine.assignMacroControl(0, 7, true, depth, true, -1);   // key switch on the chorus rate
        engine.assignMacroControl(9, 8, true, depth, false, 1);   // sequencer 2 on the chorus depth
        engine.assignMacroControl(4, 11, true, depth, false, -1); // M5 on the phaser feedback
        setUnits(c, "FX Reverb Width", 0.35f);
        setUnits(c, "FX Reverb Size", 0.6f);
        setUnits(c, "FX Reverb Mix", 0.45f);
        setUnits(c, "FX Delay Feedback", 0.5f);
        setUnits(c, "FX Chorus Freq", 1.6f);
        setUnits(c, "FX Chorus Depth", 0.7f);
        setUnits(c, "FX Phaser Feedback", 0.3f);
        setUnits(c, "FX Phaser Rate", 3.0f);
        setUnits(c, "FX Dist Mix", 0.8f);
        setUnits(c, "Master Volume", 1.4f);
        // Aftertouch is tied to a parameter index, not to a destination number as the assignments
        // above are.
        engine.aftertouchTarget = indexOf(c, "FX Dist Mix");
        // These two are linked through the parameter itself, so their knobs are built with
        // destination -1.
        assignMacro(c, "Master Glide", 0, 0.5f, 0.3f, 1.2f);
        assignMacro(c, "Master Unison Detune", 1, 0.4f, 0.2f, 45.0f);

        for (int r = 0; r < (int)std::size(rows); ++r)
        {
            const Row& row = rows[r];
            const juce::Image clean = c.images.load(row.clean), track = c.images.load(row.track),
                              depthStrip = c.images.load(row.depth);
            // Starts again at 0 for each row and advances with each knob() call, so the order of
            // the calls below is the order of the columns.
            int column = 0;
            auto knob = [&](const char* id, int destination, const char* caption) -> VxSlider&
            {
                // -1 means no modulation destination and selects the clean strip. The two macro
                // knobs take this path too.
                const bool plainKnob = destination == -1;
                auto k =
                    std::make_unique<VxSlider>(&c.processor, nullptr, indexOf(c, id), 0.01,
                                               plainKnob ? clean : track, depthStrip, nullptr, destination);
                // Centres the knob in its column, and vertically in a 52 pixel band, the largest
                // size in the table. A 39 pixel knob in column 1 of row 0 lands at x = 78 + 62 +
                // 11 = 151 and y = 10 + 6 = 16.
                const int x = labelWidth + column * columnWidth + (columnWidth - row.size) / 2;
                const int y = r * rowHeight + 10 + (52 - row.size) / 2;
                ++column;
                // Only the top row carries captions, since the columns mean the same in all rows.
                return place(std::move(k), {x, y, row.size, row.size}, r == 0 ? caption : "");
            };
            knob("Master Volume", -1, "plain");
            knob("FX Reverb Width", 15, "destination");
            knob("FX Reverb Size", 16, "M3, depth .25");
            auto& depthEdit = knob("FX Reverb Mix", 17, "depth edit");
            // The handler is called directly with a made-up double click, as no mouse is there to
            // send one. It runs after the knob has its bounds and its parent.
            depthEdit.mouseDoubleClick(mouseEvent(depthEdit));
            knob("FX Delay Feedback", 13, "velocity");
            knob("FX Chorus Freq", 7, "key switch");
            knob("FX Chorus Depth", 8, "sequencer 2");
            knob("Master Glide", -1, "macro 1");
            auto& macroDepth = knob("Master Unison Detune", -1, "macro depth");
            macroDepth.mouseDoubleClick(mouseEvent(macroDepth));
            knob("FX Dist Mix", 6, "aftertouch");
            knob("FX Phaser Rate", 10, "drop target").setDropHighlight(true);
            knob("FX Phaser Feedback", 11, "disabled").setEnabled(false);
            // Stores the middle of the 52 pixel band, which is the centre line of the row's knobs:
            // 36 for row 0 and 114 for row 1.
            rowNames.push_back({row.name, r * rowHeight + 10 + 26});
        }
    }

    // The base class goes first and leaves its own font and colour set, so both are chosen again
    // here. Each name gets a 16 pixel high box centred on the stored y.
    void paint(juce::Graphics& g) override
    {
        ControlSheet::paint(g);
        g.setFont(art::fonts::small(11.0f));
        g.setColour(art::colour(art::palette::text));
        for (const auto& [name, y] : rowNames)
            g.drawText(name, 6, y - 8, labelWidth - 8, 16, juce::Justification::centredLeft, false);
    }

private:
    // A double click at (5, 5) inside the target: the click count is 2, the press and the event
    // share one time, and nothing was dragged.
    static juce::MouseEvent mouseEvent(juce::Component& target)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {},
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target,
                                &target, now, {5.0f, 5.0f}, now, 2, false);
    }

    // Links a parameter and a macro in both directions: the parameter stores the macro's index,
    // middle and depth, and the macro gets the parameter as a target. The macro number counts from
    // 0, so 0 is the one captioned "macro 1".
    static void assignMacro(Context& c, const char* id, int macro, float mid, float depth, float units)
    {
        auto* p = c.processor.getDvParameter(indexOf(c, id));
        auto* m = dynamic_cast<DvMacroParameter*>(
            c.processor.getDvParameter(DvMacroParameter::firstMacroIndex + macro));
        // The cast also gives null when the index holds another kind of parameter. Both pointers
        // are checked before anything is written, so a link is never left half made.
        if (p == nullptr || m == nullptr)
            return;
        // setValue() takes the normalised value, hence the conversion from the parameter's own
        // units.
        p->setValue(p->normalise(units));
        p->macroIndex = macro;
        p->macroMid = mid;
        p->macroDepth = depth;
        m->addTarget(p);
    }

    std::vector<std::pair<juce::String, int>> rowNames;
};
} // namespace

// Building this sheet changes the processor in the context: macro assignments, the aftertouch
// target and parameter values stay behind in it. Use a fresh processor for a picture that must not
// show them.
std::unique_ptr<juce::Component> knobSheet(Context& c)
{
    return std::make_unique<KnobStateSheet>(c);
}

// The sheet does not size itself, so whoever shows it needs this width and the height below.
int knobSheetWidth()
{
    return KnobStateSheet::width();
}

int knobSheetHeight()
{
    return KnobStateSheet::height();
}

// Also writes to the processor's parameters while building, as does listSheet().
std::unique_ptr<juce::Component> buttonSheet(Context& c)
{
    return std::make_unique<ButtonSheet>(c);
}

std::unique_ptr<juce::Component> listSheet(Context& c)
{
    return std::make_unique<ListSheet>(c);
}
} // namespace snapshot
