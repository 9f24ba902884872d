#include "platform/rtl/Guid.h"
