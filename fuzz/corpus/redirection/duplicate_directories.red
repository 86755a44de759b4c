[Directories]
A=/one
B=/two
A=/three
[Filenames]
Log=a
log=b
