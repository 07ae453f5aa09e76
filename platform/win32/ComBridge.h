#pragma once
// What a library's COM object hands the suite: the C++ object bound to the program's machine
// and Ui, as the simulated machine's factory does. In-process only, so plain pointers cross.
#include "korva/platform/Com.h"

#include <unknwn.h>

namespace korva::win32 {

// {5B0E4C2A-3D61-4E8B-9C47-7A1F2D9E6B30}
inline constexpr IID IID_IKorvaObjectSource = {
    0x5b0e4c2a, 0x3d61, 0x4e8b, {0x9c, 0x47, 0x7a, 0x1f, 0x2d, 0x9e, 0x6b, 0x30}};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // COM objects end by Release, not delete
struct IKorvaObjectSource : public IUnknown {
    // A new object for this machine and Ui, owned by the caller; E_FAIL when it cannot be made.
    virtual HRESULT STDMETHODCALLTYPE Bind(Machine* machine, Ui* ui, ComObject** object) = 0;
};
#pragma GCC diagnostic pop

} // namespace korva::win32
