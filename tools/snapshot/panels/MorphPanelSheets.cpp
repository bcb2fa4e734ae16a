// Pictures of the morph panel.

#include "EditorSheets.h"

#include "engine/morph/Snapshot.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/panels/SstPad.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"

namespace snapshot
{
void addMorphPanelSheets(Registry& r)
{
    // Nothing is stored or switched on for this picture; the next entry shows the panel in use.
    r.add("morph-panel", "the morph panel with its pad, corners and motion controls", 361, 163,
          inEditor([](DravelAudioProcessorEditor& e) -> juce::Component*
                   { return e.getSynthPage()->morphPanel; }));
    r.add("morph-motion",
          "the morph panel with motion on: two corners stored and a closed path of five points", 361, 163,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  auto* panel = e.getSynthPage()->morphPanel;
                  auto& snapshot = e.pluginProcessor->instrument.snapshot;
                  // Stores only corners 0 and 3, so stored and empty corners appear side by side.
                  snapshot.storeCorner(0);
                  snapshot.storeCorner(3);
                  // The order of the list is the order in which the points join the path.
                  for (auto p : {CurvePoint{0.1f, 0.15f}, CurvePoint{0.7f, 0.1f}, CurvePoint{0.9f, 0.6f},
                                 CurvePoint{0.5f, 0.9f}, CurvePoint{0.2f, 0.65f}})
                      snapshot.addMotionPoint(p);
                  // The parameters are written before the controls are updated, so the direction
                  // box has the new value when it is asked to select it.
                  e.pluginProcessor->setParameterFromEditor(SnapshotComponent::motionParameter, 1.0f);
                  e.pluginProcessor->setParameterFromEditor(SnapshotComponent::directionParameter, 4.0f);
                  // Sets only the button's look; without notification its listeners don't hear of
                  // the change.
                  panel->motionButton->setToggleState(true, juce::dontSendNotification);
                  panel->directionBox->selectParameterValue();
                  // The corners and points were put into the engine directly, not through the
                  // panel, so its buttons and points are brought up to date once all the data is
                  // in place.
                  panel->updateCornerButtons();
                  panel->rebuildMotionPoints();
                  return panel;
              }));
}
} // namespace snapshot
