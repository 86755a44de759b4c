[Directories]
A=/a%b
B=%%%
D=%Nothing%
Queries=%Log%/q
[Filenames]
Log=/x%
F=%Unfinished
