/*
 * Resets a text record by assigning a newly constructed one over it.
 */
#include "app/bones/TextData.h"

namespace bones {

void TextData::dispose()
{
    *this = TextData();
}

} // namespace bones
