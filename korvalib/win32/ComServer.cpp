// KORVALib.dll as an in-process COM server: the class factory of clsKORVALib, self-registration
// for regsvr32 under HKLM\SOFTWARE\Classes, and the counts that tell COM when it may unload us.
#include "korvalib/clsKORVALib.h"
#include "platform/win32/ComBridge.h"
#include "platform/win32/Win32Util.h"

#include <objbase.h>
#include <olectl.h>
#include <windows.h>

#include <string>

extern "C" korva::ComObject* KorvaCreateInstance(const char* clsid, korva::Machine* machine, korva::Ui* ui);

namespace {

using korva::win32::IID_IKorvaObjectSource;
using korva::win32::IKorvaObjectSource;

// A COM server's module state is process-wide by definition: COM asks the module, not an object.
HMODULE g_module = nullptr;
LONG g_objects = 0;
LONG g_locks = 0;

CLSID classId() {
    const std::string text = korva::kKORVALibClsid;
    const std::wstring wide(text.begin(), text.end());
    CLSID id{};
    CLSIDFromString(wide.c_str(), &id);
    return id;
}

// QueryInterface of an object that has one interface besides IUnknown.
template <class Interface> HRESULT queryOnly(Interface* self, REFIID iid, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
        *out = self;
        self->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // COM objects end by Release, not delete
class KorvaObject final : public IKorvaObjectSource {
public:
    KorvaObject() { InterlockedIncrement(&g_objects); }
    ~KorvaObject() { InterlockedDecrement(&g_objects); }
    KorvaObject(const KorvaObject&) = delete;
    KorvaObject& operator=(const KorvaObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return queryOnly<IKorvaObjectSource>(this, IID_IKorvaObjectSource, riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&m_refs);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Bind(korva::Machine* machine, korva::Ui* ui,
                                   korva::ComObject** object) override {
        if (!object)
            return E_POINTER;
        *object = KorvaCreateInstance(korva::kKORVALibClsid, machine, ui);
        return *object ? S_OK : E_FAIL;
    }

private:
    LONG m_refs = 1;
};

class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return queryOnly<IClassFactory>(this, IID_IClassFactory, riid, out);
    }
    // One static factory: its references are the server's locks.
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&g_locks)) + 1;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        return static_cast<ULONG>(InterlockedDecrement(&g_locks)) + 1;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) KorvaObject();
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

#pragma GCC diagnostic pop

ClassFactory g_factory;

const std::string kProgIdKey = std::string("SOFTWARE\\Classes\\") + korva::kKORVALibProgId;
const std::string kClsidKey = std::string("SOFTWARE\\Classes\\CLSID\\") + korva::kKORVALibClsid;

bool setText(const std::string& key, const char* name, const std::string& value) {
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

void removeTree(const std::string& key) {
    korva::win32::deleteKeyTree(HKEY_LOCAL_MACHINE, key, 0);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, classId()))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(g_module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return SELFREG_E_CLASS;
    const std::string server = kClsidKey + "\\InprocServer32";
    const bool written = setText(kProgIdKey, nullptr, korva::kKORVALibProgId) &&
                         setText(kProgIdKey + "\\CLSID", nullptr, korva::kKORVALibClsid) &&
                         setText(kClsidKey, nullptr, korva::kKORVALibProgId) &&
                         setText(kClsidKey + "\\ProgID", nullptr, korva::kKORVALibProgId) &&
                         setText(server, nullptr, std::string(path, n)) &&
                         setText(server, "ThreadingModel", "Apartment");
    return written ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    // Missing keys are no failure: the library is then unregistered already.
    removeTree(kProgIdKey);
    removeTree(kClsidKey);
    return S_OK;
}
