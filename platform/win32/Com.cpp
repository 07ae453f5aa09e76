// createObject through COM: the ProgID's class id, the registered in-process server, and from
// its object the C++ object the suite calls. Whatever fails is Visual Basic's 429.
// The platform's headers before Windows': its type names are Windows' macros.
#include "korva/platform/Machine.h"

#include "ComBridge.h"

#include <objbase.h>

#include <string>

namespace korva {

ComInstance createComObject(Machine& machine, Ui& ui, std::string_view progId) {
    const std::wstring wide(progId.begin(), progId.end());
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid)))
        throw VbError(vberr::CantCreateObject);
    void* raw = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, win32::IID_IKorvaObjectSource, &raw)) ||
        !raw)
        throw VbError(vberr::CantCreateObject);
    auto* source = static_cast<win32::IKorvaObjectSource*>(raw);
    ComInstance instance;
    // The COM reference keeps the server loaded while the object lives (DllCanUnloadNow).
    instance.library = std::shared_ptr<void>(source, [](void* p) { static_cast<IUnknown*>(p)->Release(); });
    ComObject* object = nullptr;
    if (FAILED(source->Bind(&machine, &ui, &object)) || !object)
        throw VbError(vberr::CantCreateObject);
    instance.object.reset(object);
    return instance;
}

} // namespace korva
