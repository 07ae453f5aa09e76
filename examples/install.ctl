# The whole installation, unattended, on a fresh machine whose KORVA library is not registered:
#   examples/new-machine DIR win7-64 --unregistered
#   KORVA_UI=headless KORVA_CONTROL=examples/install.ctl KORVA_TRANSCRIPT=t.txt DIR/drives/D/Setup.exe
# Setup registers the library, the suite installs Java and MySQL, configures and tests the
# server, installs KORVA and its default database, configures KORVA, installs the Query Browser
# and the ODBC driver, and exits. Run again on the finished machine it takes the paths for
# what is installed: Setup MySQL only asks (No), the buttons a fresh MySQL needs are not
# enabled and their "if enabled" clicks are skipped, and the installed packages are kept (Cancel).

# Setup: register the library and the tab control.
answer Yes "requires that a KORVA library"
# Vista and Windows 7 offer the UAC document at every start of the suite: not now.
answer No "Would you like to view information on how to turn off UAC?"
# Configure: create the data folder C:\MySQL.
answer Yes "that you specified does not exist. Would you like to create it?"
# Test MySQL passes: the desktop icon for the client and MySQL's bin folder in Path.
answer Yes "Would you like to create a desktop icon"
answer Yes "Would you like to add the MySQL directory"
# A machine whose MySQL works already: Setup MySQL keeps it.
answer No "MySQL 5.1.32 has been installed successfully."
# A second run: the Query Browser's and the ODBC driver's packages, already installed, are
# left as they are.
answer Cancel "is already installed on this computer."
# Configure KORVA's refresh: the quick search finds KORVA where its installer put it; the
# default database is offered and unpacked.
answer No "would you like to do a more thorough seach"
answer Yes "default database 'korvadb20100830' is either not installed or corrupted"

# Setup's script registers the library before the suite starts.
wait
# Splash: any key; announcement: let its timer run out.
key
tick TimerMsg 31

# Install Java: the JDK installer runs to its end.
tab 1
click cmdInstalljava
wait

# Setup MySQL: the package installs, then Update System restarts the suite to read the registry.
tab 3
click cmdExecuteInstallMySQL
wait
click cmdUpdateSytem if enabled
wait

# Configure (in the restarted suite, on tab 3): data folder C:\MySQL, the control script runs.
click cmdConfigureStartMySQL if enabled
click frmSelectDataDirectory.cmdYes if enabled
wait
# The first click after a configuration restarts the suite; the restarted one tests the server.
click cmdTestMySQL
click cmdTestMySQL
wait
click cmdTuneMySQL
wait

# Install KORVA: its installer takes the proposed folder when there is no display.
tab 4
click cmdInstallKORVA
wait
# Configure KORVA: its refresh finds KORVA, unpacks the default database when it is missing,
# waits for that and configures KORVA, once. (Refresh alone would configure only a KORVA just
# installed, not the one a second run finds.)
click cmdTestKORVA
wait

# The Query Browser and the ODBC driver: their packages install without questions.
tab 5
click cmdInstallBrowser
wait
tab 6
click cmdInstallODBC
wait

# Exit Suite: the clean-up script runs.
click cmdClose
