@echo off
rem Dovrelt, portable copy: takes away the current user's RuntimeFolder
rem setting (see set-message-folder.cmd), but only while it names the folder
rem of this file, so that the setting of another copy stays.
rem   remove-message-folder.cmd        removes it and waits for a key
rem   remove-message-folder.cmd /q     removes it and ends at once
rem (No folder name is echoed inside a bracketed block: a ")" in it, as in
rem "Program Files (x86)", would end the block.)
setlocal
set "current="
for /f "tokens=1,2,*" %%a in ('reg query "HKCU\Software\Dovrelt\Environment" /v RuntimeFolder 2^>nul') do (
  if /i "%%a"=="RuntimeFolder" if /i "%%b"=="REG_SZ" set "current=%%c"
)
if /i not "%current%"=="%~dp0" goto other
reg delete "HKCU\Software\Dovrelt\Environment" /v RuntimeFolder /f >nul
echo The setting is removed.
goto done
:other
echo The setting does not name %~dp0; nothing is changed.
:done
if /i not "%~1"=="/q" pause
exit /b 0
