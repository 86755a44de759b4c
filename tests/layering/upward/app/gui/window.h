// The window.
#pragma once
#include "common/base/value.h"
