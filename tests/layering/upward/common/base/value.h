// A foundation header that reaches up into the window.
#pragma once
#include "app/gui/window.h"
