#pragma once

// The plug-in connects to the X server only once an editor is wanted (see DisplayOnDemand.cpp).
namespace display_on_demand
{
// Called on the message thread before an editor is built: from then on the window system connects.
void connectForEditor();
} // namespace display_on_demand
