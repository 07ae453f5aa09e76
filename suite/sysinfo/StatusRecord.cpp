// The component status record: keyed setters that keep the System Information labels in step.
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/sysinfo/SystemInformation.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace korva {

namespace {

struct Entry {
    std::string_view key;
    std::string ComponentStatus::*field;
    std::array<const char*, 2> labels; // second may be null
};

constexpr Entry kValueEntries[] = {
    {"strJavaDirectory", &ComponentStatus::strJavaDirectory, {"lblJavaDirectory", nullptr}},
    {"strJavaVersion", &ComponentStatus::strJavaVersion, {"lblJavaVersion", nullptr}},
    {"strMySQLDirectory", &ComponentStatus::strMySQLDirectory, {"lblMySQLDirectory", nullptr}},
    {"strMySQLVersion", &ComponentStatus::strMySQLVersion, {"lblMySQLVersion", "lblMySQLDataVersion"}},
    {"strMySQLDataDirectory", &ComponentStatus::strMySQLDataDirectory, {"lblMySQLDataDirectory", nullptr}},
    {"strMySQL50Directory", &ComponentStatus::strMySQL50Directory, {"lblMySQL50Directory", nullptr}},
    {"strMySQL50Version", &ComponentStatus::strMySQL50Version, {"lblMySQL50Version", nullptr}},
    {"strKORVADirectory", &ComponentStatus::strKORVADirectory, {"lblKORVAdirectory", nullptr}},
    {"strKORVAVersion", &ComponentStatus::strKORVAVersion, {"lblKORVAVersion", nullptr}},
    {"strMySQLBrowserDirectory",
     &ComponentStatus::strMySQLBrowserDirectory,
     {"lblMySQLBrowserDirectory", nullptr}},
    {"strMySQLBrowserVersion", &ComponentStatus::strMySQLBrowserVersion, {"lblMySQLBrowserVersion", nullptr}},
    {"strMySQLODBCDirectory", &ComponentStatus::strMySQLODBCDirectory, {"lblMySQLODBCdirectory", nullptr}},
    {"strMySQLODBCVersion", &ComponentStatus::strMySQLODBCVersion, {"lblMySQLODBCVersion", nullptr}},
};

constexpr Entry kStatusEntries[] = {
    {"strStatusJavaDirectory", &ComponentStatus::strStatusJavaDirectory, {"lblStatusJavaDirectory", nullptr}},
    {"strStatusMySQLDirectory",
     &ComponentStatus::strStatusMySQLDirectory,
     {"lblStatusMySQLDirectory", nullptr}},
    {"strStatusMySQLDataDirectory",
     &ComponentStatus::strStatusMySQLDataDirectory,
     {"lblStatusMySQLDataDirectory", nullptr}},
    {"strStatusMySQL50Directory",
     &ComponentStatus::strStatusMySQL50Directory,
     {"lblStatusMySQL50Directory", nullptr}},
    {"strStatusKORVADirectory",
     &ComponentStatus::strStatusKORVADirectory,
     {"lblStatusKORVADirectory", nullptr}},
    {"strStatusMySQLBrowserDirectory",
     &ComponentStatus::strStatusMySQLBrowserDirectory,
     {"lblStatusMySQLBrowserDirectory", nullptr}},
    {"strStatusMySQLODBCDirectory",
     &ComponentStatus::strStatusMySQLODBCDirectory,
     {"lblStatusMySQLODBCdirectory", nullptr}},
};

template <std::size_t N> const Entry* findEntry(const Entry (&table)[N], const std::string& key) {
    for (const Entry& e : table)
        if (e.key == key)
            return &e;
    return nullptr;
}

void store(Suite& s, const Entry& e, const std::string& value) {
    s.status.*e.field = value;
    Form& autoLoad = s.forms().AutoLoad();
    for (const char* label : e.labels)
        if (label)
            autoLoad.ctl(label).setCaption(value);
}

} // namespace

void fillKORVAInfo(Suite& s, const std::string& key, const std::string& value) {
    try {
        if (key.empty())
            return;
        if (const Entry* e = findEntry(kValueEntries, key))
            store(s, *e, value);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "fillKORVAInfo", "Utility");
    }
}

void fillKORVAInfoStatus(Suite& s, const std::string& key, const std::string& value) {
    try {
        if (key.empty())
            return;
        const Entry* e = findEntry(kStatusEntries, key);
        if (!e)
            return;
        store(s, *e, value);
        // The default database is only known to be there when the application is.
        if (key == "strStatusKORVADirectory")
            s.forms()
                .AutoLoad()
                .ctl("lblKORVADBVer")
                .setCaption(value == kInstalled ? gKORVADefaultDB : kUnknown);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "fillKORVAInfoStatus", "Utility");
    }
}

void iniKORVASystemInfo(Suite& s) {
    try {
        for (const Entry& e : kValueEntries)
            fillKORVAInfo(s, std::string(e.key), e.key == "strKORVAVersion" ? gKORVAVersion : kUnknown);
        s.status.gKORVADBDirectory = kUnknown;
        for (const Entry& e : kStatusEntries)
            fillKORVAInfoStatus(s, std::string(e.key), kUnknown);

        ComponentStatus& st = s.status;
        st.gKORVADBStatus = kUnknown;
        st.gMySQLWorks = false;
        st.gMySQLTestMessage.clear();
        st.gJavaInstaller = st.gMySQLInstaller = st.gKORVAInstaller = st.gQueryBrowserInstaller =
            st.gODBCInstaller = kUnknown;

        Form& autoLoad = s.forms().AutoLoad();
        for (const char* frame :
             {"FrameImportantJava", "FrameImportantSetupMySQL", "FrameImportantInstallQueryBrowser",
              "FrameImportantInstallMySQLODBC", "FrameImportantInstallKORVA"})
            autoLoad.ctl(frame).setVisible(false);
        autoLoad.ctl("FrameImportantRemoveMySQL").setVisible(true);
        autoLoad.ctl("lblMySQL50Installed_Msg").setVisible(true);

        st.gInnoDBEnabled = kUnknown;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "iniKORVASystemInfo", "Utility");
    }
}

} // namespace korva
