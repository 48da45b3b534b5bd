// Model-data payload of the plug-in: merged into a new model, which is then checked.
#include <cstdint>

#include "model/MySlide.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMySlide slide;
    CArchiveReader ar(data, size);
    if (slide.ReadClipData(ar))
        slide.CheckData();
    return 0;
}
