@echo off
REM Starts the KORVA application from the folder it was installed in.
call "%~dp0setenv.bat"
cd /d "%KORVA_HOME%"
call "%ANT_HOME%\bin\ant.bat" run
