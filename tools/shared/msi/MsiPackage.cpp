#include "tools/shared/msi/MsiPackage.h"

#include "korva/platform/Text.h"

#include <archive.h>
#include <archive_entry.h>
#include <libmsi.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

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

std::string text(LibmsiRecord* record, guint field) {
    if (libmsi_record_is_null(record, field))
        return {};
    gchar* s = libmsi_record_get_string(record, field);
    std::string value = s ? cp1252FromUtf8(s) : std::string();
    g_free(s);
    return value;
}

std::optional<std::string> optionalText(LibmsiRecord* record, guint field) {
    if (libmsi_record_is_null(record, field))
        return std::nullopt;
    return text(record, field);
}

int number(LibmsiRecord* record, guint field) {
    return libmsi_record_is_null(record, field) ? 0 : libmsi_record_get_int(record, field);
}

class Database {
public:
    explicit Database(const std::filesystem::path& path) {
        ErrorFree e;
        m_db.reset(libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &e.error));
        if (!m_db)
            throw PackageError(e.message());
    }

    bool hasTable(const char* table) {
        ErrorFree e;
        return libmsi_database_is_table_persistent(m_db.get(), table, &e.error) && !e.error;
    }

    // Calls each for every row; a missing optional table has no rows.
    void rows(const char* table, const std::string& sql, const std::function<void(LibmsiRecord*)>& each,
              bool required = false) {
        if (!hasTable(table)) {
            if (required)
                throw PackageError(std::string("the package has no ") + table + " table");
            return;
        }
        ErrorFree e;
        GPtr<LibmsiQuery> query(libmsi_query_new(m_db.get(), sql.c_str(), &e.error));
        if (!query || !libmsi_query_execute(query.get(), nullptr, &e.error))
            throw PackageError(table + std::string(": ") + e.message());
        while (GPtr<LibmsiRecord> record{libmsi_query_fetch(query.get(), &e.error)})
            each(record.get());
        libmsi_query_close(query.get(), nullptr);
    }

    std::string stream(const std::string& name) {
        ErrorFree e;
        GPtr<LibmsiQuery> query(
            libmsi_query_new(m_db.get(), "SELECT `Name`, `Data` FROM `_Streams`", &e.error));
        if (!query || !libmsi_query_execute(query.get(), nullptr, &e.error))
            throw PackageError("_Streams: " + e.message());
        while (GPtr<LibmsiRecord> record{libmsi_query_fetch(query.get(), &e.error)}) {
            if (text(record.get(), 1) != name)
                continue;
            GPtr<GInputStream> in(libmsi_record_get_stream(record.get(), 2));
            if (!in)
                break;
            std::string bytes;
            char buffer[65536];
            gssize n;
            while ((n = g_input_stream_read(in.get(), buffer, sizeof buffer, nullptr, &e.error)) > 0)
                bytes.append(buffer, static_cast<std::size_t>(n));
            if (n < 0)
                throw PackageError("stream " + name + ": " + e.message());
            return bytes;
        }
        throw PackageError("the package has no stream " + name);
    }

    bool is64Bit() {
        ErrorFree e;
        GPtr<LibmsiSummaryInfo> info(libmsi_summary_info_new(m_db.get(), 0, &e.error));
        if (!info)
            throw PackageError("summary information: " + e.message());
        const gchar* platform = libmsi_summary_info_get_string(info.get(), LIBMSI_PROPERTY_TEMPLATE, nullptr);
        const std::string t = platform ? platform : "";
        return t.rfind("x64", 0) == 0 || t.rfind("Intel64", 0) == 0 || t.rfind("Arm64", 0) == 0;
    }

private:
    GPtr<LibmsiDatabase> m_db;
};

// Every file of a cabinet, by its name in the cabinet (the File table's key).
void readCabinet(const std::string& bytes, const std::string& name, std::map<std::string, std::string>& out) {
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
        out[cp1252FromUtf8(archive_entry_pathname(entry))] = std::move(data);
    }
    if (r != ARCHIVE_EOF)
        throw PackageError("cabinet " + name + ": " + archive_error_string(a.get()));
}

} // namespace

Package readPackage(const std::filesystem::path& hostPath) {
    const QuietReaders quiet;
    {
        // libmsi takes any file for a new, empty database: a package must be a compound file.
        std::ifstream in(hostPath, std::ios::binary);
        char magic[8] = {};
        if (!in.read(magic, sizeof magic) || std::string(magic, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
            throw PackageError(hostPath.string() + " is not a Windows Installer package");
    }
    Database db(hostPath);
    Package p;
    p.is64Bit = db.is64Bit();
    db.rows(
        "Property", "SELECT `Property`, `Value` FROM `Property`",
        [&](LibmsiRecord* r) { p.properties[text(r, 1)] = text(r, 2); }, true);
    if (p.property("ProductCode").empty())
        throw PackageError("the package has no ProductCode");
    db.rows(
        "Directory", "SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`",
        [&](LibmsiRecord* r) {
            p.directories.push_back({text(r, 1), text(r, 2), text(r, 3)});
        },
        true);

    // Components of the features at or below the install level.
    int installLevel = 1;
    if (auto level = p.property("INSTALLLEVEL"); !level.empty())
        installLevel = std::stoi(level);
    std::set<std::string> features, wanted;
    db.rows("Feature", "SELECT `Feature`, `Level` FROM `Feature`", [&](LibmsiRecord* r) {
        const int level = number(r, 2);
        if (level > 0 && level <= installLevel)
            features.insert(text(r, 1));
    });
    db.rows("FeatureComponents", "SELECT `Feature_`, `Component_` FROM `FeatureComponents`",
            [&](LibmsiRecord* r) {
                if (features.count(text(r, 1)))
                    wanted.insert(text(r, 2));
            });
    db.rows(
        "Component", "SELECT `Component`, `Directory_`, `Attributes` FROM `Component`",
        [&](LibmsiRecord* r) {
            if (wanted.count(text(r, 1)))
                p.components.push_back({text(r, 1), text(r, 2), number(r, 3)});
        },
        true);
    auto installs = [&](const std::string& component) { return wanted.count(component) > 0; };

    db.rows("File", "SELECT `File`, `Component_`, `FileName`, `Attributes`, `Sequence` FROM `File`",
            [&](LibmsiRecord* r) {
                FileRow f{text(r, 1), text(r, 2), text(r, 3), number(r, 4), number(r, 5)};
                if (installs(f.component))
                    p.files.push_back(std::move(f));
            });
    db.rows("Registry", "SELECT `Registry`, `Root`, `Key`, `Name`, `Value`, `Component_` FROM `Registry`",
            [&](LibmsiRecord* r) {
                RegistryRow row{text(r, 1),         number(r, 2),       text(r, 3),
                                optionalText(r, 4), optionalText(r, 5), text(r, 6)};
                if (installs(row.component))
                    p.registry.push_back(std::move(row));
            });
    db.rows("Shortcut",
            "SELECT `Shortcut`, `Directory_`, `Name`, `Component_`, `Target`, `Arguments`, `Description`, "
            "`WkDir` FROM `Shortcut`",
            [&](LibmsiRecord* r) {
                ShortcutRow s{text(r, 1), text(r, 2), text(r, 3), text(r, 4),
                              text(r, 5), text(r, 6), text(r, 7), text(r, 8)};
                if (installs(s.component))
                    p.shortcuts.push_back(std::move(s));
            });
    db.rows("CreateFolder", "SELECT `Directory_`, `Component_` FROM `CreateFolder`", [&](LibmsiRecord* r) {
        if (installs(text(r, 2)))
            p.createFolders.emplace_back(text(r, 1), text(r, 2));
    });

    // The cabinets: "#name" is a stream of the package, another name a file beside it.
    db.rows("Media", "SELECT `Cabinet` FROM `Media`", [&](LibmsiRecord* r) {
        const std::string cabinet = text(r, 1);
        if (cabinet.empty())
            return;
        if (cabinet[0] == '#') {
            readCabinet(db.stream(cabinet.substr(1)), cabinet, p.fileData);
            return;
        }
        std::ifstream in(hostPath.parent_path() / utf8FromCp1252(cabinet), std::ios::binary);
        if (!in)
            throw PackageError("the cabinet " + cabinet + " is missing");
        std::stringstream bytes;
        bytes << in.rdbuf();
        readCabinet(bytes.str(), cabinet, p.fileData);
    });
    for (const FileRow& f : p.files)
        if (!p.fileData.count(f.key))
            throw PackageError("the file " + f.key + " is in no cabinet of the package");
    return p;
}

} // namespace korva::msi
