@echo off
REM Build tool of the KORVA application: compiles its sources and, with "run", starts it.
if "%KORVA_HOME%"=="" call "%~dp0..\..\setenv.bat"
if not exist "%KORVA_HOME%\classes" md "%KORVA_HOME%\classes"
javac -d "%KORVA_HOME%\classes" -sourcepath "%KORVA_HOME%" "%KORVA_HOME%\gov\telma\vask\korva\master\gui\KORVAWindow.java"
if errorlevel 1 exit /b 1
if "%1"=="run" java -classpath "%KORVA_HOME%\classes" gov.telma.vask.korva.master.gui.KORVAWindow
