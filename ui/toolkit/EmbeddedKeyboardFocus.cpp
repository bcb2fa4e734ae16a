// X's own headers come with JUCE's when this is set; JUCE's display lives in its XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/EmbeddedKeyboardFocus.h"

#include <algorithm>
#include <vector>

namespace
{
using WindowFocus = EmbeddedKeyboardFocus::WindowFocus;

class XFocusProbe : public EmbeddedKeyboardFocus::FocusProbe
{
public:
    WindowFocus where(juce::Component& editor) override
    {
        auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
        auto* peer = editor.getPeer();
        if (display == nullptr || peer == nullptr)
            return WindowFocus::unknown;
        const auto editorWindow = (::Window)peer->getNativeHandle();
        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        ::Window focus = 0;
        int revert = 0;
        x->xGetInputFocus(display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return WindowFocus::otherWindow;

        // The editor's window and its ancestors first: they live as long as the editor's window does.
        // The host's answer to a click puts the focus on one of those.
        std::vector<::Window> editorAndAncestors{editorWindow};
        for (auto w = parentOf(display, editorWindow); w != 0; w = parentOf(display, w))
            editorAndAncestors.push_back(w);
        if (focus == editorWindow)
            return WindowFocus::editorWindow;
        if (std::find(editorAndAncestors.begin(), editorAndAncestors.end(), focus) !=
            editorAndAncestors.end())
            return WindowFocus::hostWindow;

        // Otherwise the focus window's own ancestors tell where it lies (as JUCE's own focus checks
        // walk them): inside the editor's window, elsewhere in its top-level window, or outside.
        const auto topLevel = editorAndAncestors.back();
        for (auto w = parentOf(display, focus); w != 0; w = parentOf(display, w))
        {
            if (w == editorWindow)
                return WindowFocus::editorWindow;
            if (w == topLevel)
                return WindowFocus::hostWindow;
        }
        return WindowFocus::otherWindow;
    }

private:
    static ::Window parentOf(::Display* display, ::Window w)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        if (juce::X11Symbols::getInstance()->xQueryTree(display, w, &root, &parent, &children,
                                                        &numChildren) == 0)
            return 0;
        if (children != nullptr)
            juce::X11Symbols::getInstance()->xFree(children);
        return parent == root ? 0 : parent;
    }
};
} // namespace

EmbeddedKeyboardFocus::FocusProbe& EmbeddedKeyboardFocus::FocusProbe::get()
{
    static XFocusProbe product;
    return Seam<FocusProbe>::installedOr(product);
}

EmbeddedKeyboardFocus::EmbeddedKeyboardFocus(juce::Component& editorToWatch) : editor(editorToWatch)
{
    editor.addMouseListener(this, true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

EmbeddedKeyboardFocus::~EmbeddedKeyboardFocus()
{
    stopKeeping();
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    editor.removeMouseListener(this);
}

juce::Component* EmbeddedKeyboardFocus::focusTargetOfClick(juce::Component& clicked,
                                                           const juce::Component& editor)
{
    for (auto* c = &clicked; c != nullptr; c = c->getParentComponent())
    {
        if (c->getWantsKeyboardFocus() && c->getMouseClickGrabsKeyboardFocus() && c->isEnabled())
            return c;
        if (c == &editor)
            break;
    }
    return nullptr;
}

EmbeddedKeyboardFocus::Action EmbeddedKeyboardFocus::decide(const Observation& o)
{
    if (!o.keptShowing)
        return Action::letGo;
    if (o.keptHasKeyboard)
        return Action::keep;
    switch (o.inputFocus)
    {
    case WindowFocus::editorWindow:
        // The keyboard moved inside the editor: on by a key (Tab) the user's move, otherwise the
        // window's focus-in handing it back to an earlier holder.
        return o.otherInEditorHasKeyboard && o.typedInto ? Action::letGo : Action::grab;
    case WindowFocus::otherWindow:
        // Another window has it once the click's own focus change has been seen: the user has gone
        // there. Before, it is the click's focus change still on its way.
        return o.heldSinceClick || !o.pointerOverEditor ? Action::letGo : Action::grab;
    case WindowFocus::hostWindow:
    case WindowFocus::unknown:
        break;
    }
    if (o.otherInEditorHasKeyboard && o.typedInto)
        return Action::letGo;
    // The host's window has it: the manager's answer to the click, unless the pointer has left the
    // editor, when a click elsewhere in the host took it.
    return o.pointerOverEditor ? Action::grab : Action::letGo;
}

void EmbeddedKeyboardFocus::mouseDown(const juce::MouseEvent& e)
{
    stopKeeping();
    auto* target = e.eventComponent != nullptr ? focusTargetOfClick(*e.eventComponent, editor) : nullptr;
    if (target == nullptr)
        return;
    kept = target;
    target->addKeyListener(this);
    // Listeners hear the press after the clicked component has asked for the keyboard.
    checkFocus();
}

bool EmbeddedKeyboardFocus::keyPressed(const juce::KeyPress&, juce::Component*)
{
    // A key that moves the keyboard on (Tab) reaches the component before it moves.
    typedInto = true;
    return false;
}

void EmbeddedKeyboardFocus::globalFocusChanged(juce::Component*)
{
    if (kept != nullptr)
        checkFocus();
}

void EmbeddedKeyboardFocus::stopKeeping()
{
    stopTimer();
    if (auto* component = kept.getComponent())
        component->removeKeyListener(this);
    kept = nullptr;
    heldSinceClick = typedInto = false;
}

void EmbeddedKeyboardFocus::checkFocus()
{
    auto* component = kept.getComponent();
    if (component == nullptr)
    {
        stopKeeping();
        return;
    }
    Observation o;
    o.keptShowing = component->isShowing();
    o.keptHasKeyboard = component->hasKeyboardFocus(true);
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    o.otherInEditorHasKeyboard = !o.keptHasKeyboard && focused != nullptr && editor.isParentOf(focused);
    heldSinceClick = heldSinceClick || o.keptHasKeyboard;
    o.heldSinceClick = heldSinceClick;
    o.typedInto = typedInto;
    o.pointerOverEditor = editor.isMouseOver(true);
    if (o.keptShowing && !o.keptHasKeyboard)
        o.inputFocus = FocusProbe::get().where(editor);

    switch (decide(o))
    {
    case Action::letGo:
        stopKeeping();
        return;
    case Action::keep:
        stopTimer();
        return;
    case Action::grab:
        component->grabKeyboardFocus();
        break;
    }
    // A request the window system turned down is made again until the component has the keyboard.
    if (kept != nullptr && kept->hasKeyboardFocus(true))
    {
        heldSinceClick = true;
        stopTimer();
    }
    else if (kept != nullptr && !isTimerRunning())
        startTimer(checkIntervalMs);
}
