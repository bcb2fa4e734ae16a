/*
 * Opens the editor's SYNTH page on a live processor, acts on it as the user or the host would, and
 * checks layout, parameters, engine state and the host's gesture record. The fixture finds
 * controls by parameter index; after an action, settle() lets queued updates arrive before units()
 * and takeHostSequence() read the result. Parameters set before the first page() call are what the
 * page finds when it is built. The host record grows until it is taken, so a test empties it
 * before judging the next action. The last test needs no editor and measures the printed labels
 * alone.
 */
#include "EditorTestSupport.h"

#include "SynthPageArt.h"

#include "engine/filter/VxBiquad.h"
#include "engine/sequencer/DvSequencer.h"
#include "engine/voice/Voice.h"
#include "ui/panels/FMMatrixComponent.h"
#include "ui/panels/FilterComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/MouseButtons.h"

#include <algorithm>
#include <thread>

namespace
{
// Converts to the base pointer, so the singletons of different look classes share one type: they
// can sit in one table column and be compared with the address of getLookAndFeel().
juce::LookAndFeel* look(juce::LookAndFeel* l)
{
    return l;
}

// The open SYNTH page, its controls found by the parameter they show.
class SynthPage : public EditorWindowTest
{
protected:
    // Opens the editor on first use. A test that wants the page to start from certain values sets
    // them before calling this or a finder such as knob().
    SynthComponent& page()
    {
        if (editor == nullptr)
            open();
        return *editor->getSynthPage();
    }

    // The first control of the page (its strips and matrix included) bound to this parameter.
    template <typename Control = juce::Component> Control* boundTo(int index)
    {
        // The cast is applied to the first match, not used to filter the search: if the first
        // control bound to the index is of another type, the result is null even when a later one
        // would fit.
        return dynamic_cast<Control*>(find(page(), index));
    }
    VxSlider* knob(int index) { return boundTo<VxSlider>(index); }
    VxToggleButton* toggle(int index) { return boundTo<VxToggleButton>(index); }
    VxParamComboBox* list(int index) { return boundTo<VxParamComboBox>(index); }

    // The user picks an entry of the list's popup; the change arrives as the user's would.
    void choose(juce::ComboBox* box, const juce::String& text)
    {
        // A fatal failure leaves just this helper; the calling test goes on with its next line.
        ASSERT_NE(box, nullptr);
        // The answer is lined up before the popup opens, and settle() then lets the resulting
        // change arrive. Opening the popup first would leave it without an answer.
        menus.chooseText(text);
        box->showPopup();
        settle();
    }
    float units(int index) { return processor.getDvParameter(index)->value; }
    // Sets the parameter directly from a value in its own units, without waiting for the page. An
    // open control follows after settle(); automate() instead goes through the processor and
    // settles by itself.
    void setUnitsAt(int index, float v)
    {
        auto* p = processor.getDvParameter(index);
        p->setValue(p->normalise(v));
    }
    // As a host automates: the parameter moves and its control follows on the message thread.
    void automate(int index, float v)
    {
        auto* p = processor.getDvParameter(index);
        processor.setParameter(index, p->normalise(v));
        settle();
    }
    // What the host sees of one change the user makes: a whole gesture for a parameter it automates,
    // nothing for one it does not.
    std::string oneStepFor(int index) { return processor.getDvParameter(index)->automatable ? "bce" : ""; }
    // The host's record since the last call, as a string of gesture begins, changes and ends.
    std::string takeHostSequence()
    {
        // Taking the record also empties it, the list of changes included, so the next call
        // reports just what happened in between.
        std::string s = host.sequence;
        host.sequence.clear();
        host.changes.clear();
        return s;
    }

    // The left button as the system reports it, for knobs that ask at the click.
    mouse_buttons::ScopedOverride leftButton{juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)};

private:
    // Searches depth first and tests a child before its descendants, so the first match in child
    // order wins. A ModComponent or SnapshotComponent is never returned itself, even when it is
    // bound to the index, but its children are still searched.
    static juce::Component* find(juce::Component& parent, int index)
    {
        for (auto* child : parent.getChildren())
        {
            auto* bound = dynamic_cast<HostParamControl*>(child);
            const bool isPanel = dynamic_cast<ModComponent*>(child) != nullptr ||
                                 dynamic_cast<SnapshotComponent*>(child) != nullptr;
            if (bound != nullptr && !isPanel && bound->getParameterIndex() == index)
                return child;
            if (auto* inside = find(*child, index))
                return inside;
        }
        return nullptr;
    }
};

// A drag of a knob as the user makes it: press, move up by pixels, release.
void turnKnob(VxSlider& k, float pixelsUp)
{
    // Screen y grows downwards, so moving up subtracts. With pixelsUp = -80 the pointer goes from
    // y 100 over 140 to 180, which turns the knob down. Every event carries the press position as
    // its origin, and the release comes with no button held.
    const auto down = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    k.mouseDown(mouseEventAt(k, {10.0f, 100.0f}, down, {10.0f, 100.0f}));
    k.mouseDrag(mouseEventAt(k, {10.0f, 100.0f - pixelsUp * 0.5f}, down, {10.0f, 100.0f}));
    k.mouseDrag(mouseEventAt(k, {10.0f, 100.0f - pixelsUp}, down, {10.0f, 100.0f}));
    k.mouseUp(mouseEventAt(k, {10.0f, 100.0f - pixelsUp}, {}, {10.0f, 100.0f}));
}

// The description alone identifies what is dragged; there is no source component, and the position
// is an arbitrary point inside the target.
juce::DragAndDropTarget::SourceDetails drag(const juce::String& description)
{
    return {description, nullptr, {5, 5}};
}
} // namespace

//==============================================================================
TEST_F(SynthPage, EveryControlIsBoundPlacedAndDrawnAsThePageSays)
{
    auto& p = page();
    EXPECT_EQ(p.getBounds(), juce::Rectangle<int>(0, 0, 1175, 730));
    EXPECT_TRUE(p.isOpaque());

    // Knobs: parameter, step, modulation destination (-1 plain), bounds; every one has its picture,
    // and only destination knobs a depth picture.
    const struct
    {
        int parameter;
        double interval;
        int destination;
        juce::Rectangle<int> bounds;
    } knobs[] = {
        {296, 1.0, 18, {155, 527, 39, 39}},   {293, 0.1, 21, {155, 570, 39, 39}},
        {297, 1.0, 19, {200, 527, 39, 39}},   {294, 0.1, 22, {200, 570, 39, 39}},
        {298, 1.0, 20, {244, 527, 39, 39}},   {295, 0.1, 23, {244, 570, 39, 39}},
        {305, 0.01, 4, {342, 528, 39, 39}},   {306, 0.01, 5, {297, 528, 39, 39}},
        {307, 0.01, 6, {297, 570, 39, 39}},   {308, 0.01, 7, {391, 528, 39, 39}},
        {309, 0.001, 8, {430, 528, 39, 39}},  {310, 0.01, 9, {410, 570, 39, 39}},
        {311, 0.01, 10, {118, 644, 39, 39}},  {312, 0.01, 11, {137, 686, 39, 39}},
        {313, 0.01, 12, {157, 644, 39, 39}},  {314, 0.01, -1, {207, 644, 39, 39}},
        {315, 0.01, -1, {251, 644, 39, 39}},  {316, 0.01, 13, {299, 686, 39, 39}},
        {317, 1.0, -1, {297, 644, 39, 39}},   {318, 1.0, -1, {341, 644, 39, 39}},
        {319, 0.01, 14, {341, 686, 39, 39}},  {324, 0.01, 15, {391, 644, 39, 39}},
        {325, 0.01, 16, {430, 644, 39, 39}},  {326, 0.01, 17, {410, 686, 39, 39}},
        {411, 1.0, -1, {502, 528, 52, 52}},   {412, 1.0, -1, {562, 528, 52, 52}},
        {413, 1.0, -1, {621, 528, 52, 52}},   {414, 0.01, -1, {500, 644, 52, 52}},
        {419, 0.01, -1, {621, 644, 52, 52}},  {496, 0.01, -1, {719, 673, 39, 39}},
        {497, 0.01, -1, {786, 673, 39, 39}},  {499, 0.001, -1, {715, 528, 52, 52}},
        {500, 0.001, -1, {773, 528, 52, 52}},
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.parameter);
        VxSlider* s = knob(k.parameter);
        ASSERT_NE(s, nullptr);
        // The strips, the matrix and the panels hold bound knobs too; checking the parent shows
        // that the search found the page's own.
        EXPECT_EQ(s->getParentComponent(), &p);
        EXPECT_EQ(s->getBounds(), k.bounds);
        EXPECT_DOUBLE_EQ(s->getInterval(), k.interval);
        EXPECT_EQ(s->getDestinationId(), k.destination);
        EXPECT_TRUE(s->getKnobImage().isValid());
        EXPECT_EQ(s->getDepthImage().isValid(), k.destination != -1);
        EXPECT_EQ(editor->getModulatableSliders().contains(s), k.destination != -1);
    }

    // Switches: parameter, bounds, texts, look.
    auto* modulatorLook = look(DvModulatorLookAndFeel::getInstance());
    auto* plainLook = look(DvLookAndFeel::getInstance());
    const struct
    {
        int parameter;
        juce::Rectangle<int> bounds;
        const char* text;
        juce::LookAndFeel* look;
    } switches[] = {
        {65, {666, 176, 19, 19}, "S", modulatorLook},     {132, {666, 207, 19, 19}, "S", modulatorLook},
        {199, {666, 238, 19, 19}, "S", modulatorLook},    {266, {666, 269, 19, 19}, "S", modulatorLook},
        {299, {298, 500, 21, 14}, "", plainLook},         {301, {394, 500, 21, 14}, "", plainLook},
        {302, {121, 616, 21, 14}, "", plainLook},         {303, {207, 616, 21, 14}, "", plainLook},
        {292, {121, 500, 21, 14}, "", plainLook},         {304, {394, 616, 21, 14}, "", plainLook},
        {300, {340, 579, 43, 20}, "CAB", modulatorLook},  {320, {206, 681, 43, 20}, "SYNC", modulatorLook},
        {321, {252, 681, 43, 20}, "SYNC", modulatorLook}, {410, {562, 644, 52, 20}, "LEGATO", modulatorLook},
        {290, {22, 595, 30, 30}, "", plainLook},          {291, {60, 595, 30, 30}, "", plainLook},
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.parameter);
        VxToggleButton* b = toggle(s.parameter);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getBounds(), s.bounds);
        EXPECT_EQ(b->getOnText(), s.text);
        EXPECT_EQ(b->getOffText(), s.text); // an empty off text shows the on text
        EXPECT_EQ(&b->getLookAndFeel(), s.look);
    }

    // Lists: parameter, bounds, item count, look; each shows its parameter's item.
    auto* delayLook = look(DvDelaySyncLookAndFeel::getInstance());
    auto* bendLook = look(DvPitchBendComboBoxLookAndFeel::getInstance());
    const struct
    {
        // Bounds are relative to the parent. 286 and 289 are the mode lists inside the two filter
        // strips, which is why they share x 25 and differ by 11 in y, as the knobs of the strips
        // do.
        int parameter;
        juce::Rectangle<int> bounds;
        int items;
        juce::LookAndFeel* look;
    } lists[] = {
        {322, {206, 702, 43, 20}, 13, delayLook}, {323, {251, 702, 43, 20}, 13, delayLook},
        {408, {557, 694, 62, 20}, 2, plainLook},  {409, {566, 670, 43, 20}, 23, plainLook},
        {415, {503, 602, 48, 20}, 4, plainLook},  {417, {661, 602, 42, 19}, 25, bendLook},
        {418, {615, 602, 42, 19}, 25, bendLook},  {286, {25, 81, 62, 20}, 9, plainLook},
        {289, {25, 92, 62, 20}, 9, plainLook},
    };
    for (const auto& l : lists)
    {
        SCOPED_TRACE(l.parameter);
        VxParamComboBox* box = list(l.parameter);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getBounds(), l.bounds);
        EXPECT_EQ(box->getNumItems(), l.items);
        EXPECT_EQ(&box->getLookAndFeel(), l.look);
        // Item ids are the parameter's values themselves, so no offset is applied: polyphony 8 is
        // the item with id 8. This holds for the polyphony list because the page starts in POLY;
        // in MONO it shows something else.
        EXPECT_EQ(box->getSelectedId(), (int)units(l.parameter));
        EXPECT_TRUE(box->getBackgroundImage().isValid());
    }

    // Buttons and panels without a parameter of their own, and the z-order of creation.
    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
        const char* text;
    } others[] = {
        {p.randomButton, {562, 593, 52, 20}, "RANDOM"},
        {p.panicButton, {566, 618, 43, 20}, "!PANIC!"},
        {p.velocityModButton, {723, 634, 97, 20}, "VELOCITY MOD"},
        {p.keySwitchModButton, {723, 603, 97, 20}, "KEY-SWITCH MOD"},
        {p.macroButtons[0], {717, 508, 52, 20}, "MACRO-1"},
        {p.macroButtons[1], {775, 508, 52, 20}, "MACRO-2"},
        {p.filterStrips[0], {1, 494, 113, 116}, ""},
        {p.filterStrips[1], {1, 611, 113, 117}, ""},
        {p.modulatorsPage, {839, 494, 334, 234}, ""},
        {p.morphPanel, {407, 293, 361, 163}, ""},
        {p.fmMatrix, {492, 170, 170, 124}, ""},
    };
    for (const auto& o : others)
    {
        ASSERT_NE(o.child, nullptr) << o.text;
        EXPECT_EQ(o.child->getBounds(), o.bounds) << o.text;
        // The panels in the table are no buttons and skip this block; their empty text serves just
        // the failure messages.
        if (auto* b = dynamic_cast<juce::Button*>(o.child))
        {
            EXPECT_EQ(b->getButtonText(), o.text);
            EXPECT_EQ(&b->getLookAndFeel(), modulatorLook) << o.text;
        }
    }
    for (int op = 0; op < 4; ++op)
    {
        EXPECT_EQ(p.getIndexOfChildComponent(p.operatorPanels[(size_t)op]), op);
        EXPECT_EQ(p.operatorPanels[(size_t)op]->getBounds(), SynthComponent::operatorPanelBounds(op));
    }
    EXPECT_EQ(p.getIndexOfChildComponent(p.fmMatrix), 4);
    const int n = p.getNumChildComponents();
    // The tables above add up to this: 33 knobs, 16 switches, 7 lists (the two mode lists belong
    // to the strips), 11 others and 4 operator panels make 71. A control added to the page changes
    // this number and may shift the positions checked around it.
    EXPECT_EQ(n, 71);
    // Later children lie in front of earlier ones, so these four are the topmost of the page.
    EXPECT_EQ(p.getChildComponent(n - 4), p.morphPanel);
    EXPECT_EQ(p.getChildComponent(n - 3), p.parallelSwitch);
    EXPECT_EQ(p.getChildComponent(n - 2), p.seriesSwitch);
    EXPECT_EQ(p.getChildComponent(n - 1), p.panicButton);
}

TEST_F(SynthPage, FilterStripsBindTheirFilterAndPlaceFilterTwoLower)
{
    // Parameters run in threes per filter, while destinations are grouped by kind. Filter 1 has
    // cutoff 284, resonance 285 and mode 286 with destinations 0 and 2; filter 2 has 287, 288 and
    // 289 with destinations 1 and 3.
    for (int f = 0; f < 2; ++f)
    {
        SCOPED_TRACE(f);
        FilterComponent& strip = *page().filterStrips[(size_t)f];
        EXPECT_EQ(strip.filterIndex, f);
        EXPECT_TRUE(strip.isOpaque());
        EXPECT_EQ(&strip.getLookAndFeel(), look(DvLookAndFeel::getInstance()));
        const int y = f == 0 ? 31 : 42;
        const struct
        {
            VxSlider* knob;
            int parameter, destination;
            double interval;
            juce::Rectangle<int> bounds;
        } knobs[] = {{strip.cutoffKnob, 284 + 3 * f, f, 1.0, {3, y, 52, 52}},
                     {strip.resonanceKnob, 285 + 3 * f, 2 + f, 0.01, {55, y, 52, 52}}};
        for (const auto& k : knobs)
        {
            EXPECT_EQ(k.knob->getParameterIndex(), k.parameter);
            EXPECT_EQ(k.knob->getDestinationId(), k.destination);
            EXPECT_DOUBLE_EQ(k.knob->getInterval(), k.interval);
            EXPECT_EQ(k.knob->getBounds(), k.bounds);
            EXPECT_TRUE(k.knob->getKnobImage().isValid());
            EXPECT_TRUE(k.knob->getDepthImage().isValid());
        }
        EXPECT_EQ(strip.modeList->getParameterIndex(), 286 + 3 * f);
        EXPECT_EQ(strip.modeList->getItemText(0), "LP-SVF");
        // Positions count from 0 and ids from 1, so the ninth item, at position 8, has id 9.
        EXPECT_EQ(strip.modeList->getItemId(8), 9);
        EXPECT_EQ(strip.modeList->getItemText(8), "HP-24");
    }
}

TEST_F(SynthPage, TheFmMatrixKnobsHaveTheirParametersDestinationsPlacesAndPictures)
{
    FMMatrixComponent& matrix = *page().fmMatrix;
    EXPECT_TRUE(matrix.isOpaque());
    struct Case
    {
        VxSlider* knob;
        int parameter, destination;
        juce::Rectangle<int> bounds;
        juce::String image, depthImage;
    };
    std::vector<Case> cases;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
        {
            // The first operator number advances the index by four and the column by one; the
            // second advances the index by one and the row by one. For i = 2 and j = 3 the offset
            // is 4 + 2 = 6, giving parameter 274, destination 54 and position (32, 62).
            const juce::String stem = "FM/knob_matrix_op" + juce::String(i) + "-" + juce::String(j);
            cases.push_back({matrix.matrixKnobs[(size_t)(4 * (i - 1) + (j - 1))],
                             268 + 4 * (i - 1) + (j - 1),
                             48 + 4 * (i - 1) + (j - 1),
                             {32 * (i - 1), 31 * (j - 1), 32, 30},
                             stem + "_clean.png",
                             stem + "_mod_enabled.png"});
        }
    // The mix knobs fill cases 16 to 19. Their parameters lie 67 apart (64, 131, 198, 265) and
    // their destinations are 128 to 131. They have their own knob pictures but take the depth
    // picture from the matrix diagonal, so operator 3 uses the one of 3-3.
    for (int k = 1; k <= 4; ++k)
        cases.push_back({matrix.mixKnobs[(size_t)(k - 1)],
                         64 + 67 * (k - 1),
                         127 + k,
                         {137, 31 * (k - 1), 32, 30},
                         "FM/knob_osc_mix_op" + juce::String(k) + "_clean.png",
                         "FM/knob_matrix_op" + juce::String(k) + "-" + juce::String(k) + "_mod_enabled.png"});
    // Fatal, because cases 6 and 18 are read by position further down.
    ASSERT_EQ(cases.size(), 20u);
    for (size_t n = 0; n < cases.size(); ++n)
    {
        const Case& c = cases[n];
        SCOPED_TRACE(c.image);
        ASSERT_NE(c.knob, nullptr);
        EXPECT_EQ(matrix.getIndexOfChildComponent(c.knob), (int)n); // creation order
        EXPECT_EQ(c.knob->getParameterIndex(), c.parameter);
        EXPECT_EQ(c.knob->getDestinationId(), c.destination);
        EXPECT_EQ(c.knob->getBounds(), c.bounds);
        EXPECT_DOUBLE_EQ(c.knob->getInterval(), 0.01);
        EXPECT_TRUE(c.knob->getKnobImage().isValid());
        // juce::Image compares by shared pixel data, not by content, so this holds only while
        // loadImage hands out the same picture again instead of decoding a second copy. The check
        // for validity comes first because two null images would compare equal.
        EXPECT_EQ(c.knob->getKnobImage(), editor->loadImage(c.image));
        EXPECT_EQ(c.knob->getDepthImage(), editor->loadImage(c.depthImage));
    }
    // The cases the page's description names.
    EXPECT_EQ(cases[6].parameter, 274); // FM23
    EXPECT_EQ(cases[6].destination, 54);
    EXPECT_EQ(cases[6].bounds.getPosition(), juce::Point<int>(32, 62));
    EXPECT_EQ(cases[6].image, "FM/knob_matrix_op2-3_clean.png");
    EXPECT_EQ(processor.getDvParameter(cases[18].parameter)->id, "Osc3 Mix");
    EXPECT_EQ(cases[18].parameter, 198);
    EXPECT_EQ(cases[18].destination, 130);

    // Turning an amount writes it; while its depth is edited nothing is written.
    VxSlider& fm23 = *cases[6].knob;
    // The synchronous notification runs the knob's listeners inside the call, so the parameter can
    // be read on the next line without settle().
    fm23.setValue(0.4, juce::sendNotificationSync);
    EXPECT_NEAR(units(274), 0.4f, 1e-6f);
    // Destination 54 is given a modulation and the knob is refreshed before the double click, so
    // that there is a depth to edit. In that state the 0.9 below must not reach the parameter,
    // which keeps its 0.4.
    processor.instrument.assignMacroControl(1, 54, true, 0.3f, false, -1);
    fm23.refreshModulationState();
    fm23.mouseDoubleClick(mouseEventFor(fm23));
    ASSERT_EQ(fm23.getEditState(), VxSlider::modulationDepthEdit);
    fm23.setValue(0.9, juce::sendNotificationSync);
    EXPECT_NEAR(units(274), 0.4f, 1e-6f);
}

TEST_F(SynthPage, TheFmMatrixSitsOnePixelFurtherLeftAndWiderAtScaleOneAndAHalf)
{
    {
        // The override has to be in force when the editor opens, and the editor is closed before
        // the block ends it. The second opening then lays the page out without it. The right edge
        // is the same in both: 491 + 171 and 492 + 170 are both 662.
        const display_scale::ScopedOverride scale(1.5f);
        open();
        EXPECT_EQ(page().fmMatrix->getBounds(), juce::Rectangle<int>(491, 170, 171, 124));
        close();
    }
    open();
    EXPECT_EQ(page().fmMatrix->getBounds(), juce::Rectangle<int>(492, 170, 170, 124));
}

//==============================================================================
TEST_F(SynthPage, TheVoiceModeDecidesWhetherPolyphonyOrGlideCanBeEdited)
{
    // Set before page() opens the editor, so the page is built from these values.
    setUnitsAt(411, 1.0f); // unison 1
    setUnitsAt(409, 8.0f);
    auto& p = page();
    VxParamComboBox& polyphony = *p.polyphonyList;
    EXPECT_EQ(list(409), &polyphony);
    VxSlider& glide = *p.glideKnob;
    EXPECT_EQ(knob(414), &glide);

    // POLY at start: the list can be edited, glide cannot, and the knob says why.
    EXPECT_TRUE(polyphony.isEnabled());
    EXPECT_FALSE(glide.isEnabled());
    EXPECT_EQ(glide.getTooltip(), "Disabled if polyphonic.");

    // MONO with one voice per note: the list shows "1" and rests, glide can be turned.
    choose(p.voiceModeList, "MONO");
    EXPECT_EQ(units(408), 2.0f);
    EXPECT_FALSE(polyphony.isEnabled());
    EXPECT_EQ(polyphony.getText(), "1");
    // Id 0 is a combo box's "nothing selected": the items start at 2, so "1" can be shown as text
    // but not selected. With unison 3 further down there is a matching item, and the id is 3.
    EXPECT_EQ(polyphony.getSelectedId(), 0);
    EXPECT_TRUE(glide.isEnabled());
    EXPECT_EQ(units(409), 8.0f) << "showing the voices of a note writes nothing";

    // POLY again: the polyphony shows, glide rests and keeps its tooltip.
    choose(p.voiceModeList, "POLY");
    EXPECT_TRUE(polyphony.isEnabled());
    EXPECT_EQ(polyphony.getSelectedId(), 8);
    EXPECT_EQ(polyphony.getText(), "8");
    EXPECT_FALSE(glide.isEnabled());
    EXPECT_EQ(glide.getTooltip(), "Disabled if polyphonic.");

    // LEGATO switches to MONO through the parameters; with unison 3 the list shows 3 voices.
    setUnitsAt(411, 3.0f);
    // One click moves two parameters: LEGATO itself (410) and the voice mode (408). The voice mode
    // list, the polyphony list and the glide knob then have to follow the second.
    click(p.legatoSwitch);
    settle();
    EXPECT_EQ(units(410), 1.0f);
    EXPECT_EQ(units(408), 2.0f);
    EXPECT_EQ(p.voiceModeList->getSelectedId(), 2);
    EXPECT_EQ(polyphony.getSelectedId(), 3);
    EXPECT_FALSE(polyphony.isEnabled());
    EXPECT_TRUE(glide.isEnabled());

    // The polyphony list offers 2 to 24 voices.
    ASSERT_EQ(polyphony.getNumItems(), 23);
    for (int i = 0; i < 23; ++i)
    {
        EXPECT_EQ(polyphony.getItemId(i), i + 2);
        EXPECT_EQ(polyphony.getItemText(i), juce::String(i + 2));
    }
}

TEST_F(SynthPage, InMonoThePolyphonyListKeepsShowingTheVoicesOfANote)
{
    // Opening the editor in MONO with unison 3.
    setUnitsAt(411, 3.0f);
    setUnitsAt(408, 2.0f);
    settle();
    auto& p = page();
    settle();
    VxParamComboBox& polyphony = *p.polyphonyList;
    EXPECT_FALSE(polyphony.isEnabled());
    EXPECT_EQ(polyphony.getText(), "3");

    // The unison knob on the page: the list follows.
    VxSlider& unison = *knob(411);
    // The list is checked without settle(), so it has to follow within the knob's own
    // notification.
    unison.setValue(5.0, juce::sendNotificationSync);
    EXPECT_EQ(units(411), 5.0f);
    EXPECT_EQ(polyphony.getText(), "5");

    // The host's polyphony waits for POLY.
    automate(409, 12.0f);
    EXPECT_EQ(polyphony.getText(), "5");
    // The 12 was stored in the parameter while the list went on showing 5; switching to POLY has
    // to read it from there.
    choose(p.voiceModeList, "POLY");
    EXPECT_EQ(polyphony.getText(), "12");
    EXPECT_TRUE(polyphony.isEnabled());
    automate(409, 6.0f);
    EXPECT_EQ(polyphony.getText(), "6");
}

TEST_F(SynthPage, ListsWriteTheIdsOfTheirItemsNotTheirPositions)
{
    const struct
    {
        // For the bend lists the id is the size of the bend plus one: "0" writes 1, "+12" and
        // "-12" write 13, "-24" writes 25. The polyphony item "16" writes 16 although it stands at
        // position 14, as the items begin at 2.
        int parameter;
        const char* item;
        float written;
    } cases[] = {
        {322, "1 / 8T", 5.0f}, {322, "1 / 2D", 9.0f}, {323, "1 / 4D", 11.0f}, {323, "1 / 32", 8.0f},
        {418, "+12", 13.0f},   {417, "-24", 25.0f},   {417, "-12", 13.0f},    {418, "0", 1.0f},
        {409, "16", 16.0f},    {415, "HEAVY", 4.0f},  {289, "HP-24", 9.0f},   {286, "BP-12", 5.0f},
    };
    page();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        choose(list(c.parameter), c.item);
        EXPECT_EQ(units(c.parameter), c.written);
        // Taken in every round, so a stray write from one choice cannot be counted for the next.
        EXPECT_EQ(takeHostSequence(), oneStepFor(c.parameter));
    }
    EXPECT_EQ(menus.refusedChoices, 0);
}

TEST_F(SynthPage, ExactlyOneFilterRoutingSwitchStaysOn)
{
    auto& p = page();
    // The rest depends on PARALLEL being lit at the start, so a different default ends the test
    // here.
    ASSERT_TRUE(p.parallelSwitch->getToggleState());
    ASSERT_FALSE(p.seriesSwitch->getToggleState());

    // The lit switch stays lit and nothing is written.
    click(p.parallelSwitch);
    settle();
    EXPECT_TRUE(p.parallelSwitch->getToggleState());
    EXPECT_FALSE(p.seriesSwitch->getToggleState());
    EXPECT_EQ(takeHostSequence(), "");

    // SERIES: the parameter layer turns PARALLEL off, and its switch follows.
    click(p.seriesSwitch);
    settle();
    EXPECT_EQ(units(291), 1.0f);
    EXPECT_EQ(units(290), 0.0f);
    EXPECT_TRUE(p.seriesSwitch->getToggleState());
    EXPECT_FALSE(p.parallelSwitch->getToggleState());
    EXPECT_TRUE((bool)processor.instrument.filterSeries);

    // The rule must hold from this side too: a second click on SERIES may neither darken it nor
    // light PARALLEL.
    click(p.seriesSwitch);
    settle();
    EXPECT_TRUE(p.seriesSwitch->getToggleState());
    EXPECT_FALSE(p.parallelSwitch->getToggleState());

    click(p.parallelSwitch);
    settle();
    EXPECT_TRUE(p.parallelSwitch->getToggleState());
    EXPECT_FALSE(p.seriesSwitch->getToggleState());
    EXPECT_FALSE((bool)processor.instrument.filterSeries);
}

TEST_F(SynthPage, EachDelaySyncSwitchRulesOnlyItsOwnTimeKnobWhoeverMovesIt)
{
    // Both sides synced: opening the page shows it and writes nothing.
    setUnitsAt(320, 1.0f);
    setUnitsAt(321, 1.0f);
    auto& p = page();
    settle();
    EXPECT_EQ(takeHostSequence(), "");
    VxSlider& left = *p.delayTimeKnobs[0];
    VxSlider& right = *p.delayTimeKnobs[1];
    EXPECT_EQ(knob(314), &left);
    EXPECT_EQ(knob(315), &right);
    EXPECT_FALSE(left.isEnabled());
    EXPECT_FALSE(right.isEnabled());

    // The user's click on SYNC right frees only the right time.
    click(p.delaySyncSwitches[1]);
    EXPECT_EQ(units(321), 0.0f);
    EXPECT_EQ(takeHostSequence(), oneStepFor(321));
    EXPECT_FALSE(left.isEnabled());
    EXPECT_TRUE(right.isEnabled());
    // The sync lists can always be edited.
    EXPECT_TRUE(p.delaySyncLists[0]->isEnabled());
    EXPECT_TRUE(p.delaySyncLists[1]->isEnabled());

    // The host's automation of a SYNC switch moves the switch and its knob alike.
    automate(320, 0.0f);
    EXPECT_FALSE(p.delaySyncSwitches[0]->getToggleState());
    EXPECT_TRUE(left.isEnabled());
    automate(321, 1.0f);
    EXPECT_TRUE(p.delaySyncSwitches[1]->getToggleState());
    EXPECT_FALSE(right.isEnabled());
    EXPECT_TRUE(left.isEnabled());

    // A state load brings the defaults back.
    processor.restoreStateFromXml(nullptr);
    settle();
    // Compared with the restored parameters and not with fixed states, so the test does not depend
    // on what the defaults are.
    EXPECT_EQ(left.isEnabled(), units(320) == 0.0f);
    EXPECT_EQ(right.isEnabled(), units(321) == 0.0f);
}

TEST_F(SynthPage, SwitchesWriteTheirParameterAsOneStepForTheHost)
{
    page();
    // 290 and 291 are left out because they exclude each other: clicking a lit one does nothing,
    // so the second click below would not bring the old value back.
    const int switches[] = {65, 132, 199, 266, 292, 299, 300, 301, 302, 303, 304};
    for (int index : switches)
    {
        SCOPED_TRACE(index);
        const float before = units(index);
        click(toggle(index));
        EXPECT_EQ(units(index), before == 0.0f ? 1.0f : 0.0f);
        EXPECT_EQ(takeHostSequence(), oneStepFor(index));
        click(toggle(index));
        EXPECT_EQ(units(index), before);
        // Drops the record of the second click, so the next switch starts with an empty one.
        takeHostSequence();
    }
}

TEST_F(SynthPage, ThePitchBendListsLieApartAndFollowTheHost)
{
    auto& p = page();
    // Despite their names the lists stand side by side at the same height: the top list (418)
    // covers x 615 to 657 and the bottom one (417) starts at 661.
    const auto top = p.pitchBendTopList->getBounds();
    const auto bottom = p.pitchBendBottomList->getBounds();
    EXPECT_FALSE(top.intersects(bottom));
    // Every point of each list reaches that list.
    for (auto* box : {p.pitchBendTopList, p.pitchBendBottomList})
        for (int x = box->getX(); x < box->getRight(); ++x)
        {
            // getComponentAt returns the deepest component under the point, which may be a child
            // of the list such as its text label, so a child counts as a hit too.
            juce::Component* hit = p.getComponentAt(x, box->getBounds().getCentreY());
            EXPECT_TRUE(hit == box || box->isParentOf(hit)) << x;
        }

    // Id 8 shows "+7" and, on the other list, id 3 shows "-2": the number shown is one less than
    // the id.
    automate(418, 8.0f);
    EXPECT_EQ(p.pitchBendTopList->getText(), "+7");
    automate(417, 3.0f);
    EXPECT_EQ(p.pitchBendBottomList->getText(), "-2");
    EXPECT_EQ(takeHostSequence(), "") << "the lists write nothing back";
}

TEST_F(SynthPage, AHostChangeOfAFilterTypeMovesItsListWithoutWritingBack)
{
    auto& strip = *page().filterStrips[0];
    automate(286, 8.0f);
    EXPECT_EQ(strip.modeList->getSelectedId(), 8);
    EXPECT_EQ(strip.modeList->getText(), "BP-24");
    EXPECT_EQ(takeHostSequence(), "");
}

TEST_F(SynthPage, ADropOnFilterOnesResonanceModulatesDestinationTwo)
{
    VxSlider& resonance = *page().filterStrips[0]->resonanceKnob;
    // The name counts from 1 and the source index from 0, so "Mod3" is expected as source 2.
    ASSERT_TRUE(resonance.isInterestedInDragSource(drag("Mod3")));
    resonance.itemDropped(drag("Mod3"));
    const MacroControl* slot = processor.instrument.getMacroControl(2);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE((bool)slot->enabled);
    EXPECT_EQ(slot->getSourceIndex(), 2);
    // Destinations 3 and 0 are the likely mix-ups: filter 2's resonance and filter 1's cutoff, the
    // neighbours of this knob.
    EXPECT_FALSE((bool)processor.instrument.getMacroControl(3)->enabled);
    EXPECT_FALSE((bool)processor.instrument.getMacroControl(0)->enabled);
}

TEST_F(SynthPage, MacroKnobsNeverTellTheHostWhileTheEngineLockIsHeld)
{
    // The host's callback asks, from another thread, whether the engine lock is free.
    struct LockProbe : juce::AudioProcessorListener
    {
        explicit LockProbe(juce::CriticalSection& l) : lock(l) {}
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
        {
            bool free = false;
            // The lock is tried from a second thread because a juce::CriticalSection can be
            // entered again by the thread that already holds it; trying it here would succeed even
            // while it is held. Joining before reading the flag makes the result visible and keeps
            // the two threads from racing.
            std::thread other(
                [&]
                {
                    free = lock.tryEnter();
                    if (free)
                        lock.exit();
                });
            other.join();
            ++calls;
            heldDuringACall = heldDuringACall || !free;
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::CriticalSection& lock;
        int calls = 0;
        bool heldDuringACall = false;
    } probe(processor.instrument.engineLock);
    processor.addListener(&probe);

    // Macro 1 drives the reverb mix.
    auto& target = *processor.getDvParameter(326);
    auto& macro =
        dynamic_cast<DvMacroParameter&>(*processor.getDvParameter(DvMacroParameter::firstMacroIndex));
    target.macroIndex = 0;
    // With mid and depth both at 0.5 the target covers the whole range from 0 to 1, so it must
    // land on the macro's own 0.8.
    target.macroMid = 0.5f;
    target.macroDepth = 0.5f;
    macro.addTarget(&target);

    VxSlider& macroKnob = *page().macroKnobs[0];
    EXPECT_EQ(macroKnob.getParameterIndex(), 499);
    macroKnob.setValue(0.8, juce::sendNotificationSync);
    // The probe lives on this test's stack while the processor belongs to the fixture and outlives
    // it, so it has to be removed before the test returns.
    processor.removeListener(&probe);

    // Without at least one call the check of the lock below would pass without having tested
    // anything.
    EXPECT_GE(probe.calls, 1);
    EXPECT_FALSE(probe.heldDuringACall);
    EXPECT_NEAR(macro.getValue(), 0.8f, 1e-3f);
    EXPECT_NEAR(target.getValue(), 0.8f, 1e-3f); // mid - depth + 2 x depth x macro
}

TEST_F(SynthPage, PanicFadesEverySoundingVoiceAndChangesNoParameter)
{
    auto& p = page();
    auto& pool = processor.instrument.voicePool;
    pool.noteOn(60, 100, 1, true);
    pool.noteOn(64, 100, 2, true);
    ASSERT_EQ(pool.getActiveVoices().size(), 2u);
    // A voice already fading here would make the check after the click meaningless.
    for (auto* v : pool.getActiveVoices())
        ASSERT_FALSE(v->isReleasing());
    std::vector<float> before;
    for (auto* parameter : processor.getParameters())
        before.push_back(parameter->getValue());

    click(p.panicButton);
    // PANIC is expected to release the voices, not to cut them off, so they are looked for among
    // the active ones.
    for (auto* v : pool.getActiveVoices())
        EXPECT_TRUE(v->isReleasing());
    EXPECT_EQ(takeHostSequence(), "");
    for (int i = 0; i < (int)before.size(); ++i)
        EXPECT_EQ(processor.getParameters()[i]->getValue(), before[(size_t)i]) << i;
}

TEST_F(SynthPage, TheRandomMenuOffersItsThreeCommands)
{
    auto& p = page();
    // The sequencer modulator the sequencer page shows (the first) gets new steps; nothing else does.
    const auto& rows = processor.instrument.sequencers[0]->getMap().seqMod;
    // A row counts as changed once a step differs from 0, which relies on the steps being 0 at the
    // start. The rows are held by reference, so each call reads their current content.
    auto stepsChanged = [&rows](size_t m)
    { return std::any_of(rows[m].begin(), rows[m].end(), [](float v) { return v != 0.0f; }); };
    // 0 dismisses the menu; 1 and 2 are the ids of the two other commands.
    for (int item : {0, 1, 2})
    {
        menus.choose(item);
        click(p.randomButton);
        settle();
    }
    EXPECT_FALSE(stepsChanged(0)) << "dismissing the menu or the other commands leave the steps";
    menus.choose(3);
    click(p.randomButton);
    settle();
    EXPECT_TRUE(stepsChanged(0));
    for (size_t m = 1; m < rows.size(); ++m)
        EXPECT_FALSE(stepsChanged(m)) << m;

    // One menu for each of the three rounds of the loop and one for the final choice.
    ASSERT_EQ(menus.shown.size(), 4u);
    const auto& menu = menus.shown.front();
    ASSERT_EQ(menu.lines.size(), 3u);
    EXPECT_EQ(menu.lines[0].text, "Random Preset");
    EXPECT_EQ(menu.lines[0].itemId, 1);
    EXPECT_EQ(menu.lines[1].text, "Random Current Modulator");
    EXPECT_EQ(menu.lines[2].text, "Random Current Seq Mod");
    EXPECT_EQ(menu.standardItemHeight, 15);
    EXPECT_EQ(menu.lookAndFeel, look(DvLookAndFeel::getInstance()));
    EXPECT_EQ(menus.refusedChoices, 0);
}

TEST_F(SynthPage, RandomPresetAndRandomModulatorDrawFromTheInstalledPreparation)
{
    auto& p = page();
    // The first run installed the factory presets; the random files lie beside the binary.
    ASSERT_FALSE(processor.presetDatabase.getEntries().isEmpty());
    // A path is set first, so that finding it empty afterwards shows that the command cleared it.
    processor.setPresetFilePath("/elsewhere/Bass.tvxpreset");
    // A copy, because the command below changes the modulator's own points.
    const auto curveBefore = processor.instrument.modulatorBank.getModulator(0)->getDragPoints();

    menus.choose(1);
    click(p.randomButton);
    settle();
    EXPECT_EQ(processor.getPresetFilePath(), "") << "a random sound is no preset file";
    EXPECT_EQ(processor.presetDatabase.getCurrentRecord().name, "");

    menus.choose(2);
    click(p.randomButton);
    settle();
    EXPECT_NE(processor.instrument.modulatorBank.getModulator(0)->getDragPoints(), curveBefore);
    EXPECT_TRUE(alerts.shown.empty());
}

//==============================================================================
// Through the whole editor: what the user does on the page reaches the engine, and the host records
// each action as one gesture.
TEST_F(SynthPage, ACutoffTurnAnEffectSwitchAndAFilterTypeReachTheEngineAsOneGestureEach)
{
    auto& e = open();
    settle();
    // Discards whatever opening the editor recorded, so the sequence below belongs to the drag
    // alone.
    takeHostSequence();
    auto& p = *e.getSynthPage();

    // Turning filter 1's cutoff down by a drag.
    VxSlider& cutoff = *p.filterStrips[0]->cutoffKnob;
    const float cutoffBefore = units(284);
    turnKnob(cutoff, -80.0f);
    const std::string drag = takeHostSequence();
    // The drag moves twice, so the number of changes between begin and end is left open. What
    // matters is one begin at the front and an end at the back; a gesture for each move would show
    // a second 'b'.
    ASSERT_GE(drag.size(), 3u);
    EXPECT_EQ(drag.front(), 'b');
    EXPECT_EQ(drag.back(), 'e');
    EXPECT_EQ(std::count(drag.begin(), drag.end(), 'b'), 1);
    EXPECT_LT(units(284), cutoffBefore);
    EXPECT_FLOAT_EQ((float)processor.instrument.filterCutoffUnits[0], units(284));

    // Switching the distortion on.
    ASSERT_FALSE((bool)processor.instrument.effectSwitches[Instrument::fxDistortion]);
    click(p.effectSwitches[1]);
    EXPECT_TRUE((bool)processor.instrument.effectSwitches[Instrument::fxDistortion]);
    // Written out instead of using oneStepFor(), so this also requires the parameter to be one the
    // host automates.
    EXPECT_EQ(takeHostSequence(), "bce");

    // Choosing the 24 dB high-pass for filter 2.
    choose(p.filterStrips[1]->modeList, "HP-24");
    EXPECT_EQ(takeHostSequence(), "bce");
    // No note has been played in this test: the choice has to reach the filters of a voice that is
    // not sounding. The first argument of getFilter picks the filter, counted from 0.
    Voice* voice = processor.instrument.voicePool.getSlot(0);
    ASSERT_NE(voice, nullptr);
    VxFilter* filter = voice->getFilter(1, 0);
    EXPECT_NE(dynamic_cast<VxSeriesBiquad*>(filter), nullptr);
    EXPECT_EQ(filter->getMode(), 2); // high-pass
    // Filter 1 keeps its type.
    EXPECT_EQ(voice->getFilter(0, 0)->getMode(), 0);
}

//==============================================================================
TEST(SynthPageArt, EveryPrintedTextFitsWhereItIsPrinted)
{
    auto fits = [](const art::PrintedLabel& label)
    {
        const juce::Font font =
            label.title ? art::fonts::title(label.height) : art::fonts::label(label.height);
        // The width has to fit exactly, while the font's line height may exceed the area by up to
        // 3 pixels.
        return font.getStringWidthFloat(label.text) <= label.area.getWidth() &&
               font.getHeight() <= label.area.getHeight() + 3.0f;
    };
    const auto page = art::synth_page::pageLabels();
    // Keeps the loop from passing on an empty or badly shortened list.
    EXPECT_GT(page.size(), 40u);
    for (const auto& label : page)
    {
        EXPECT_TRUE(fits(label)) << label.text;
        EXPECT_TRUE(juce::Rectangle<float>(0.0f, 0.0f, 1175.0f, 730.0f).contains(label.area)) << label.text;
    }
    // Strip labels are placed relative to their strip, so the frame starts at 0, 0. It has the
    // size of the first strip; the second is one pixel taller, so a label inside this frame fits
    // both.
    for (int f = 0; f < 2; ++f)
        for (const auto& label : art::synth_page::filterStripLabels(f))
        {
            EXPECT_TRUE(fits(label)) << label.text;
            EXPECT_TRUE(juce::Rectangle<float>(0.0f, 0.0f, 113.0f, 116.0f).contains(label.area))
                << label.text;
        }
}
