#include "platform/rtl/Environment.h"
