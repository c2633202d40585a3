// A minimal filter plug-in of the maker's category: it answers every selector with success.
#include <cstdint>

extern "C" __declspec(dllexport) void PluginMain(int16_t /*selector*/, void* /*block*/, intptr_t* /*data*/, int16_t* result)
{
    if (result)
        *result = 0;
}
