/*
 * Raises the index error for every TObjectList instantiation, outside the template.
 */
#include "platform/rtl/ObjectList.h"

namespace rtl {

void RaiseListIndexError(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace rtl
