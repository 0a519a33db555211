#include "ItemPackager.h"

#include <cstddef>
#include <cstdint>

// Any byte string as a package file: loading must never read outside it, whatever it claims.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TItemPackager pack;
    pack.Add()->SetName(QStringLiteral("kept"));
    const TPackLoadResult result
        = pack.LoadFromStream(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (result.Status == TPackLoad::plLoaded) {
        // What was read must save and read back the same.
        TItemPackager again;
        const TPackLoadResult second = again.LoadFromStream(pack.SaveToStream());
        if (second.Status != TPackLoad::plLoaded || again.Count() != pack.Count())
            __builtin_trap();
    }
    return 0;
}
