// A plain VST 2 host of the kind a desktop workstation is: an X window of its own, made with Xlib and no
// toolkit, with the plug-in's editor opened in it, and one thread that handles the window's X events and
// calls the editor's idle function. It runs until its window is closed.
//   torvex_plain_embedding_host PLUGIN.so
// The window's title is "Torvex plain host".

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
Display* display = nullptr;
Window hostWindow = 0;

VstIntPtr hostCallback(AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 512;
    case audioMasterSizeWindow:
        if (hostWindow != 0)
        {
            XResizeWindow(display, hostWindow, (unsigned)std::max(1, index),
                          (unsigned)std::max<VstIntPtr>(1, value));
            return 1;
        }
        return 0;
    case audioMasterGetVendorString:
        std::strcpy((char*)ptr, "Torvex tests");
        return 1;
    case audioMasterGetProductString:
        std::strcpy((char*)ptr, "plain host");
        return 1;
    case audioMasterCanDo:
        return ptr != nullptr && std::strcmp((const char*)ptr, "sizeWindow") == 0 ? 1 : 0;
    default:
        return 0;
    }
}

// A plug-in's own X connection can make the server report errors about windows it has just destroyed;
// desktop hosts go on past them, where Xlib's default handler would end the program.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s PLUGIN.so\n", argv[0]);
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain")) : nullptr;
    AEffect* effect = entry != nullptr ? entry(hostCallback) : nullptr;
    if (effect == nullptr || effect->magic != kEffectMagic)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1],
                     library == nullptr ? dlerror() : "no VST 2 effect");
        return 1;
    }
    auto call =
        [effect](int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    { return effect->dispatcher(effect, opcode, index, value, ptr, opt); };
    call(effOpen);
    call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(effSetBlockSize, 0, 512);
    call(effMainsChanged, 0, 1);

    ERect* rect = nullptr;
    call(effEditGetRect, 0, 0, &rect);
    int width = 400, height = 300;
    if (rect != nullptr && rect->right > rect->left && rect->bottom > rect->top)
    {
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
    }
    hostWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, (unsigned)width,
                                     (unsigned)height, 0, 0, 0);
    XStoreName(display, hostWindow, "Torvex plain host");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, hostWindow, &deleteWindow, 1);
    XSelectInput(display, hostWindow, StructureNotifyMask);
    XMapWindow(display, hostWindow);
    XSync(display, False);
    call(effEditOpen, 0, 0, reinterpret_cast<void*>(hostWindow));
    XSync(display, False);

    bool open = true;
    while (open)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == deleteWindow)
                open = false;
        }
        call(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    call(effEditClose);
    XDestroyWindow(display, hostWindow);
    XSync(display, False);
    call(effMainsChanged, 0, 0);
    call(effClose);
    XCloseDisplay(display);
    return 0;
}
