[ directories ]
%A%=/percent
A=
LogArchives=C:\Logs\
[Other]
Queries=/hidden
[DIRECTORIES]
Queries=%a%%appdir%
noequals
=empty alias
