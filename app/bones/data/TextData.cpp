/*
 * Resets a text by assigning a freshly made one over it.
 */
#include "app/bones/data/TextData.h"

namespace bones {

void TextData::dispose()
{
    *this = TextData();
}

} // namespace bones
