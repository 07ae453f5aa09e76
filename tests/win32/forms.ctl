# Every control of every form a machine without MySQL can show, for the Windows build's run and
# the Linux build's to be compared: the splash, the announcement, each tab of the main window,
# the KORVA search dialog, and the boxes of two actions that change nothing on the machine.
answer No "Would you like to view information on how to turn off UAC?"
answer No "would you like to do a more thorough seach"

dump frmSplash
key
dump frmMsg
tick TimerMsg 31

tab 0
dump AutoLoad
tab 1
dump AutoLoad
tab 2
dump AutoLoad
tab 3
dump AutoLoad
# No MySQL: the test says why it cannot run.
click cmdTestMySQL
tab 4
dump AutoLoad
# Java and MySQL must come first: Install says so and starts nothing.
click cmdInstallKORVA
tab 5
dump AutoLoad
tab 6
dump AutoLoad
tab 7
dump AutoLoad

# Refresh with a thorough search asked for opens the search dialog.
tab 0
answer Yes "would you like to do a more thorough seach"
click cmdFresh
dump frmSelectKORVADirectory
click frmSelectKORVADirectory.cmdExit
dump AutoLoad
click cmdClose
