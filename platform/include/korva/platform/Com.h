#pragma once
// COM-style object creation. createObject("KORVALib.clsKORVALib") follows
// HKLM\SOFTWARE\Classes\<ProgID>\CLSID -> HKLM\SOFTWARE\Classes\CLSID\{...}\InprocServer32,
// loads that library (a Windows path on the machine) and asks its exported factory for the
// object. Not registered, or the file missing: VbError 429 "ActiveX component can't create object".
#include "korva/platform/VbError.h"

#include <memory>
#include <string>
#include <string_view>

namespace korva {

class Machine;
class Ui;

// Base of every object a library hands out.
class ComObject {
public:
    virtual ~ComObject() = default;
};

// An object with the library that made it; the library stays loaded while the object lives.
struct ComInstance {
    std::shared_ptr<void> library; // declared first: released after the object
    std::unique_ptr<ComObject> object;
};

ComInstance createComObject(Machine& machine, Ui& ui, std::string_view progId);

// A typed reference to a created object; releasing it (reset or destruction) frees the object.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(ComInstance instance) : m_instance(std::move(instance)) {
        m_typed = dynamic_cast<T*>(m_instance.object.get());
        if (!m_typed)
            throw VbError(vberr::TypeMismatch);
    }
    T* operator->() const { return m_typed; }
    T& operator*() const { return *m_typed; }
    T* get() const { return m_typed; }
    explicit operator bool() const { return m_typed != nullptr; }
    void reset() {
        m_typed = nullptr;
        m_instance.object.reset();
        m_instance.library.reset();
    }

private:
    ComInstance m_instance;
    T* m_typed = nullptr;
};

// createObject<_clsKORVALib>(machine, ui, "KORVALib.clsKORVALib"); throws VbError 429, or 13
// when the object does not have the asked interface.
template <class T> ComPtr<T> createObject(Machine& machine, Ui& ui, std::string_view progId) {
    return ComPtr<T>(createComObject(machine, ui, progId));
}

// The entry points a library exports (extern "C"):
//   korva::ComObject* KorvaCreateInstance(const char* clsid, korva::Machine*, korva::Ui*);
//   long DllRegisterServer(korva::Machine*);    0 on success; writes its keys with its own
//   long DllUnregisterServer(korva::Machine*);  Windows path, or removes them.
using ComFactory = ComObject* (*)(const char* clsid, Machine* machine, Ui* ui);
using ComRegisterFunction = long (*)(Machine* machine);

// The platform's one loader of library files of the host (object creation, regsvr32, the test
// fixtures). Null when the file cannot be loaded, with the loader's reason in *why; the library
// is unloaded when the last copy of the pointer goes.
std::shared_ptr<void> loadLibrary(const std::string& hostPath, std::string* why = nullptr);
// An entry point that the library exports, or null.
void* libraryEntry(const std::shared_ptr<void>& library, const char* name);
template <class F> F libraryEntry(const std::shared_ptr<void>& library, const char* name) {
    return reinterpret_cast<F>(libraryEntry(library, name));
}

} // namespace korva
