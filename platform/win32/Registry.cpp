// HKEY_LOCAL_MACHINE through the ANSI registry functions. The program view is the 32-bit view
// the suite was written for (Wow6432Node on 64-bit Windows), whatever this build's bitness.
// The platform's headers before Windows': the type names below are also Windows' macros.
#include "korva/platform/Registry.h"
#include "Win32Util.h"
#include "korva/platform/Text.h"
#include "platform/common/KeyPath.h"

#include <windows.h>

namespace korva {

struct Registry::Hive {};

namespace {

// A 32-bit Windows has one view, and 2000 refuses the flags.
REGSAM viewFlag(RegView view) {
    if (!win32::is64BitWindows())
        return 0;
    return view == RegView::Program ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

// The rights the library asks for, for reading as for writing: query, set, create sub-key,
// enumerate, notify, create link.
constexpr REGSAM kLibraryAccess = 0x3F;

class Key {
public:
    Key(std::string_view path, REGSAM access, RegView view) {
        const std::string p = trimmedKeyPath(path);
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, p.c_str(), 0, access | viewFlag(view), &m_h) != ERROR_SUCCESS)
            m_h = nullptr;
    }
    ~Key() {
        if (m_h)
            RegCloseKey(m_h);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return m_h != nullptr; }
    HKEY get() const { return m_h; }

private:
    HKEY m_h = nullptr;
};

// The names a key lists one at a time (its sub-keys or its values); none when it cannot be opened.
template <class Next>
std::vector<std::string> enumerate(std::string_view key, REGSAM access, RegView view, Next next) {
    std::vector<std::string> names;
    const Key k(key, access, view);
    if (!k)
        return names;
    char name[16384];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (next(k.get(), i, name, &size) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

} // namespace

Registry::Registry(std::filesystem::path file, bool is64Bit) : m_file(std::move(file)), m_is64Bit(is64Bit) {}

Registry::~Registry() = default;

bool Registry::openKey(std::string_view key, RegAccess access, RegView view) const {
    return static_cast<bool>(Key(key, access == RegAccess::Read ? KEY_READ : kLibraryAccess, view));
}

std::optional<RegValue> Registry::queryValue(std::string_view key, std::string_view name,
                                             RegView view) const {
    Key k(key, KEY_QUERY_VALUE, view);
    if (!k)
        return std::nullopt;
    const std::string n(name);
    // The size first, then the data: the two-step read the library's callers expect.
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(k.get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    RegValue v;
    v.type = type;
    v.data.resize(size);
    if (size && RegQueryValueExA(k.get(), n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(v.data.data()),
                                 &size) != ERROR_SUCCESS)
        return std::nullopt;
    v.data.resize(size);
    return v;
}

bool Registry::setValue(std::string_view key, std::string_view name, const RegValue& value, RegView view) {
    Key k(key, KEY_SET_VALUE, view);
    if (!k)
        return false;
    const std::string n(name);
    return RegSetValueExA(k.get(), n.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                          static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

void Registry::createKey(std::string_view key, RegView view) {
    const std::string p = trimmedKeyPath(key);
    HKEY h = nullptr;
    const LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_CREATE_SUB_KEY | viewFlag(view), nullptr, &h, nullptr);
    if (r != ERROR_SUCCESS)
        throw RegistryError("cannot create the registry key HKEY_LOCAL_MACHINE\\" + p + " (error " +
                            std::to_string(r) + ")");
    RegCloseKey(h);
}

bool Registry::deleteKey(std::string_view key, RegView view) {
    return win32::deleteKeyTree(HKEY_LOCAL_MACHINE, trimmedKeyPath(key), viewFlag(view)) == ERROR_SUCCESS;
}

bool Registry::deleteValue(std::string_view key, std::string_view name, RegView view) {
    Key k(key, KEY_SET_VALUE, view);
    const std::string n(name);
    return k && RegDeleteValueA(k.get(), n.c_str()) == ERROR_SUCCESS;
}

std::vector<std::string> Registry::subKeys(std::string_view key, RegView view) const {
    return enumerate(key, KEY_ENUMERATE_SUB_KEYS, view, [](HKEY h, DWORD i, char* name, DWORD* size) {
        return RegEnumKeyExA(h, i, name, size, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> Registry::valueNames(std::string_view key, RegView view) const {
    return enumerate(key, KEY_QUERY_VALUE, view, [](HKEY h, DWORD i, char* name, DWORD* size) {
        return RegEnumValueA(h, i, name, size, nullptr, nullptr, nullptr, nullptr);
    });
}

void Registry::setKeyReadOnly(std::string_view key, bool, RegView) {
    // Windows keeps access rights in the key's security descriptor, which is the administrator's.
    throw RegistryError("HKEY_LOCAL_MACHINE\\" + std::string(key) +
                        ": access rights are not changed by this program on Windows");
}

std::string Registry::storedPath(std::string_view key, RegView view) const {
    std::string k = trimmedKeyPath(key);
    if (view == RegView::Native || !m_is64Bit)
        return k;
    const std::string upper = vbUCase(k);
    if (!startsWith(upper, "SOFTWARE\\"))
        return k;
    const std::size_t end = upper.find('\\', 9);
    const std::string next = upper.substr(9, end == std::string::npos ? std::string::npos : end - 9);
    if (next == "WOW6432NODE" || next == "CLASSES")
        return k;
    return k.substr(0, 9) + "Wow6432Node\\" + k.substr(9);
}

} // namespace korva
