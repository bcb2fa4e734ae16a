// Pictures of the tutorial layer.

#include "EditorSheets.h"

#include "ui/panels/OnboardingComp.h"

namespace snapshot
{
void addTutorialSheets(Registry& r)
{
    r.add("tutorial-layer", "the tutorial layer over the whole editor", 1175, 730,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  e.getTutorialLayer()->setVisible(true);
                  return nullptr;
              }));
}
} // namespace snapshot
