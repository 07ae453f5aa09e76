// Tab 0, "System Information": the Windows panel and the component status record.
#include "suite/install/Installers.h"
#include "suite/shell/AutoLoad.h"

namespace korva {

namespace {

// One component row: its heading, then directory, version and status labels.
void componentRow(const Place& frame, const std::string& heading, const std::string& headingCaption,
                  const std::string& directory, const std::string& version, const std::string& status) {
    tableRow({frame.label(heading, headingCaption), frame.label(directory, kUnknown),
              frame.label(version, kUnknown), frame.label(status, kUnknown)});
}

// A caption and its value on one row.
void valueRow(const Place& frame, const std::string& caption, const std::string& captionText,
              const std::string& value) {
    tableRow({frame.label(caption, captionText), frame.label(value, kUnknown)});
}

} // namespace

void defineSystemInformationTab(Suite& s, Place page) {
    Place win = page.frame("FrameWin", "Windows System Information ");
    valueRow(win, "lblWindowsVersionCaption", "Windows version:", "lblWindowsVersion");
    valueRow(win, "lblWindowsdirectoryCaption", "Windows directory:", "lblWindowsdirectory");
    valueRow(win, "lblWindowsSysDirCaption", "System directory:", "lblWindowsSysDir");
    win.label("lblCPUCaption", "CPU:");
    valueRow(win, "lblCPUTypeCaption", "Type:", "lblCPU");
    valueRow(win, "lblNumberProcessorCaption", "Number of processor(s):", "lblNumberProcessor");
    win.label("lblMemoryCaption", "Physical Memory (MB):");
    valueRow(win, "lblTotalMemoryCaption", "Total:", "lblTotalMemory");
    valueRow(win, "lblAvailMemoryCaption", "Available:", "lblAvailMemory");

    Place korva = page.frame("FrameKORVA", "KORVA System Information ");
    tableRow({korva.label("lblComponentHeading", "Component"),
              korva.label("lblDirectoryHeading", "Directory"), korva.label("lblVersionHeading", "Version"),
              korva.label("lblStatusHeading", "Status")});
    componentRow(korva, "lbl31", "Java:", "lblJavaDirectory", "lblJavaVersion", "lblStatusJavaDirectory");
    componentRow(korva, "Label29", "MySQL:", "lblMySQLDirectory", "lblMySQLVersion",
                 "lblStatusMySQLDirectory");
    componentRow(korva, "Label30", "  MySQL data:", "lblMySQLDataDirectory", "lblMySQLDataVersion",
                 "lblStatusMySQLDataDirectory");
    componentRow(korva, "Label68", "MySQL 5.0:", "lblMySQL50Directory", "lblMySQL50Version",
                 "lblStatusMySQL50Directory");
    componentRow(korva, "Label28", "KORVA Application:", "lblKORVAdirectory", "lblKORVAVersion",
                 "lblStatusKORVADirectory");
    componentRow(korva, "lblKORVADB", "KORVA Database:", "lblKORVADBdirectory", "lblKORVADBVer",
                 "lblStatusKORVADB");
    componentRow(korva, "lblMySQLBrowserHeading", "MySQL Query Browser:", "lblMySQLBrowserDirectory",
                 "lblMySQLBrowserVersion", "lblStatusMySQLBrowserDirectory");
    componentRow(korva, "lblMySQLODBCHeading", "MySQL ODBC 3.51:", "lblMySQLODBCdirectory",
                 "lblMySQLODBCVersion", "lblStatusMySQLODBCdirectory");
    korva.label("lblRefreshHint", "Click 'Refresh' after installing a component to see its new state.");
    korva.button("cmdFresh", "Refresh", "Refresh the KORVA System Information").onClick = [&s] {
        cmdFresh_Click(s);
    };
}

void releaseCaptionsSystemInformationTab(Suite& /*s*/, Place page) {
    const std::string release = gKORVARelease;
    auto tip = [&page](const char* name, const std::string& text) { page.form.ctl(name).setToolTip(text); };
    tip("lblKORVAVersion", "The version of " + release + " java source code.");
    tip("lblKORVAdirectory", "The folder/directory where " + release + " java application was installed.");
    tip("lblKORVADBVer", "The default database of " + release + ".");
    tip("lblKORVADBdirectory", "The folder/directory where " + release + " default database was installed.");
    tip("lblStatusKORVADB", "The install status of " + release + " default database.");
    page.setCaption("lblStatusKORVADB", kUnknown);
    page.setCaption("lbl31", std::string("Java ") + gJavaVersion + ":");
    page.setCaption("Label29", std::string("MySQL ") + gMySQLVersion + ":");
    page.setCaption("Label30", "  MySQL data:");
    page.setCaption("Label28", "KORVA Application:");
    page.setCaption("lblKORVADB", "KORVA Database:");
    page.setCaption("lblKORVADBVer", kUnknown);
    page.setCaption("Label68", "MySQL 5.0:");
}

} // namespace korva
