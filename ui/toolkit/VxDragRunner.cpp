/*
 * Passes drag requests on to JUCE, unless another runner is installed; get checks that at each
 * call.
 */
#include "ui/toolkit/VxDragRunner.h"

namespace
{
class JuceDragRunner : public VxDragRunner
{
public:
    void startInternalDrag(juce::DragAndDropContainer& container, const juce::String& description,
                           juce::Component& source) override
    {
        // The empty image makes JUCE picture the source itself; false keeps the drag inside the
        // application's own windows.
        container.startDragging(description, &source, juce::ScaledImage(), false);
    }

    void startExternalFileDrag(const juce::StringArray& files, juce::Component& source) override
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles(files, false, &source);
    }
};
} // namespace

VxDragRunner& VxDragRunner::get()
{
    static JuceDragRunner product;
    return Seam<VxDragRunner>::installedOr(product);
}
