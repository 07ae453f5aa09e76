#include "tools/shared/msi/MsiPackage.h"

#include "korva/platform/Text.h"

#include <archive.h>
#include <archive_entry.h>
#include <libmsi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace korva::msi {

namespace {

template <class T> struct GUnref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GUnref<T>>;

struct ErrorFree {
    GError* error = nullptr;
    ~ErrorFree() {
        if (error)
            g_error_free(error);
    }
    std::string message() const { return error ? error->message : "unknown error"; }
};

// The readers complain about a damaged package on stderr, naming host paths; Windows Installer
// has no console: the user learns of the failure from its box and the log.
class QuietReaders {
public:
    QuietReaders()
        : m_old(g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
                                          nullptr)) {}
    ~QuietReaders() { g_log_set_default_handler(m_old, nullptr); }
    QuietReaders(const QuietReaders&) = delete;
    QuietReaders& operator=(const QuietReaders&) = delete;

private:
    GLogFunc m_old;
};

std::string utf8Text(gchar* s) {
    std::string value = s ? s : "";
    g_free(s);
    return value;
}

class Database {
public:
    explicit Database(const std::filesystem::path& path) {
        ErrorFree e;
        m_db.reset(libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &e.error));
        if (!m_db)
            throw PackageError(e.message());
    }

    // Every row of a query, each field as text: numbers in decimal, streams as their bytes.
    std::vector<TableRow> rows(const std::string& sql) {
        ErrorFree e;
        GPtr<LibmsiQuery> query(libmsi_query_new(m_db.get(), sql.c_str(), &e.error));
        if (!query || !libmsi_query_execute(query.get(), nullptr, &e.error))
            throw PackageError(sql + ": " + e.message());
        GPtr<LibmsiRecord> types(libmsi_query_get_column_info(query.get(), LIBMSI_COL_INFO_TYPES, &e.error));
        if (!types)
            throw PackageError(sql + ": " + e.message());
        const guint count = libmsi_record_get_field_count(types.get());
        std::vector<char> kinds;
        for (guint i = 1; i <= count; ++i)
            kinds.push_back(
                static_cast<char>(std::tolower(utf8Text(libmsi_record_get_string(types.get(), i))[0])));
        std::vector<TableRow> out;
        while (GPtr<LibmsiRecord> record{libmsi_query_fetch(query.get(), &e.error)}) {
            TableRow row;
            for (guint i = 1; i <= count; ++i) {
                if (libmsi_record_is_null(record.get(), i)) {
                    row.emplace_back();
                } else if (kinds[i - 1] == 'i') {
                    row.emplace_back(std::to_string(libmsi_record_get_int(record.get(), i)));
                } else if (kinds[i - 1] == 'v') {
                    row.emplace_back(streamBytes(record.get(), i));
                } else {
                    row.emplace_back(cp1252FromUtf8(utf8Text(libmsi_record_get_string(record.get(), i))));
                }
            }
            out.push_back(std::move(row));
        }
        libmsi_query_close(query.get(), nullptr);
        return out;
    }

    bool hasTable(const std::string& table) {
        ErrorFree e;
        return libmsi_database_is_table_persistent(m_db.get(), table.c_str(), &e.error) && !e.error;
    }

    std::string stream(const std::string& name) {
        for (const TableRow& row : rows("SELECT `Name`, `Data` FROM `_Streams`"))
            if (row.size() == 2 && row[0] == name && row[1])
                return *row[1];
        throw PackageError("the package has no stream " + name);
    }

    std::string platform() {
        ErrorFree e;
        GPtr<LibmsiSummaryInfo> info(libmsi_summary_info_new(m_db.get(), 0, &e.error));
        if (!info)
            throw PackageError("summary information: " + e.message());
        const gchar* platform = libmsi_summary_info_get_string(info.get(), LIBMSI_PROPERTY_TEMPLATE, nullptr);
        return platform ? platform : "";
    }

private:
    static std::string streamBytes(LibmsiRecord* record, guint field) {
        GPtr<GInputStream> in(libmsi_record_get_stream(record, field));
        std::string bytes;
        if (!in)
            return bytes;
        ErrorFree e;
        char buffer[65536];
        gssize n;
        while ((n = g_input_stream_read(in.get(), buffer, sizeof buffer, nullptr, &e.error)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < 0)
            throw PackageError("a stream of the package: " + e.message());
        return bytes;
    }

    GPtr<LibmsiDatabase> m_db;
};

// Every file of a cabinet, by its name in the cabinet (the File table's key).
void readCabinet(const std::string& bytes, const std::string& name, std::vector<TableRow>& out) {
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_cab(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        throw PackageError("cabinet " + name + ": " + archive_error_string(a.get()));
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        std::string data;
        char buffer[65536];
        la_ssize_t n;
        while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<std::size_t>(n));
        if (n < 0)
            throw PackageError("cabinet " + name + ": " + archive_error_string(a.get()));
        const char* path = archive_entry_pathname(entry);
        out.push_back({cp1252FromUtf8(path ? path : ""), std::move(data)});
    }
    if (r != ARCHIVE_EOF)
        throw PackageError("cabinet " + name + ": " + archive_error_string(a.get()));
}

// The tables this installer reads, with the columns it reads of each.
struct TableQuery {
    const char* table;
    const char* columns;
    bool required;
};
constexpr TableQuery kQueries[] = {
    {"Property", "`Property`, `Value`", true},
    {"Directory", "`Directory`, `Directory_Parent`, `DefaultDir`", true},
    {"Feature", "`Feature`, `Level`", false},
    {"FeatureComponents", "`Feature_`, `Component_`", false},
    {"Component", "`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`, `KeyPath`", true},
    {"File", "`File`, `Component_`, `FileName`, `Attributes`, `Sequence`", false},
    {"Registry", "`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`", false},
    {"Shortcut",
     "`Shortcut`, `Directory_`, `Name`, `Component_`, `Target`, `Arguments`, `Description`, `WkDir`, "
     "`Icon_`, "
     "`IconIndex`",
     false},
    {"CreateFolder", "`Directory_`, `Component_`", false},
    {"Media", "`Cabinet`", false},
    {"Icon", "`Name`, `Data`", false},
    {"Upgrade", "`UpgradeCode`, `VersionMin`, `VersionMax`, `Language`, `Attributes`, `ActionProperty`",
     false},
    {"LaunchCondition", "`Condition`, `Description`", false},
    {"InstallExecuteSequence", "`Action`, `Condition`, `Sequence`", false},
    {"CustomAction", "`Action`, `Type`, `Source`, `Target`", false},
    {"ServiceInstall",
     "`ServiceInstall`, `Name`, `DisplayName`, `ServiceType`, `StartType`, `ErrorControl`, `Arguments`, "
     "`Component_`",
     false},
    {"ServiceControl", "`ServiceControl`, `Name`, `Event`, `Arguments`, `Wait`, `Component_`", false},
    {"RemoveFile", "`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`", false},
    {"AppSearch", "`Property`, `Signature_`", false},
    {"RegLocator", "`Signature_`, `Root`, `Key`, `Name`, `Type`", false},
};

// Tables whose rows change nothing on the machine when the package installs with no dialogs
// of its own (the user interface, other sequences, checksums, binaries for actions).
const std::set<std::string> kInert = {
    "_Validation",
    "InstallUISequence",
    "AdminExecuteSequence",
    "AdminUISequence",
    "AdvtExecuteSequence",
    "AdvtUISequence",
    "Dialog",
    "Control",
    "ControlEvent",
    "ControlCondition",
    "EventMapping",
    "TextStyle",
    "UIText",
    "RadioButton",
    "ComboBox",
    "ListBox",
    "ListView",
    "CheckBox",
    "Billboard",
    "BBControl",
    "ActionText",
    "Error",
    "MsiFileHash",
    "Binary",
    "Signature",
};

// A cabinet outside the package: a file name beside it, never a path.
bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// The child's answer on its pipe: the tables, length-prefixed.
void putNumber(std::string& out, std::uint64_t n) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
}
void putText(std::string& out, const std::string& s) {
    putNumber(out, s.size());
    out += s;
}

class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    std::uint64_t number() {
        need(8);
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < 8; ++i)
            n |= std::uint64_t(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        m_at += 8;
        return n;
    }
    std::string text() {
        const std::uint64_t n = number();
        need(n);
        std::string s = m_bytes.substr(m_at, n);
        m_at += n;
        return s;
    }

private:
    void need(std::uint64_t n) const {
        if (n > m_bytes.size() - m_at)
            throw PackageError("the package reader's answer is cut short");
    }
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

std::string serialize(const Tables& tables) {
    std::string out;
    putNumber(out, tables.size());
    for (const auto& [name, rows] : tables) {
        putText(out, name);
        putNumber(out, rows.size());
        for (const TableRow& row : rows) {
            putNumber(out, row.size());
            for (const auto& field : row) {
                putNumber(out, field ? 1 : 0);
                if (field)
                    putText(out, *field);
            }
        }
    }
    return out;
}

Tables deserialize(const std::string& bytes) {
    Reader in(bytes);
    Tables tables;
    for (std::uint64_t t = in.number(); t > 0; --t) {
        std::vector<TableRow>& rows = tables[in.text()];
        for (std::uint64_t r = in.number(); r > 0; --r) {
            TableRow row;
            for (std::uint64_t f = in.number(); f > 0; --f)
                row.push_back(in.number() ? std::optional<std::string>(in.text()) : std::nullopt);
            rows.push_back(std::move(row));
        }
    }
    return tables;
}

bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Fields of a row by position, checked: a number column must hold a number.
struct Fields {
    const TableRow& row;
    const char* table;
    std::string text(std::size_t i) const { return i < row.size() && row[i] ? *row[i] : std::string(); }
    std::optional<std::string> optional(std::size_t i) const {
        return i < row.size() ? row[i] : std::nullopt;
    }
    int number(std::size_t i) const {
        const std::string t = text(i);
        if (t.empty())
            return 0;
        try {
            std::size_t used = 0;
            const int n = std::stoi(t, &used);
            if (used == t.size())
                return n;
        } catch (const std::exception&) {
        }
        throw InvalidPackage(std::string("the ") + table + " table holds " + t + " where a number belongs");
    }
};

template <class F> void eachRow(const Tables& tables, const char* table, F&& f) {
    auto it = tables.find(table);
    if (it == tables.end())
        return;
    for (const TableRow& row : it->second)
        f(Fields{row, table});
}

} // namespace

bool isGuid(const std::string& t) {
    if (t.size() != 38 || t.front() != '{' || t.back() != '}')
        return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? t[i] != '-'
                 : !std::isxdigit(static_cast<unsigned char>(t[i])) ||
                       std::islower(static_cast<unsigned char>(t[i])))
            return false;
    }
    return true;
}

Tables readTables(const std::filesystem::path& hostPath) {
    const QuietReaders quiet;
    {
        // libmsi takes any file for a new, empty database: a package must be a compound file.
        std::ifstream in(hostPath, std::ios::binary);
        char magic[8] = {};
        if (!in.read(magic, sizeof magic) || std::string(magic, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
            throw PackageError(hostPath.string() + " is not a Windows Installer package");
    }
    Database db(hostPath);
    Tables tables;
    tables["#summary"].push_back({db.platform()});
    std::set<std::string> read;
    for (const TableQuery& q : kQueries) {
        read.insert(q.table);
        if (!db.hasTable(q.table)) {
            if (q.required)
                throw PackageError(std::string("the package has no ") + q.table + " table");
            continue;
        }
        tables[q.table] = db.rows(std::string("SELECT ") + q.columns + " FROM `" + q.table + "`");
    }
    for (const TableRow& row : db.rows("SELECT `Name` FROM `_Tables`")) {
        const std::string name = row.empty() || !row[0] ? std::string() : *row[0];
        if (name.empty() || read.count(name) || kInert.count(name) || name.find('`') != std::string::npos)
            continue;
        if (!db.rows("SELECT * FROM `" + name + "`").empty())
            tables["#unsupported"].push_back({name});
    }

    // The cabinets: "#name" is a stream of the package, another name a file beside it.
    std::vector<TableRow>& files = tables["#files"];
    for (const TableRow& row : tables["Media"]) {
        const std::string cabinet = row.empty() || !row[0] ? std::string() : *row[0];
        if (cabinet.empty())
            continue;
        if (cabinet[0] == '#') {
            readCabinet(db.stream(cabinet.substr(1)), cabinet, files);
            continue;
        }
        if (!plainFileName(cabinet))
            throw InvalidPackage("the cabinet " + cabinet + " is not a file beside the package");
        std::ifstream in(hostPath.parent_path() / utf8FromCp1252(cabinet), std::ios::binary);
        if (!in)
            throw PackageError("the cabinet " + cabinet + " is missing");
        std::stringstream bytes;
        bytes << in.rdbuf();
        readCabinet(bytes.str(), cabinet, files);
    }
    return tables;
}

Package readPackage(const std::filesystem::path& hostPath, std::optional<int> installLevel) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw PackageError("no pipe for the package reader");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw PackageError("the package reader cannot start");
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(120); // a reader caught in a loop ends as a crashed one
        std::string answer;
        int status = 0;
        try {
            answer = std::string(1, 'T') + serialize(readTables(hostPath));
        } catch (const InvalidPackage& e) {
            answer = std::string(1, 'I') + e.what();
            status = 1;
        } catch (const std::exception& e) {
            answer = std::string(1, 'E') + e.what();
            status = 1;
        }
        ::_exit(writeAll(pipeFds[1], answer) ? status : 2);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        throw PackageError("the package reader ended by signal " + std::to_string(WTERMSIG(status)) +
                           " on a damaged package");
    if (answer.empty() || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw PackageError("the package reader gave no answer");
    if (answer[0] == 'I')
        throw InvalidPackage(answer.substr(1));
    if (answer[0] != 'T')
        throw PackageError(answer.substr(1));
    return packageFromTables(deserialize(answer.substr(1)), installLevel);
}

Package packageFromTables(const Tables& tables, std::optional<int> installLevel) {
    Package p;
    if (auto it = tables.find("#summary"); it != tables.end() && !it->second.empty()) {
        const std::string t = Fields{it->second[0], "summary"}.text(0);
        p.is64Bit = t.rfind("x64", 0) == 0 || t.rfind("Intel64", 0) == 0 || t.rfind("Arm64", 0) == 0;
    }
    eachRow(tables, "Property", [&](const Fields& r) { p.properties[r.text(0)] = r.text(1); });
    const std::string code = p.property("ProductCode");
    if (code.empty())
        throw PackageError("the package has no ProductCode");
    if (!isGuid(code))
        throw InvalidPackage("the ProductCode " + code + " is not a GUID");
    if (const std::string upgrade = p.property("UpgradeCode"); !upgrade.empty() && !isGuid(upgrade))
        throw InvalidPackage("the UpgradeCode " + upgrade + " is not a GUID");
    eachRow(tables, "Directory", [&](const Fields& r) {
        p.directories.push_back({r.text(0), r.text(1), r.text(2)});
    });

    // Components of the features at or below the install level.
    int level = 1;
    if (installLevel) {
        level = *installLevel;
    } else if (const std::string text = p.property("INSTALLLEVEL"); !text.empty()) {
        const TableRow row{text};
        level = Fields{row, "Property"}.number(0);
    }
    if (level < 0 || level > 32767)
        throw InvalidPackage("INSTALLLEVEL " + std::to_string(level) + " is out of range");
    std::set<std::string> features, wanted;
    eachRow(tables, "Feature", [&](const Fields& r) {
        const int l = r.number(1);
        if (l > 0 && l <= level && features.insert(r.text(0)).second)
            p.features.push_back(r.text(0));
    });
    eachRow(tables, "FeatureComponents", [&](const Fields& r) {
        if (features.count(r.text(0)))
            wanted.insert(r.text(1));
    });
    eachRow(tables, "Component", [&](const Fields& r) {
        const std::string id = r.text(1);
        if (!id.empty() && !isGuid(id))
            throw InvalidPackage("the component " + r.text(0) + " has the ComponentId " + id +
                                 ", which is not a GUID");
        if (wanted.count(r.text(0)))
            p.components.push_back({r.text(0), id, r.text(2), r.number(3), r.text(4), r.text(5)});
    });
    auto installs = [&](const std::string& component) { return wanted.count(component) > 0; };

    eachRow(tables, "File", [&](const Fields& r) {
        FileRow f{r.text(0), r.text(1), r.text(2), r.number(3), r.number(4)};
        if (installs(f.component))
            p.files.push_back(std::move(f));
    });
    eachRow(tables, "Registry", [&](const Fields& r) {
        RegistryRow row{r.text(0), r.number(1), r.text(2), r.optional(3), r.optional(4), r.text(5)};
        if (installs(row.component))
            p.registry.push_back(std::move(row));
    });
    eachRow(tables, "Shortcut", [&](const Fields& r) {
        ShortcutRow s{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4),
                      r.text(5), r.text(6), r.text(7), r.text(8), r.number(9)};
        if (installs(s.component))
            p.shortcuts.push_back(std::move(s));
    });
    eachRow(tables, "CreateFolder", [&](const Fields& r) {
        if (installs(r.text(1)))
            p.createFolders.emplace_back(r.text(0), r.text(1));
    });
    eachRow(tables, "Icon", [&](const Fields& r) { p.icons[r.text(0)] = r.text(1); });
    eachRow(tables, "Upgrade", [&](const Fields& r) {
        UpgradeRow u{r.text(0), r.text(1), r.text(2), r.text(3), r.number(4), r.text(5)};
        if (!isGuid(u.upgradeCode))
            throw InvalidPackage("the Upgrade table names " + u.upgradeCode + ", which is not a GUID");
        p.upgrades.push_back(std::move(u));
    });
    eachRow(tables, "LaunchCondition", [&](const Fields& r) {
        p.launchConditions.push_back({r.text(0), r.text(1)});
    });
    eachRow(tables, "InstallExecuteSequence", [&](const Fields& r) {
        p.executeSequence.push_back({r.text(0), r.text(1), r.number(2)});
    });
    std::stable_sort(p.executeSequence.begin(), p.executeSequence.end(),
                     [](const SequenceRow& a, const SequenceRow& b) { return a.sequence < b.sequence; });
    eachRow(tables, "CustomAction", [&](const Fields& r) {
        p.customActions[r.text(0)] = {r.text(0), r.number(1), r.text(2), r.text(3)};
    });
    eachRow(tables, "ServiceInstall", [&](const Fields& r) {
        ServiceInstallRow s{r.text(0),   r.text(1),   r.text(2), r.number(3),
                            r.number(4), r.number(5), r.text(6), r.text(7)};
        if (installs(s.component))
            p.serviceInstalls.push_back(std::move(s));
    });
    eachRow(tables, "ServiceControl", [&](const Fields& r) {
        ServiceControlRow s{r.text(0), r.text(1), r.number(2), r.text(3), r.number(4) != 0, r.text(5)};
        if (installs(s.component))
            p.serviceControls.push_back(std::move(s));
    });
    eachRow(tables, "RemoveFile", [&](const Fields& r) {
        RemoveFileRow f{r.text(0), r.text(1), r.text(2), r.text(3), r.number(4)};
        if (installs(f.component))
            p.removeFiles.push_back(std::move(f));
    });
    // Searches: a raw registry value is carried out; a file, a folder or an .ini entry is not.
    std::map<std::string, RegistrySearchRow> locators;
    eachRow(tables, "RegLocator", [&](const Fields& r) {
        if ((r.number(4) & 0xF) == 2)
            locators[r.text(0)] = {"", r.number(1), r.text(2), r.text(3), (r.number(4) & 0x10) != 0};
    });
    bool otherSearch = false;
    eachRow(tables, "AppSearch", [&](const Fields& r) {
        auto it = locators.find(r.text(1));
        if (it == locators.end()) {
            otherSearch = true;
            return;
        }
        RegistrySearchRow search = it->second;
        search.property = r.text(0);
        p.registrySearches.push_back(std::move(search));
    });
    if (otherSearch)
        p.unsupportedTables.push_back("AppSearch (a search that is no registry value)");
    eachRow(tables, "#unsupported", [&](const Fields& r) { p.unsupportedTables.push_back(r.text(0)); });
    eachRow(tables, "#files", [&](const Fields& r) { p.fileData[r.text(0)] = r.text(1); });
    for (const FileRow& f : p.files)
        if (!p.fileData.count(f.key))
            throw PackageError("the file " + f.key + " is in no cabinet of the package");
    return p;
}

} // namespace korva::msi
