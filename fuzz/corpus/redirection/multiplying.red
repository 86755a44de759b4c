[Directories]
L0=%L1%%L1%
L1=%L2%%L2%
L2=%L3%%L3%
L3=%L4%%L4%
L4=/0123456789
A=%L0%
