; Where Tavlora Aloha Import finds and keeps its files on Windows. Installed
; beside the program; a file of the same name in the directory the program is
; started from is read instead. Paths may use %AppDir% (the program's
; folder), %WorkDir%, %TempDir%, %AppDataDir% (the roaming application data,
; %APPDATA%), %LocalAppDataDir% (the local application data, %LOCALAPPDATA%),
; %CommonAppDataDir% (%ProgramData%), %ThisDir% (this file's folder) and the
; directory aliases below; %% stands for one "%".

[Directories]
; The query files sent to the payroll server, installed beside this file.
Queries=%ThisDir%\queries
; Where packed log archives are written.
LogArchives=%LocalAppDataDir%\tavlora-aloha-import\archives

[Filenames]
; The user log, appended across runs.
Log=%LocalAppDataDir%\tavlora-aloha-import\tavlora-aloha-import.log
; The 7-Zip program that packs the logs, installed beside this file.
SevenZipDll=%ThisDir%\7zz.exe
; The client certificate for payroll servers that ask for one: a PKCS #12
; file (.pfx or .p12, the certificate with its private key, without a
; password), as Windows exports it; empty: none.
Certificate=
; Trusted root certificates (PEM) used instead of Windows' certificate store,
; for a payroll server whose certificate Windows does not know:
; TrustedRoots=C:\path\to\ca.pem
