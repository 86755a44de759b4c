[Directories]
D=/d
[Filenames]
Log=/a.log
F=/f
Log=/b.log
