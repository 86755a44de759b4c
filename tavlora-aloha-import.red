; Where Tavlora Aloha Import finds and keeps its files. Installed with the
; query files in PREFIX/share/tavlora-aloha-import/ (in the build: beside the
; program); a file of the same name beside the program or in the directory it
; is started from is read instead. Paths may use %AppDir% (the program's
; directory), %WorkDir%, %TempDir%, %AppDataDir% (~/.config),
; %LocalAppDataDir% (~/.local/share), %CommonAppDataDir% (/etc/xdg),
; %ThisDir% (this file's directory) and the directory aliases below; %% stands
; for one "%".

[Directories]
; The query files sent to the payroll server, installed beside this file.
Queries=%ThisDir%/queries
; Where packed log archives are written.
LogArchives=%LocalAppDataDir%/tavlora-aloha-import/archives

[Filenames]
; The user log, appended across runs.
Log=%LocalAppDataDir%/tavlora-aloha-import/tavlora-aloha-import.log
; The 7-Zip program that packs the logs.
SevenZipDll=/usr/bin/7zz
; The client certificate (PEM, certificate and key) for payroll servers that
; ask for one; empty: none.
Certificate=
; Trusted root certificates (PEM) used instead of the system's, for a payroll
; server whose certificate the system does not know (the demo server's):
; TrustedRoots=/path/to/ca.pem
