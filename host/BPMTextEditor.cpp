#include "BPMTextEditor.h"

#include "HostKeyboardFocus.h"

void BPMTextEditor::focusGained(FocusChangeType cause)
{
    // Taken by a click or a key: the keys typed next are the box's, wherever the X focus was.
    if (cause != focusChangedDirectly)
        host_keyboard_focus::takeFromEmbeddedWindows(*this);
    setText(getText().removeCharacters("BPM: "), true);
    juce::TextEditor::focusGained(cause);
}
