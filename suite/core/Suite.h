#pragma once
// The suite's state: the globals of module Utility and the main window's flags, and its forms.
// main() makes one Suite with the machine and the Ui and hands it down; tests make their own.
#include "korva/platform/Machine.h"
#include "korva/platform/Ui.h"

#include <memory>
#include <string>

namespace korva {

class Form;

// Release constants.
inline constexpr const char* gKORVARelease = "KORVA2010a";
inline constexpr const char* gKORVAVersion = "KORVA20100826";
inline constexpr const char* gKORVADefaultDB = "korvadb20100830";
inline constexpr const char* gMySQLVersion = "5.1.32";
inline constexpr const char* gJavaVersion = "1.6.0_12";
inline constexpr const char* gJavaUpdate = "12";
inline constexpr const char* gReleaseDate = "August 26, 2010";
inline constexpr const char* gSPVersion = "(Service Pack 1)";

// The status words.
inline constexpr const char* kInstalled = "Installed";
inline constexpr const char* kUnknown = "Unknown";

// Settings an administrator may change; defaults here, overridable by the environment
// (see suite/core/Settings.cpp).
struct SuiteSettings {
    std::string agencyWebPage = "http://www.telma.gov/korva/";
    std::string supportEmail = "korva-support@telma.gov";
    int scriptWaitSeconds = 60; // how long Test MySQL / Tune MySQL wait for their scripts
};
// Overrides from the environment: KORVA_AGENCY_URL replaces agencyWebPage, KORVA_SCRIPT_WAIT
// (whole seconds above 0) scriptWaitSeconds. Main applies them.
void applyEnvironmentSettings(SuiteSettings& settings);

// The component status record. Field names are the record's keys.
struct ComponentStatus {
    std::string strJavaDirectory = kUnknown, strJavaVersion = kUnknown;
    std::string strMySQLDirectory = kUnknown, strMySQLVersion = kUnknown, strMySQLDataDirectory = kUnknown;
    std::string strMySQL50Directory = kUnknown, strMySQL50Version = kUnknown;
    std::string strKORVADirectory = kUnknown, strKORVAVersion = gKORVAVersion;
    std::string strMySQLBrowserDirectory = kUnknown, strMySQLBrowserVersion = kUnknown;
    std::string strMySQLODBCDirectory = kUnknown, strMySQLODBCVersion = kUnknown;

    std::string strStatusJavaDirectory = kUnknown, strStatusMySQLDirectory = kUnknown,
                strStatusMySQLDataDirectory = kUnknown, strStatusMySQL50Directory = kUnknown,
                strStatusKORVADirectory = kUnknown, strStatusMySQLBrowserDirectory = kUnknown,
                strStatusMySQLODBCDirectory = kUnknown;

    std::string gKORVADBDirectory = kUnknown, gKORVADBStatus = kUnknown;
    bool gMySQLWorks = false;
    std::string gMySQLTestMessage;
    std::string gJavaInstaller = kUnknown, gMySQLInstaller = kUnknown, gKORVAInstaller = kUnknown,
                gQueryBrowserInstaller = kUnknown, gODBCInstaller = kUnknown;
    std::string gInnoDBEnabled = kUnknown;
};

// The MySQL set-up's state: tab 3 and its dialogs answer into it, the script dispatcher writes
// the set-up's scripts from it.
struct MySQLSetupState {
    bool gResetMySQLData = true;      // existing-data answer
    std::string gNewDataFolder;       // folder MDMySQL.bat creates
    std::string gMySQLBatchDirectory; // folder of the configuration scripts
    std::string gRememberedDrive;     // drive remembered by the MySQL directory dialog
    bool gbDataInitialise = false;    // data-initialisation flag of the script dispatcher
};

// The KORVA application search's own state (suite/detect).
struct KORVASearchState {
    std::string gstrKORVAMasterPath;
    std::string gstrSearchResult; // the tree walks' result
    bool gbStopSearch = false;    // set by "Stop" of the search form
    std::string gstrSearchMode = "Drive";
};

class Suite {
public:
    Suite(Machine& machine, Ui& ui);
    ~Suite();
    Suite(const Suite&) = delete;
    Suite& operator=(const Suite&) = delete;

    Machine& machine;
    Ui& ui;
    SuiteSettings settings;

    // Start-up.
    std::string gHomeDir;
    int gStartTab = 0;

    // Component status record.
    ComponentStatus status;

    // Windows globals (FillWinSysInfo).
    std::int32_t gWinMajorVersion = 0, gWinMinorVersion = 0, gWinVersionCode = 0, gWinExtraInfo = 0;
    std::string gPathProgramFiles = kUnknown, gWinUserLocation = kUnknown, gWinDescription = kUnknown;

    // Main window.
    int gRestartCode = 0;
    bool bTuningPending = true;
    bool bKORVAConfigPending = false;
    // The default database's extraction script as InstallKORVADefaultDB started it; empty when
    // it started none (the question declined).
    std::string gKORVADBExtraction;
    int gBlinkCount = 0;
    bool gBlinkDone = false;
    bool bAutoLoadEnding =
        false; // the unload has begun: a second unload (End closing the forms) does nothing

    MySQLSetupState mysql;
    KORVASearchState search;

    // Forms, made on first use (see Forms.h for their types and accessors).
    struct FormSet;
    FormSet& forms();

private:
    std::unique_ptr<FormSet> m_forms;
};

} // namespace korva
