[Directories]
A=%B%
B=%A%
D=%D%/x
[Filenames]
Log=%A%/log
