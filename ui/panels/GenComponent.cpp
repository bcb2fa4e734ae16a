#include "ui/panels/GenComponent.h"

#include "ui/panels/DravelAudioProcessorEditor.h"

GenComponent::GenComponent(DravelAudioProcessorEditor& e, int op) : editor(e), operatorIndex(op)
{
    setSize(395, 228);
}

GenComponent::~GenComponent()
{
    cancelPendingUpdate();
    deleteAllChildren();
}

void GenComponent::refreshFromParameters() {}

void GenComponent::updatePhaseMapPanel() {}

void GenComponent::reloadCurveEditor() {}

void GenComponent::resetAllInOperator() {}

void GenComponent::handleAsyncUpdate()
{
    repaint();
}
