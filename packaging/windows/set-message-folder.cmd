@echo off
rem Dovrelt, portable copy: names the folder of this file as the folder of
rem the error texts (dovrelt-messages.dll), for the current user. The value
rem is RuntimeFolder of HKEY_CURRENT_USER\Software\Dovrelt\Environment, the
rem folder ending with its "\" ("%~dp0" does). No administrator is needed.
rem   set-message-folder.cmd        sets it and waits for a key
rem   set-message-folder.cmd /q     sets it and ends at once
rem (No folder name is echoed inside a bracketed block: a ")" in it, as in
rem "Program Files (x86)", would end the block.)
setlocal
if not exist "%~dp0dovrelt-messages.dll" goto missing
rem The doubled "\" before the closing quote: a single one would quote it.
reg add "HKCU\Software\Dovrelt\Environment" /v RuntimeFolder /t REG_SZ /d "%~dp0\" /f >nul
if errorlevel 1 goto failed
echo Error texts: %~dp0dovrelt-messages.dll
set status=0
goto done
:missing
echo dovrelt-messages.dll is not in %~dp0
set status=1
goto done
:failed
echo The setting could not be written.
set status=1
:done
if /i not "%~1"=="/q" pause
exit /b %status%
