#include "platform/rtl/Documents.h"
