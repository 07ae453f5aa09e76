# An unattended walk through the suite on the sample machine: Setup, the splash, the announcement,
# then every tab of the main window with the state it shows, and Exit Suite.
# Run it with:  KORVA_UI=headless KORVA_CONTROL=examples/walk.ctl KORVA_TRANSCRIPT=t.txt Setup.exe
# (or suiterun.exe, which skips Setup).

# Setup: the sample machine has the library registered already.
answer No "requires that a KORVA library"

# Start-up question on Vista and Windows 7 (the UAC document): do not open it.
answer No "Would you like to view information on how to turn off UAC?"

# Splash: any key; announcement: let its timer run out.
key
tick TimerMsg 31

# System Information
tab 0
dump lblWindowsVersion
dump lblWindowsdirectory
dump lblWindowsSysDir
dump lblCPU
dump lblNumberProcessor
dump lblTotalMemory
dump lblAvailMemory
dump lblJavaDirectory
dump lblStatusJavaDirectory
dump lblMySQLDirectory
dump lblMySQLVersion
dump lblStatusMySQLDirectory
dump lblMySQLDataDirectory
dump lblKORVAdirectory
dump lblStatusKORVADirectory
dump lblKORVADBVer

# Install Java
tab 1
dump FrameInstallJava
dump cmdInstalljava

# Remove Existing MySQL 5.0
tab 2
dump cmdRemoveMySQL5027
dump FrameRemoveNewMySQL

# Setup MySQL
tab 3
dump FrameSetupMySQL
dump lblchkMySQLInstalled
dump cmdExecuteInstallMySQL
dump cmdConfigureStartMySQL
dump cmdTestMySQL

# Install KORVA Application
tab 4
dump Label58
dump cmdInstallKORVA

# Install Query Browser
tab 5
dump cmdInstallBrowser

# Install MySQL ODBC 3.51
tab 6
dump cmdInstallODBC

# Help / Contact Info
tab 7
dump FrameProblemsSolutions
dump lblContactEmail

click cmdClose
