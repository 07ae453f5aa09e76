# An unattended walk through the suite on the sample machine: Setup, the splash, the announcement,
# then every tab of the main window with the state it shows, a few actions that need no MySQL
# server (Refresh, a document, an installer, Test MySQL), and Exit Suite.
# Run it with:  KORVA_UI=headless KORVA_CONTROL=examples/walk.ctl KORVA_TRANSCRIPT=t.txt Setup.exe
# (or suiterun.exe, which skips Setup).

# Setup: the sample machine has the library registered already.
answer No "requires that a KORVA library"

# Start-up question on Vista and Windows 7 (the UAC document): do not open it.
answer No "Would you like to view information on how to turn off UAC?"

# Refresh finds no KORVA application on the sample machine: no thorough search now.
answer No "would you like to do a more thorough seach"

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
# Refresh: detect again, quietly; the search question above is answered No.
click cmdFresh
dump lblStatusMySQLDirectory

# Install Java
tab 1
dump FrameInstallJava
dump cmdInstalljava
# View opens the document in its viewer (the sample machine only journals it).
click cmdOpenInstallJavapdf
# Install starts the JDK installer of the distribution and returns at once.
click cmdInstalljava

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
# No MySQL on the sample machine: the test says why it cannot run.
click cmdTestMySQL

# Install KORVA Application
tab 4
dump Label58
dump cmdInstallKORVA
# Java and MySQL must come first: Install says so and starts nothing.
click cmdInstallKORVA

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
click cmdOpemInstallKORVA2009pdf2

click cmdClose
