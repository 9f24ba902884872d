#include "platform/rtl/NumberFormat.h"
