/*
 * Checks an address and hands it to the installed opener as a program with arguments. The
 * product's opener keeps each started process until a later start finds it finished.
 */
#include "ui/toolkit/VxLinkOpener.h"

namespace
{
class ProcessOpener : public VxLinkOpener
{
public:
    bool start(const juce::StringArray& arguments) override
    {
        // Finished openers are collected here, so none is left behind unreaped.
        for (int i = running.size(); --i >= 0;)
            if (!running[i]->isRunning())
                running.remove(i);
        // A failed start frees the process here; a started one passes to the array.
        auto process = std::make_unique<juce::ChildProcess>();
        if (!process->start(arguments, 0))
            return false;
        running.add(process.release());
        return true;
    }

private:
    juce::OwnedArray<juce::ChildProcess> running;
};
} // namespace

VxLinkOpener& VxLinkOpener::get()
{
    static ProcessOpener product;
    return Seam<VxLinkOpener>::installedOr(product);
}

namespace vx_links
{
bool isWebAddress(const juce::String& address)
{
    for (auto c : address)
        if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`')
            return false;
    const juce::URL url(address);
    const auto scheme = url.getScheme().toLowerCase();
    // The test for "://" is needed besides the scheme: "http:example" has the scheme http but is
    // refused.
    return (scheme == "http" || scheme == "https") && address.startsWithIgnoreCase(scheme + "://") &&
           url.getDomain().isNotEmpty();
}

bool open(const juce::String& address)
{
    if (!isWebAddress(address))
        return false;
    return VxLinkOpener::get().start({"xdg-open", address});
}
} // namespace vx_links
