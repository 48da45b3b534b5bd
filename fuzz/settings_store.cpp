// Settings store: the file is opened as the store and a new document reads its defaults.
#include <cstdint>

#include "fuzz/FuzzFile.h"
#include "model/MySlide.h"
#include "model/RegDefaults.h"
#include "platform/Log.h"
#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        SetLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string path = fuzz::WriteInput("registry.db", data, size);
    CRegistry store;
    if (!store.Open(path))
        return 0;
    CMySlide slide;
    LoadDefaultsFromRegistry(slide, &store);
    WriteDispDefaults(slide.m_ResultData.DispMinNum, slide.m_ResultData.DispMaxNum, &store);
    return 0;
}
