/*
 * Keeps one atomic function pointer per parameter index, so that a lookup needs no lock of its
 * own; an invalid index is ignored by install and gives null from get.
 */
#include "core/parameters/EngineSetters.h"

#include "engine/PluginApp.h"

#include <array>
#include <atomic>

namespace engine_setters
{
namespace
{
std::array<std::atomic<Setter>, PluginApp::numParameters> setters{};
}

void install(int index, Setter setter)
{
    if (PluginApp::isParameterIndex(index))
        setters[(size_t)index].store(setter, std::memory_order_release);
}

Setter get(int index)
{
    if (!PluginApp::isParameterIndex(index))
        return nullptr;
    return setters[(size_t)index].load(std::memory_order_acquire);
}
} // namespace engine_setters
