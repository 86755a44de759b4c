; Where Tavlora Aloha Import finds and keeps its files. Installed beside the
; program; a file of the same name in the directory the program is started
; from is read instead. Paths may use %AppDir% (the program's directory),
; %WorkDir%, %TempDir%, %AppDataDir% (~/.config), %LocalAppDataDir%
; (~/.local/share), %CommonAppDataDir% (/etc/xdg), %ThisDir% (this file's
; directory) and the directory aliases below; %% stands for one "%".

[Directories]
; The query files sent to the payroll server.
Queries=%AppDir%/queries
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
