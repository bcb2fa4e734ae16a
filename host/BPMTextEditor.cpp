#include "BPMTextEditor.h"

void BPMTextEditor::focusGained(FocusChangeType cause)
{
    setText(getText().removeCharacters("BPM: "), true);
    juce::TextEditor::focusGained(cause);
}
