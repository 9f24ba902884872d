#pragma once
#include "platform/rtl/Exceptions.h"

namespace db {

// A database error; the message carries Oracle's text ("ORA-00001: ...")
// so that the host's error package can translate it.
class EDatabaseError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

} // namespace db
