#include "korva/platform/Com.h"

#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"

#include <dlfcn.h>

namespace korva {

namespace {

// Text of a REG_SZ value without its terminating NUL.
std::optional<std::string> textValue(const Registry& reg, const std::string& key) {
    auto v = reg.queryValue(key, "", RegView::Native);
    if (!v || (v->type != regtype::REG_SZ && v->type != regtype::REG_EXPAND_SZ))
        return std::nullopt;
    std::string s = v->data;
    if (std::size_t nul = s.find('\0'); nul != std::string::npos)
        s.resize(nul);
    return vbTrim(s);
}

} // namespace

std::shared_ptr<void> loadLibrary(const std::string& hostPath, std::string* why) {
    // Never unmapped: what a library made may outlive its objects (a script it started stays
    // in the machine's shell), and the host keeps most libraries loaded anyway.
    void* handle = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        if (const char* reason = ::dlerror(); why && reason)
            *why = reason;
        return nullptr;
    }
    return std::shared_ptr<void>(handle, [](void* h) { ::dlclose(h); });
}

void* libraryEntry(const std::shared_ptr<void>& library, const char* name) {
    return library ? ::dlsym(library.get(), name) : nullptr;
}

ComInstance createComObject(Machine& machine, Ui& ui, std::string_view progId) {
    const Registry& reg = machine.registry();
    auto clsid = textValue(reg, "SOFTWARE\\Classes\\" + std::string(progId) + "\\CLSID");
    if (!clsid || clsid->empty())
        throw VbError(vberr::CantCreateObject);
    auto server = textValue(reg, "SOFTWARE\\Classes\\CLSID\\" + *clsid + "\\InprocServer32");
    if (!server || server->empty())
        throw VbError(vberr::CantCreateObject);
    if (server->size() >= 2 && server->front() == '"' && server->back() == '"')
        *server = server->substr(1, server->size() - 2);

    std::optional<std::filesystem::path> file;
    try {
        file = machine.files().existingHostPath(*server);
    } catch (const VbError&) {
    }
    if (!file)
        throw VbError(vberr::CantCreateObject);
    std::string host = file->string();

    std::shared_ptr<void>& library = machine.loadedLibrary(host);
    if (!library)
        library = loadLibrary(host);
    if (!library)
        throw VbError(vberr::CantCreateObject);
    auto factory = libraryEntry<ComFactory>(library, "KorvaCreateInstance");
    if (!factory)
        throw VbError(vberr::CantCreateObject);
    ComInstance instance;
    instance.library = library;
    instance.object.reset(factory(clsid->c_str(), &machine, &ui));
    if (!instance.object)
        throw VbError(vberr::CantCreateObject);
    return instance;
}

} // namespace korva
