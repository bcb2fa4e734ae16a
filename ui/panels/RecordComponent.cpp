#include "ui/panels/RecordComponent.h"

#include "ui/panels/DravelAudioProcessorEditor.h"

RecordComponent::RecordComponent(DravelAudioProcessorEditor* e) : editor(e)
{
    setSize(284, 130);
}

RecordComponent::~RecordComponent()
{
    deleteAllChildren();
}
