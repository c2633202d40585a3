// libFuzzer target: every reader over arbitrary resource bytes. The sanitizers report any read past them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "PIPLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::span<const std::uint8_t> Bytes(Data, Size);

    TPSPluginInfo Info;
    ParsePiplResource(Bytes, Info);
    const TPSPluginInfo Other = MakeOldStyleRecord(1, Bytes, Bytes);
    (void)ComparePlugins(&Info, &Other);

    std::string Text;
    ReadPiplString(psLengthPrefixed, Bytes, Text);
    ReadPiplString(psNulTerminated, Bytes, Text);
    return 0;
}
