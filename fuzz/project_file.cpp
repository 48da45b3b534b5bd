// Project file: opened as the program opens it, checked when it was saved checked and its
// stored results calculated again.
#include <cstdint>

#include "engine/RunController.h"
#include "fuzz/FuzzFile.h"
#include "model/MorvastDoc.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CScriptedPrompts prompts;
    static CRegistry store;
    static const bool ready = [] {
        SetPrompts(&prompts);
        SetLogSink([](const std::string&) {});
        CMorvastDoc::SetOpenCheck([](CMySlide& s) { return s.CheckData(); }, StoredResultHolds);
        return store.Open(fuzz::Folder() + "/registry.db");
    }();
    (void)ready;
    prompts.Clear();
    const std::string path = fuzz::WriteInput("project.vlt", data, size);
    CMorvastDoc doc(&store);
    if (doc.OnOpenDocument(path) && doc.m_Slide.m_nState == STATE_SKETCH)
        doc.m_Slide.CheckData();
    return 0;
}
