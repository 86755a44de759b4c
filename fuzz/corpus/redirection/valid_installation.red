[Directories]
Queries=%AppDir%/queries
LogArchives=%LocalAppDataDir%/Tavlora/archives

[Filenames]
Log=%LocalAppDataDir%/Tavlora/aloha.log
SevenZipDll=/usr/bin/7zz
Certificate=%ThisDir%/certs/server.pem
