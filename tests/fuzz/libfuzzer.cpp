// libFuzzer's entry point for one target.
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kavoFuzzOne(data, size);
}
