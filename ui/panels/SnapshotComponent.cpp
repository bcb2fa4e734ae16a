#include "ui/panels/SnapshotComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/SynthComponent.h"

SnapshotComponent::SnapshotComponent(SynthComponent* page)
    : HostParamControl(page->processor, mainPointXParameter, mainPointYParameter), synthPage(page),
      editor(page->editor)
{
    setSize(361, 163);
}

SnapshotComponent::~SnapshotComponent()
{
    stopTimer();
    deleteAllChildren();
}

void SnapshotComponent::updateLearnSelector(int axis, int controller)
{
    juce::ignoreUnused(axis, controller);
}

void SnapshotComponent::updateCornerButtons() {}

void SnapshotComponent::updateSpeedControl() {}

void SnapshotComponent::rebuildMotionPoints() {}
