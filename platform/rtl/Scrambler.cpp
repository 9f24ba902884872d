#include "platform/rtl/Scrambler.h"
