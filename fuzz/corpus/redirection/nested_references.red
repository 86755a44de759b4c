[Directories]
Data=%WorkDir%/data
A=%Data%/a
B=%TempDir%/100%%
; comment=ignored
# also=ignored
[Filenames]
F=%A%file.txt
Log = %B%log.txt 
